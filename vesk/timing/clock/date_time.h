#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace vesk::timing {

// Wall-clock local date and time, field for field like the operating system's time record, with the
// separators used when it is turned into text. Every log entry is stamped with one, file times are
// reported as one, and the log file names and date texts of the user interface are made from it.
// This class stands below logging: it reports nothing and never throws.
// Threads: a plain value; now() and from_file_time() may be called from any thread.
class date_time {
public:
    date_time() = default;
    // Note the order: day before day of week.
    date_time(int16_t year, int16_t month, int16_t day, int16_t day_of_week, int16_t hour, int16_t minute,
              int16_t second, int16_t millisecond);

    // The current local time.
    static date_time now();
    // A file's modification time in the local time zone; the default value (all zero) when the time
    // cannot be represented (before year 1 or after year 32767).
    // (std::filesystem::file_time_type is this clock's time point.)
    static date_time from_file_time(std::chrono::file_clock::time_point file_time);
    // The same from seconds since 1970-01-01 00:00:00 UTC (a stat() time), plus milliseconds.
    static date_time from_file_time(int64_t seconds_since_epoch, int32_t milliseconds = 0);

    // All eight numbers equal, the day of week included.
    bool operator==(const date_time& other) const;
    bool operator!=(const date_time& other) const { return !(*this == other); }
    // Ordered by year, month, day, hour, minute, second, millisecond; the day of week takes no part, so
    // two values that differ only in it are unequal but neither earlier nor later.
    bool operator<(const date_time& other) const;
    bool operator>(const date_time& other) const { return other < *this; }
    bool operator>=(const date_time& other) const { return !(*this < other); }

    // Year, separator, month and day in two digits: 2022/05/31.
    std::string date_to_string() const;
    // Hour, minute and second in two digits joined by the time separator: 09:05:00.
    std::string time_to_string() const;
    // The date, a blank, the hour on a 12-hour dial and the minute, a blank, AM or PM:
    // 2022/05/31 12:30 PM. Midnight is 12:xx AM, noon 12:xx PM.
    std::string time_to_string_12h() const;
    // 5 Mar 2022.
    std::string long_date_string() const;
    // "Jan" to "Dec"; "The Ides of March" for a month outside 1 to 12.
    std::string month_name() const;
    // "Sun" to "Sat"; "Sun" for any value outside 1 to 6.
    std::string day_of_week_name() const;

    bool is_leap_year() const;
    // 1 for January 1st.
    int32_t day_of_year() const;
    // With as_24h false: the hour on a 12-hour dial (0 gives 12, 13 to 23 give 1 to 11); true: the hour.
    int32_t hour_12(bool as_24h) const;
    // One day later / earlier; the time of day and the day of week are kept.
    date_time next_day() const;
    date_time previous_day() const;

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

// The eight numbers in field order separated by single blanks (the separators are not written).
std::ostream& write_date_time(std::ostream& stream, const date_time& value);
// Reads eight whitespace-separated integers in field order. On failure (a missing number, a value
// outside the 16-bit range) the stream fails and the value is left unchanged.
std::istream& read_date_time(std::istream& stream, date_time& value);

} // namespace vesk::timing
