#include "vesk/media/property.h"

#include "tests/vesk/media/media_test_log.h"

#include <gtest/gtest.h>

namespace vesk::media {
namespace {

template <class T>
std::string round_trip(const T& value)
{
    property<T> written(value);
    property<T> read;
    read.from_string(written.to_string());
    EXPECT_TRUE(read.equals(written)) << written.to_string();
    return written.to_string();
}

TEST(media_property, text_forms_of_the_eleven_types)
{
    EXPECT_EQ(round_trip<uint32_t>(4294967295u), "4294967295");
    EXPECT_EQ(round_trip<uint64_t>(12345678901234ull), "12345678901234");
    EXPECT_EQ(round_trip<double>(29.97002997002997), "29.97002997002997");
    EXPECT_EQ(round_trip<double>(25.0), "25");
    EXPECT_EQ(round_trip<bool>(true), "1");
    EXPECT_EQ(round_trip<std::string>("  lead\nline two"), "  lead\nline two");
    EXPECT_EQ(round_trip(math::vector<2, int>{{1920, -1080}}), "1920 -1080");
    EXPECT_EQ(round_trip(timing::date_time(2024, 2, 29, 4, 23, 59, 58, 999)), "2024 2 4 29 23 59 58 999");
    EXPECT_EQ(round_trip(timing::time(1234567.0)), "<time>\n<usec> 1234567 </usec>\n</time>\n");
    EXPECT_EQ(round_trip(pixel_format::ya16), "16");
    EXPECT_EQ(round_trip(video_codec::none), "-1");
    EXPECT_EQ(round_trip(color::primaries::aces_ap1), "4");
}

TEST(media_property, text_that_does_not_parse_gives_the_default)
{
    property<uint32_t> number(7);
    property<double> fps(25.0);
    property<bool> flag(true);
    property<math::vector<2, int>> size(math::vector<2, int>{{4, 5}});
    property<timing::date_time> date(timing::date_time(2020, 1, 1, 3, 0, 0, 0, 0));
    property<timing::time> duration(timing::time(99.0));
    property<video_codec> codec(video_codec::mp4);
    for (const char* text : {"", "abc", "12abc", "-1"}) {
        number.from_string(text);
        EXPECT_EQ(number.value(), 0u) << text;
    }
    fps.from_string("nan");
    flag.from_string("yes");
    size.from_string("640");
    date.from_string("2020 1");
    duration.from_string("");
    codec.from_string("MP4");
    EXPECT_EQ(fps.value(), 0.0);
    EXPECT_FALSE(flag.value());
    EXPECT_EQ(size.value(), (math::vector<2, int>{{0, 0}}));
    EXPECT_EQ(date.value(), timing::date_time());
    EXPECT_TRUE(duration.value().is_zero());
    EXPECT_EQ(static_cast<int>(codec.value()), 0);
}

TEST(media_property, clone_is_independent)
{
    property<std::string> original("a");
    auto copy = original.clone();
    original.set_value("b");
    EXPECT_EQ(copy->to_string(), "a");
    EXPECT_TRUE(copy->holds<std::string>());
}

TEST(media_property, order_follows_the_value_type)
{
    EXPECT_TRUE(property<std::string>("B").less(property<std::string>("a"))); // byte-wise
    using size = property<math::vector<2, int>>;
    EXPECT_TRUE(size(math::vector<2, int>{{1, 9}}).less(size(math::vector<2, int>{{2, 0}})));
    EXPECT_TRUE(property<bool>(false).less(property<bool>(true)));
    EXPECT_TRUE(property<timing::time>(timing::time(1.0)).less(property<timing::time>(timing::time(2.0))));
    EXPECT_TRUE(property<video_codec>(video_codec::none).less(property<video_codec>(video_codec::h264)));

    const test::error_log log;
    EXPECT_FALSE(property<uint32_t>(1).less(property<uint64_t>(2)));
    EXPECT_EQ(log.count("get_type_id() == other.get_type_id()"), 1u);
}

TEST(media_property, typed_access_with_the_wrong_type_is_reported_once_and_answers_the_default)
{
    property<uint32_t> held(30);
    const test::error_log log;
    EXPECT_EQ(held.get<double>(), 0.0);
    EXPECT_EQ(log.count(invalid_property_type_text), 1u);
    EXPECT_EQ(log.count("(Note: This issue may have been triggered several times.)"), 1u);
    EXPECT_EQ(log.module_of(invalid_property_type_text), "global");
    EXPECT_EQ(held.get<double>(), 0.0);
    EXPECT_EQ(log.count(invalid_property_type_text), 1u);
    EXPECT_EQ(held.get<uint32_t>(), 30u);

    // The setter has its own report and leaves the value alone.
    EXPECT_FALSE(held.set(std::string("x")));
    EXPECT_EQ(held.value(), 30u);
    EXPECT_EQ(log.count(invalid_property_type_text), 2u);
    EXPECT_TRUE(held.set(31u));
    EXPECT_EQ(held.value(), 31u);
}

} // namespace
} // namespace vesk::media
