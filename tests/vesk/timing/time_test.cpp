#include "vesk/timing/time.h"

#include "vesk/core/log_manager.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace vesk::timing {
namespace {

// Every test starts and ends with the frame rate unset (30 whole frames per second).
class time_test : public testing::Test {
protected:
    void SetUp() override { set_frame_rate(0); }
    void TearDown() override { set_frame_rate(0); }

    static size_t log_size() { return log_manager::instance()->messages().size(); }
    static log_entry last_log()
    {
        const auto all = log_manager::instance()->messages();
        return all.empty() ? log_entry{} : all.back();
    }
};

TEST_F(time_test, frames_and_timecode_text_at_the_default_rate)
{
    const time value(1500000.0);
    EXPECT_EQ(value.frames(), 15);
    EXPECT_EQ(value.to_string(), "00:00:01:15");
    for (int64_t rate : {29970, 30000}) {
        set_frame_rate(rate);
        EXPECT_EQ(value.frames(), 15) << rate;
        EXPECT_EQ(value.to_string(), "00:00:01:15") << rate;
    }
    set_frame_rate(25000);
    EXPECT_EQ(value.to_string(), "00:00:01:12");
    EXPECT_EQ(value.total_frames(), 37);
}

TEST_F(time_test, text_of_negative_and_long_times)
{
    EXPECT_EQ(time(-61000000.0).to_string(), "-00:01:01:00");
    EXPECT_EQ(time(0.0).to_string(), "00:00:00:00");
    EXPECT_EQ(time::from_timecode(100, 59, 58, 29).to_string(), "100:59:58:29");
    EXPECT_EQ(time::from_timecode(1, 2, 3, 4).to_string(), "01:02:03:04");
    // Nothing a caller can store makes the text undefined.
    EXPECT_EQ(time(std::nan("")).to_string(), "00:00:00:00");
    EXPECT_FALSE(time(1e300).to_string().empty());
    EXPECT_FALSE(time(-std::numeric_limits<double>::infinity()).to_string().empty());
}

TEST_F(time_test, read_outs)
{
    const time value = time::from_timecode(1, 2, 3, 4);
    EXPECT_EQ(value.hours(), 1);
    EXPECT_EQ(value.minutes(), 2);
    EXPECT_EQ(value.seconds(), 3);
    EXPECT_EQ(value.frames(), 4);
    EXPECT_EQ(value.total_frames(), (3600 + 120 + 3) * 30 + 4);
    EXPECT_EQ(value.milliseconds(), 3723133);
    EXPECT_FALSE(value.is_zero());
    EXPECT_TRUE(time().is_zero());

    // Half a frame beyond frame 45 (1.5 s) at 30 frames per second.
    const time half_frame(1500000.0 + 1000000.0 / 60.0);
    EXPECT_EQ(half_frame.total_frames(), 45);
    EXPECT_EQ(half_frame.hundredths(), 50);

    EXPECT_EQ(time(1e300).hours(), std::numeric_limits<int64_t>::max());
}

TEST_F(time_test, setters)
{
    time value;
    value.set_frames(45);
    EXPECT_DOUBLE_EQ(value.microseconds(), 1500000.0);
    set_frame_rate(25000);
    value.set_frames(25);
    EXPECT_DOUBLE_EQ(value.microseconds(), 1000000.0);
    value.set_milliseconds(2.5);
    EXPECT_DOUBLE_EQ(value.microseconds(), 2500.0);
    value.set_microseconds(-7.25);
    EXPECT_DOUBLE_EQ(value.microseconds(), -7.25);
    // Frame counts whose microseconds do not fit 64 bits stay finite and defined.
    value.set_frames(std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(std::isfinite(value.microseconds()));
    value.set(std::numeric_limits<int64_t>::max(), 0, 0, std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(std::isfinite(value.microseconds()));
}

TEST_F(time_test, timecode_numbers_round_trip)
{
    time value;
    value.set_from_timecode_number(1020304);
    EXPECT_EQ(value, time::from_timecode(1, 2, 3, 4));
    EXPECT_EQ(value.to_timecode_number(), 1020304);
    value.set_from_timecode_number(99595929);
    EXPECT_EQ(value.to_timecode_number(), 99595929);
    value.set_from_timecode_number(std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(std::isfinite(value.microseconds()));
}

TEST_F(time_test, comparisons_use_whole_microseconds)
{
    EXPECT_EQ(time(0.4), time(0.6));
    EXPECT_EQ(time(-0.4), time(0.4));
    EXPECT_FALSE(time(0.4) < time(0.6));
    EXPECT_TRUE(time(0.6) <= time(0.4));
    EXPECT_TRUE(time(1.0) > time(0.9));
    EXPECT_TRUE(time(1.0) >= time(1.9));
    EXPECT_TRUE(time(-2.0) < time(-1.0));
    EXPECT_NE(time(1.0), time(2.0));
}

TEST_F(time_test, arithmetic)
{
    time a(1.5);
    const time b(2.25);
    EXPECT_DOUBLE_EQ((a + b).microseconds(), 3.75);
    EXPECT_DOUBLE_EQ((a - b).microseconds(), -0.75);
    time result;
    a.sum(b, result);
    EXPECT_DOUBLE_EQ(result.microseconds(), 3.75);
    a.difference(b, result);
    EXPECT_DOUBLE_EQ(result.microseconds(), -0.75);
    a += b;
    EXPECT_DOUBLE_EQ(a.microseconds(), 3.75);
    a -= b;
    a -= b;
    EXPECT_DOUBLE_EQ(a.microseconds(), -0.75);
}

TEST_F(time_test, from_string_reads_fields_from_the_right)
{
    const struct {
        const char* text;
        time expected;
    } cases[] = {
        {"01:02:03:04", time::from_timecode(1, 2, 3, 4)},
        {"1:30", time::from_timecode(0, 0, 1, 30)},
        {"5", time::from_timecode(0, 0, 0, 5)},
        {"12345678", time::from_timecode(12, 34, 56, 78)},
        {"1234", time::from_timecode(0, 0, 12, 34)},
        {"12345", time::from_timecode(0, 1, 23, 45)},
        {"1:2:3:4:5", time::from_timecode(2, 3, 4, 5)},
        {" 7: 8", time::from_timecode(0, 0, 7, 8)},
        {"10:x:3:4", time::from_timecode(10, 0, 3, 4)},
        {"1:-5:0:0", time::from_timecode(1, 0, 0, 0)},
        {"2s:00:00:00", time::from_timecode(2, 0, 0, 0)},
        {"00:00:00:", time::from_timecode(0, 0, 0, 0)},
        {"100:00:00:00", time::from_timecode(100, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        time target(123.0);
        EXPECT_TRUE(time::from_string(c.text, target)) << c.text;
        EXPECT_EQ(target, c.expected) << c.text << " gave " << target.to_string();
    }
}

TEST_F(time_test, from_string_adds_and_subtracts_with_a_leading_sign)
{
    time target = time::from_timecode(0, 0, 10, 0);
    EXPECT_TRUE(time::from_string("+00:00:01:00", target));
    EXPECT_EQ(target, time::from_timecode(0, 0, 11, 0));
    EXPECT_TRUE(time::from_string("-00:00:01:00", target));
    EXPECT_TRUE(time::from_string("-00:00:01:00", target));
    EXPECT_EQ(target, time::from_timecode(0, 0, 9, 0));
    EXPECT_TRUE(time::from_string("-15", target));
    EXPECT_EQ(target.to_string(), "00:00:08:15");
}

TEST_F(time_test, from_string_refuses_text_without_a_number_and_keeps_the_time)
{
    const std::string cases[] = {
        "",
        "abc",
        "+",
        "-",
        ":::",
        "ab:cd",
        "   ",
        std::string("\xff\xfe\x80", 3),
        std::string("\0\0", 2),
        "99999999999999999999",            // hours beyond 64 bits
        "00:00:00:99999999999999999999",   // frames beyond 64 bits
        "00:-99999999999999999999:00:00",  // negative, and still too large
        "2562047789:00:00:00",             // hours whose microseconds overflow
        "00:00:00:9300000000",             // frames whose microseconds overflow
        "+x:1" + std::string(100000, '9'), // a long run of digits
    };
    for (const std::string& text : cases) {
        time target(4242.0);
        const size_t before = log_size();
        EXPECT_FALSE(time::from_string(text, target)) << text;
        EXPECT_EQ(target.microseconds(), 4242.0) << text;
        ASSERT_GT(log_size(), before) << text;
        EXPECT_EQ(last_log().level, log_level::error);
        EXPECT_EQ(last_log().module, "global.timing");
        EXPECT_NE(last_log().text.find("00:01:30:00"), std::string::npos) << last_log().text;
        EXPECT_LT(last_log().text.size(), 300u);
    }
}

TEST_F(time_test, written_times_read_back_exactly)
{
    for (double us : {0.0, 1500000.0, -61000000.0, 0.1, 1.0 / 3.0, 123456789012.345, 1e-300}) {
        std::stringstream stream;
        stream.precision(3);
        stream << std::fixed;
        write_time(stream, time(us));
        EXPECT_EQ(stream.precision(), 3);
        EXPECT_TRUE(stream.flags() & std::ios_base::fixed);
        stream << "after";
        time read;
        EXPECT_TRUE(read_time(stream, read)) << stream.str();
        EXPECT_EQ(read.microseconds(), us) << stream.str();
        std::string next;
        stream >> next;
        EXPECT_EQ(next, "after");
    }

    std::ostringstream out;
    write_time(out, time(1500000.0));
    EXPECT_EQ(out.str(), "<time>\n<usec> 1500000 </usec>\n</time>\n");
    std::ostringstream not_finite;
    write_time(not_finite, time(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(not_finite.str(), "<time>\n<usec> 0 </usec>\n</time>\n");
}

TEST_F(time_test, a_missing_time_element_leaves_time_and_stream_alone)
{
    for (const char* text : {"<other> 1 </other>", "", "   "}) {
        std::istringstream stream(text);
        time value(77.0);
        EXPECT_TRUE(read_time(stream, value)) << text;
        EXPECT_EQ(value.microseconds(), 77.0);
        EXPECT_TRUE(stream.good()) << text;
        EXPECT_EQ(stream.tellg(), 0) << text;
    }
}

TEST_F(time_test, read_time_takes_frames_skips_unknown_tokens_and_the_last_element_wins)
{
    std::istringstream frames("<time> <time_frame> 45 </time_frame> </time> rest");
    time value;
    EXPECT_TRUE(read_time(frames, value));
    EXPECT_DOUBLE_EQ(value.microseconds(), 1500000.0);
    std::string rest;
    frames >> rest;
    EXPECT_EQ(rest, "rest");

    std::istringstream both("<time>\n<usec> 10 </usec>\n<note> x </note>\n<time_frame> 30 </time_frame>\n</time>\n");
    EXPECT_TRUE(read_time(both, value));
    EXPECT_DOUBLE_EQ(value.microseconds(), 1000000.0);
}

TEST_F(time_test, malformed_time_elements_are_reported_and_change_nothing)
{
    const char* cases[] = {
        "<time>",                              // truncated after the opening tag
        "<time> <usec>",                       // truncated before the number
        "<time> <usec> 5",                     // truncated after the number
        "<time> <usec> 5 </usec>",             // no closing tag
        "<time> <usec> abc </usec> </time>",   // not a number
        "<time> <usec> 1e999 </usec> </time>", // out of range
        "<time> <usec> nan </usec> </time>",   // not a number
        "<time> <usec> 5 </time>",             // wrong closing tag
        "<time> <usec> 5x </usec> </time>",    // trailing garbage
        "<time> <time_frame> 99999999999999999999 </time_frame> </time>",
        "<time> <time_frame> 1.5 </time_frame> </time>",
    };
    for (const char* text : cases) {
        std::istringstream stream(text);
        time value(4242.0);
        const size_t before = log_size();
        EXPECT_FALSE(read_time(stream, value)) << text;
        EXPECT_EQ(value.microseconds(), 4242.0) << text;
        ASSERT_GT(log_size(), before) << text;
        EXPECT_EQ(last_log().level, log_level::error) << text;
    }
}

TEST_F(time_test, closing_tag_report_names_the_expected_tag)
{
    std::istringstream stream("<time> <usec> 5 </wrong> </time>");
    time value;
    EXPECT_FALSE(read_time(stream, value));
    bool found = false;
    for (const log_entry& entry : log_manager::instance()->messages())
        found = found || entry.text.find("token == ::std::string( \"</usec>\" )") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(time_test, read_time_on_a_failed_stream_does_nothing)
{
    std::istringstream stream("<time> <usec> 5 </usec> </time>");
    stream.setstate(std::ios_base::failbit);
    time value(1.0);
    EXPECT_FALSE(read_time(stream, value));
    EXPECT_EQ(value.microseconds(), 1.0);
}

} // namespace
} // namespace vesk::timing
