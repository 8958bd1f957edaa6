#include "vesk/timing/clock/date_time.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>

namespace vesk::timing {

// Readable failures: "2022/05/31 13:04:05.006 (day 2)".
void PrintTo(const date_time& value, std::ostream* out)
{
    *out << value.date_to_string() << " " << value.time_to_string() << "." << value.millisecond << " (day "
         << value.day_of_week << ")";
}

namespace {

date_time ymd(int16_t year, int16_t month, int16_t day)
{
    return date_time(year, month, day, 0, 0, 0, 0, 0);
}

// Sets the process time zone for one test and puts the previous one back.
class scoped_time_zone {
public:
    explicit scoped_time_zone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~scoped_time_zone()
    {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

TEST(date_time, construction_orders_day_before_day_of_week_and_copies_all_fields)
{
    date_time value(2022, 5, 31, 2, 13, 4, 5, 6);
    EXPECT_EQ(value.day, 31);
    EXPECT_EQ(value.day_of_week, 2);
    value.date_separator = "-";
    value.time_separator = ".";
    const date_time copy = value;
    EXPECT_EQ(copy, value);
    EXPECT_EQ(copy.date_separator, "-");
    EXPECT_EQ(copy.time_separator, ".");
    const date_time zero;
    EXPECT_EQ(zero.year + zero.month + zero.day + zero.hour + zero.millisecond, 0);
    EXPECT_EQ(zero.date_separator, "/");
    EXPECT_EQ(zero.time_separator, ":");
}

TEST(date_time, day_of_week_makes_values_unequal_but_not_ordered)
{
    const date_time monday(2022, 5, 30, 1, 10, 0, 0, 0);
    const date_time sunday(2022, 5, 30, 0, 10, 0, 0, 0);
    EXPECT_FALSE(monday == sunday);
    EXPECT_TRUE(monday != sunday);
    EXPECT_FALSE(monday < sunday);
    EXPECT_FALSE(monday > sunday);
    EXPECT_TRUE(monday >= sunday);
}

TEST(date_time, order_is_lexicographic_from_year_to_millisecond)
{
    const date_time base(2022, 5, 30, 1, 10, 20, 30, 400);
    const date_time later[] = {date_time(2023, 1, 1, 1, 0, 0, 0, 0),      date_time(2022, 6, 1, 1, 0, 0, 0, 0),
                               date_time(2022, 5, 31, 1, 0, 0, 0, 0),     date_time(2022, 5, 30, 1, 11, 0, 0, 0),
                               date_time(2022, 5, 30, 1, 10, 21, 0, 0),   date_time(2022, 5, 30, 1, 10, 20, 31, 0),
                               date_time(2022, 5, 30, 1, 10, 20, 30, 401)};
    for (const date_time& value : later) {
        EXPECT_TRUE(base < value) << value.date_to_string() << " " << value.time_to_string();
        EXPECT_TRUE(value > base);
        EXPECT_TRUE(value >= base);
        EXPECT_FALSE(base >= value);
    }
    // Fields compare as signed numbers.
    EXPECT_TRUE(date_time(-1, 1, 1, 0, 0, 0, 0, 0) < date_time(1, 1, 1, 0, 0, 0, 0, 0));
}

TEST(date_time, texts)
{
    date_time value(2022, 5, 31, 2, 9, 5, 7, 0);
    EXPECT_EQ(value.date_to_string(), "2022/05/31");
    EXPECT_EQ(value.time_to_string(), "09:05:07");
    value.date_separator = "-";
    value.time_separator = "h";
    EXPECT_EQ(value.date_to_string(), "2022-05-31");
    EXPECT_EQ(value.time_to_string(), "09h05h07");
    EXPECT_EQ(date_time(987, 12, 1, 0, 23, 59, 59, 0).date_to_string(), "987/12/01");
    EXPECT_EQ(date_time(2022, 3, 5, 6, 0, 0, 0, 0).long_date_string(), "5 Mar 2022");
    EXPECT_EQ(date_time(2022, 11, 25, 6, 0, 0, 0, 0).long_date_string(), "25 Nov 2022");
}

TEST(date_time, twelve_hour_text_shows_noon_as_pm_and_midnight_as_twelve_am)
{
    const std::pair<int16_t, const char*> cases[] = {{0, "2022/05/31 12:05 AM"},  {1, "2022/05/31 01:05 AM"},
                                                     {11, "2022/05/31 11:05 AM"}, {12, "2022/05/31 12:05 PM"},
                                                     {13, "2022/05/31 01:05 PM"}, {23, "2022/05/31 11:05 PM"}};
    for (const auto& [hour, expected] : cases) {
        EXPECT_EQ(date_time(2022, 5, 31, 2, hour, 5, 59, 0).time_to_string_12h(), expected) << hour;
    }
    date_time dashed(2022, 5, 31, 2, 12, 30, 0, 0);
    dashed.time_separator = ".";
    EXPECT_EQ(dashed.time_to_string_12h(), "2022/05/31 12.30 PM");
}

TEST(date_time, hour_on_twelve_hour_dial)
{
    const std::pair<int16_t, int32_t> cases[] = {{0, 12}, {1, 1}, {11, 11}, {12, 12}, {13, 1}, {23, 11}};
    for (const auto& [hour, expected] : cases) {
        const date_time value(2022, 1, 1, 6, hour, 0, 0, 0);
        EXPECT_EQ(value.hour_12(false), expected) << hour;
        EXPECT_EQ(value.hour_12(true), hour);
    }
}

TEST(date_time, names_of_months_and_days_with_out_of_range_values)
{
    const char* months[] = {
        "The Ides of March", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
        "The Ides of March"};
    for (int16_t month = 0; month <= 13; ++month)
        EXPECT_EQ(ymd(2022, month, 1).month_name(), months[month]) << month;
    EXPECT_EQ(ymd(2022, -3, 1).month_name(), "The Ides of March");

    const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int16_t day = 0; day <= 7; ++day)
        EXPECT_EQ(date_time(2022, 1, 1, day, 0, 0, 0, 0).day_of_week_name(), days[day]) << day;
    EXPECT_EQ(date_time(2022, 1, 1, -1, 0, 0, 0, 0).day_of_week_name(), "Sun");
}

TEST(date_time, leap_years_and_day_of_year)
{
    EXPECT_TRUE(ymd(2000, 1, 1).is_leap_year());
    EXPECT_FALSE(ymd(1900, 1, 1).is_leap_year());
    EXPECT_TRUE(ymd(2024, 1, 1).is_leap_year());
    EXPECT_FALSE(ymd(2023, 1, 1).is_leap_year());

    EXPECT_EQ(ymd(2023, 1, 1).day_of_year(), 1);
    EXPECT_EQ(ymd(2023, 3, 1).day_of_year(), 60);
    EXPECT_EQ(ymd(2024, 3, 1).day_of_year(), 61);
    EXPECT_EQ(ymd(2024, 2, 29).day_of_year(), 60);
    EXPECT_EQ(ymd(2023, 12, 31).day_of_year(), 365);
    EXPECT_EQ(ymd(2024, 12, 31).day_of_year(), 366);
    EXPECT_EQ(ymd(2023, 13, 5).day_of_year(), 5); // a month outside 1 to 12 counts no days before it
}

TEST(date_time, next_and_previous_day_cross_months_and_years)
{
    struct step {
        date_time from;
        date_time next;
    };
    const step steps[] = {{ymd(2024, 2, 28), ymd(2024, 2, 29)}, {ymd(2024, 2, 29), ymd(2024, 3, 1)},
                          {ymd(2023, 2, 28), ymd(2023, 3, 1)},  {ymd(1900, 2, 28), ymd(1900, 3, 1)},
                          {ymd(2000, 2, 28), ymd(2000, 2, 29)}, {ymd(2022, 4, 30), ymd(2022, 5, 1)},
                          {ymd(2022, 5, 30), ymd(2022, 5, 31)}, {ymd(2021, 12, 31), ymd(2022, 1, 1)},
                          {ymd(2022, 6, 15), ymd(2022, 6, 16)}};
    for (const step& s : steps) {
        EXPECT_EQ(s.from.next_day(), s.next) << s.from.date_to_string();
        EXPECT_EQ(s.next.previous_day(), s.from) << s.next.date_to_string();
    }

    // Time of day and day of week stay as they were.
    const date_time evening(2022, 1, 1, 6, 22, 15, 30, 999);
    const date_time before = evening.previous_day();
    EXPECT_EQ(before, date_time(2021, 12, 31, 6, 22, 15, 30, 999));
}

TEST(date_time, stream_form_round_trips_and_rejects_out_of_range_numbers)
{
    const date_time value(2022, 5, 31, 2, 13, 4, 5, 6);
    std::ostringstream out;
    write_date_time(out, value);
    EXPECT_EQ(out.str(), "2022 5 2 31 13 4 5 6");

    date_time read;
    std::istringstream in(out.str() + " rest");
    EXPECT_TRUE(read_date_time(in, read));
    EXPECT_EQ(read, value);

    for (const char* bad : {"2022 5 2 31 13 4 5", "2022 5 2 31 13 4 5 99999", "2022 x 2 31 13 4 5 6", ""}) {
        date_time untouched = value;
        std::istringstream bad_in(bad);
        EXPECT_FALSE(read_date_time(bad_in, untouched)) << bad;
        EXPECT_EQ(untouched, value) << bad;
    }
}

TEST(date_time, file_time_of_a_real_file_is_shown_in_local_time)
{
    scoped_time_zone zone("XST-2"); // two hours east of UTC, no daylight saving
    test::temp_dir dir;
    const std::string file = dir.file("stamped.txt");
    test::write_file(file, "x");
    ASSERT_EQ(test::run_command("touch -d '2022-05-31 23:45:10.250 UTC' '" + file + "'"), 0);

    const date_time stamp = date_time::from_file_time(std::filesystem::last_write_time(file));
    EXPECT_EQ(stamp, date_time(2022, 6, 1, 3, 1, 45, 10, 250))
        << stamp.date_to_string() << " " << stamp.time_to_string() << "." << stamp.millisecond;

    // The same instant as seconds since the epoch (1654040710 is 2022-05-31 23:45:10 UTC).
    EXPECT_EQ(date_time::from_file_time(1654040710, 250), stamp);
}

TEST(date_time, file_times_before_the_epoch_and_out_of_range)
{
    scoped_time_zone zone("UTC0");
    // Half a second before the epoch is 23:59:59.500 of the last day of 1969.
    EXPECT_EQ(date_time::from_file_time(0, -500), date_time(1969, 12, 31, 3, 23, 59, 59, 500));
    EXPECT_EQ(date_time::from_file_time(-1, 0), date_time(1969, 12, 31, 3, 23, 59, 59, 0));
    // Years that do not fit the record give the zero value.
    EXPECT_EQ(date_time::from_file_time(INT64_MAX / 2, 0), date_time());
    EXPECT_EQ(date_time::from_file_time(int64_t{2000000000000}, 0), date_time()); // year 65000 or so
    EXPECT_EQ(date_time::from_file_time(INT64_MAX, 999), date_time());
    EXPECT_EQ(date_time::from_file_time(INT64_MIN, -999), date_time());
    EXPECT_EQ(date_time::from_file_time(std::filesystem::file_time_type::max()), date_time());
}

TEST(date_time, now_is_the_local_clock)
{
    // The bounds come from the same clock as now(): time() reads a coarser clock that can still show the
    // previous second.
    const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const date_time now = date_time::now();
    const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const date_time low = date_time::from_file_time(before, 0);
    const date_time high = date_time::from_file_time(after, 999);
    EXPECT_TRUE(now >= low);
    EXPECT_TRUE(high >= now);
    EXPECT_EQ(now.date_separator, "/");
}

} // namespace
} // namespace vesk::timing
