#pragma once

#include "vesk/timing/clock/date_time.h"

#include <cstdint>
#include <string>

namespace vesk {

// Levels of a log message; their names appear in every text form of an entry.
// info: normal progress worth keeping in the log file.
// warning: something went wrong but the system carried on unchanged.
// error: an operation failed; the text says what failed and what the user can do.
// debug: developer traces; the log call drops them.
// android: entries relayed from mobile controllers; only through the log call.
enum log_level : int32_t { info = 0, warning = 1, error = 2, debug = 3, android = 4 };
inline constexpr int32_t log_level_all = 5;

// One accepted message, copied by value into every list that holds it.
struct log_entry {
    int64_t id = 0;
    timing::date_time time;
    std::string module;
    int32_t level = 0;
    std::string text;
};

} // namespace vesk
