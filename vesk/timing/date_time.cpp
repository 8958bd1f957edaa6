#include "vesk/timing/date_time.h"

#include <chrono>
#include <ctime>

namespace vesk::timing {

date_time::date_time(int16_t year_, int16_t month_, int16_t day_, int16_t day_of_week_, int16_t hour_,
                     int16_t minute_, int16_t second_, int16_t millisecond_)
    : year(year_), month(month_), day_of_week(day_of_week_), day(day_), hour(hour_), minute(minute_),
      second(second_), millisecond(millisecond_)
{
}

date_time date_time::now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return date_time(static_cast<int16_t>(local.tm_year + 1900), static_cast<int16_t>(local.tm_mon + 1),
                     static_cast<int16_t>(local.tm_mday), static_cast<int16_t>(local.tm_wday),
                     static_cast<int16_t>(local.tm_hour), static_cast<int16_t>(local.tm_min),
                     static_cast<int16_t>(local.tm_sec), static_cast<int16_t>(ms));
}

} // namespace vesk::timing
