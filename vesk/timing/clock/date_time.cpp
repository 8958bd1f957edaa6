#include "vesk/timing/clock/date_time.h"

#include <chrono>
#include <ctime>
#include <istream>
#include <ostream>
#include <tuple>

namespace vesk::timing {

namespace date_time_detail {

// Days before each month of a common year; a month outside 1 to 12 counts 0.
constexpr int32_t days_before_month[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool is_leap(int32_t year)
{
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int32_t month_length(int32_t month, int32_t year)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return is_leap(year) ? 29 : 28;
    default: return 31;
    }
}

// Decimal text with a "0" in front of values 0 to 9.
std::string two_digits(int32_t value)
{
    std::string text = std::to_string(value);
    if (value >= 0 && value < 10)
        text.insert(text.begin(), '0');
    return text;
}

// Local broken-down time of a UTC instant; false when the system cannot represent it or the year does
// not fit the record.
bool to_local(int64_t seconds, int32_t milliseconds, date_time& out)
{
    const std::time_t utc = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&utc, &local) == nullptr)
        return false;
    const int64_t year = static_cast<int64_t>(local.tm_year) + 1900;
    if (year < 1 || year > 32767)
        return false;
    out = date_time(static_cast<int16_t>(year), static_cast<int16_t>(local.tm_mon + 1),
                    static_cast<int16_t>(local.tm_mday), static_cast<int16_t>(local.tm_wday),
                    static_cast<int16_t>(local.tm_hour), static_cast<int16_t>(local.tm_min),
                    static_cast<int16_t>(local.tm_sec), static_cast<int16_t>(milliseconds));
    return true;
}

} // namespace date_time_detail

date_time::date_time(int16_t year_, int16_t month_, int16_t day_, int16_t day_of_week_, int16_t hour_, int16_t minute_,
                     int16_t second_, int16_t millisecond_)
    : year(year_), month(month_), day_of_week(day_of_week_), day(day_), hour(hour_), minute(minute_), second(second_),
      millisecond(millisecond_)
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

date_time date_time::from_file_time(std::chrono::file_clock::time_point file_time)
{
    // The file clock's epoch is not the system clock's on every library: go through UTC first. The offset
    // between the two is added by hand, so a file time near the ends of the range cannot overflow.
    using std::chrono::nanoseconds;
    const int64_t offset_ns =
        std::chrono::duration_cast<nanoseconds>(
            std::chrono::file_clock::to_sys(std::chrono::file_clock::time_point{}).time_since_epoch())
            .count();
    const int64_t file_ns = std::chrono::duration_cast<nanoseconds>(file_time.time_since_epoch()).count();
    int64_t utc_ns = 0;
    if (__builtin_add_overflow(file_ns, offset_ns, &utc_ns))
        return date_time();
    int64_t ms = utc_ns / 1000000;
    if (utc_ns % 1000000 < 0)
        --ms; // toward the earlier millisecond before the epoch
    int64_t seconds = ms / 1000;
    int64_t rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    date_time result;
    date_time_detail::to_local(seconds, static_cast<int32_t>(rest), result);
    return result;
}

date_time date_time::from_file_time(int64_t seconds_since_epoch, int32_t milliseconds)
{
    // Milliseconds outside 0 to 999 carry into the seconds.
    int64_t seconds = 0;
    int32_t rest = milliseconds % 1000;
    if (__builtin_add_overflow(seconds_since_epoch, milliseconds / 1000 - (rest < 0 ? 1 : 0), &seconds))
        return date_time();
    if (rest < 0)
        rest += 1000;
    date_time result;
    date_time_detail::to_local(seconds, rest, result);
    return result;
}

bool date_time::operator==(const date_time& other) const
{
    return year == other.year && month == other.month && day_of_week == other.day_of_week && day == other.day &&
           hour == other.hour && minute == other.minute && second == other.second && millisecond == other.millisecond;
}

bool date_time::operator<(const date_time& other) const
{
    return std::tie(year, month, day, hour, minute, second, millisecond) <
           std::tie(other.year, other.month, other.day, other.hour, other.minute, other.second, other.millisecond);
}

std::string date_time::date_to_string() const
{
    return std::to_string(year) + date_separator + date_time_detail::two_digits(month) + date_separator +
           date_time_detail::two_digits(day);
}

std::string date_time::time_to_string() const
{
    return date_time_detail::two_digits(hour) + time_separator + date_time_detail::two_digits(minute) + time_separator +
           date_time_detail::two_digits(second);
}

std::string date_time::time_to_string_12h() const
{
    // Hours 12 to 23 are PM: noon is 12:00 PM and midnight 12:00 AM, as on any 12-hour clock.
    const char* suffix = hour >= 12 && hour <= 23 ? " PM" : " AM";
    return date_to_string() + " " + date_time_detail::two_digits(hour_12(false)) + time_separator +
           date_time_detail::two_digits(minute) + suffix;
}

std::string date_time::long_date_string() const
{
    return std::to_string(day) + " " + month_name() + " " + std::to_string(year);
}

std::string date_time::month_name() const
{
    static const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12)
        return "The Ides of March";
    return names[month - 1];
}

std::string date_time::day_of_week_name() const
{
    static const char* const names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (day_of_week < 1 || day_of_week > 6)
        return names[0];
    return names[day_of_week];
}

bool date_time::is_leap_year() const
{
    return date_time_detail::is_leap(year);
}

int32_t date_time::day_of_year() const
{
    const int32_t before = month >= 1 && month <= 12 ? date_time_detail::days_before_month[month] : 0;
    return before + day + (is_leap_year() && month > 2 ? 1 : 0);
}

int32_t date_time::hour_12(bool as_24h) const
{
    if (as_24h)
        return hour;
    if (hour == 0)
        return 12;
    if (hour > 12 && hour <= 23)
        return hour - 12;
    return hour;
}

date_time date_time::next_day() const
{
    date_time result = *this;
    ++result.day;
    if (result.day > date_time_detail::month_length(result.month, result.year)) {
        result.day = 1;
        ++result.month;
        if (result.month > 12) {
            result.month = 1;
            ++result.year;
        }
    }
    return result;
}

date_time date_time::previous_day() const
{
    date_time result = *this;
    --result.day;
    if (result.day < 1) {
        --result.month;
        if (result.month < 1) {
            result.month = 12;
            result.day = 31;
            --result.year;
        } else {
            result.day = static_cast<int16_t>(date_time_detail::month_length(result.month, result.year));
        }
    }
    return result;
}

std::ostream& write_date_time(std::ostream& stream, const date_time& value)
{
    return stream << value.year << ' ' << value.month << ' ' << value.day_of_week << ' ' << value.day << ' '
                  << value.hour << ' ' << value.minute << ' ' << value.second << ' ' << value.millisecond;
}

std::istream& read_date_time(std::istream& stream, date_time& value)
{
    int16_t fields[8] = {};
    for (int16_t& field : fields)
        stream >> field;
    if (!stream)
        return stream;
    value.year = fields[0];
    value.month = fields[1];
    value.day_of_week = fields[2];
    value.day = fields[3];
    value.hour = fields[4];
    value.minute = fields[5];
    value.second = fields[6];
    value.millisecond = fields[7];
    return stream;
}

} // namespace vesk::timing
