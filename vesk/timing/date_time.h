#pragma once

#include <cstdint>
#include <string>

namespace vesk::timing {

// Wall-clock local date and time, field for field like the operating system's time record, with the
// separators used when it is turned into text.
class date_time {
public:
    date_time() = default;
    // Note the order: day before day of week.
    date_time(int16_t year, int16_t month, int16_t day, int16_t day_of_week, int16_t hour, int16_t minute,
              int16_t second, int16_t millisecond);

    static date_time now();

    int16_t year = 0;
    int16_t month = 0;
    int16_t day_of_week = 0;
    int16_t day = 0;
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
    int16_t millisecond = 0;
    std::string date_separator = "/";
    std::string time_separator = ":";
};

} // namespace vesk::timing
