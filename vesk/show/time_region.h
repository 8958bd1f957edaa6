#pragma once

// time_region: a named stretch of a sub-sequence's time line (the time line's regions). A plain value.

#include "vesk/timing/time.h"

#include <cstdint>
#include <string>

namespace vesk::show {

struct time_region {
    std::string name;
    timing::time start;
    timing::time duration;
    int32_t id = -1;
};

} // namespace vesk::show
