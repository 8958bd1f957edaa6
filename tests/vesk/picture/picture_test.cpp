#include "vesk/picture/picture.h"

#include "tests/vesk/picture/picture_fixtures.h"

#include <gtest/gtest.h>

namespace vesk::picture {
namespace {

using fixtures::error_logged_since;
using fixtures::last_log_id;

TEST(picture, sizes_and_data_follow_the_invariant)
{
    const picture_rgba none;
    EXPECT_EQ(none.width(), 0);
    EXPECT_TRUE(none.empty());

    const picture_rgb zeros(5, 3);
    ASSERT_EQ(zeros.size(), 5u * 3u * 3u);
    EXPECT_TRUE(std::all_of(zeros.data(), zeros.data() + zeros.size(), [](uint8_t v) { return v == 0; }));

    // A size below 1 keeps the sizes but holds nothing, also when the product is positive.
    const picture_rgb negative(-2, -3);
    EXPECT_EQ(negative.width(), -2);
    EXPECT_TRUE(negative.empty());
    const int64_t since = last_log_id();
    EXPECT_EQ(negative.get_red(1, 1), 0);
    EXPECT_TRUE(error_logged_since(since, "VESK_ASSERT"));
}

TEST(picture, a_size_beyond_any_memory_gives_an_empty_picture_and_a_log_line)
{
    const int64_t since = last_log_id();
    const picture_rgba impossible(2147483647, 2147483647);
    EXPECT_TRUE(impossible.empty());
    EXPECT_EQ(impossible.width(), 0);
    EXPECT_TRUE(error_logged_since(since, "not enough memory to allocate"));
}

TEST(picture, data_constructor_copies_and_reports_null_data)
{
    const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const picture_rgba two(2, 1, values);
    EXPECT_EQ(two.get_red(0, 0), 1);
    EXPECT_EQ(two.get_alpha(0, 0), 4);
    EXPECT_EQ(two.get_blue(1, 0), 7);
    EXPECT_EQ(two.get_alpha(1, 0), 8);

    const int64_t since = last_log_id();
    const picture_rgb from_null(2, 2, nullptr);
    EXPECT_EQ(from_null.size(), 12u);
    EXPECT_TRUE(error_logged_since(since, "picture_data != 0"));
}

TEST(picture, accessors_outside_report_and_read_zero)
{
    picture_rgb small(2, 2);
    small.data()[0] = 9;
    const int64_t since = last_log_id();
    EXPECT_EQ(small.get_red(0, 0), 9);
    EXPECT_EQ(small.get_red(0, 2), 0);
    EXPECT_EQ(small.get_green(-1, 0), 0);
    EXPECT_EQ(small.get_blue(5, 5), 0);
    EXPECT_TRUE(error_logged_since(since, "pos >= 0 && pos < width_ * height_ * depth_"));
}

TEST(picture, flip_vertical_swaps_rows_for_odd_and_even_heights)
{
    for (int height : {1, 2, 3, 4, 7}) {
        picture_rgb rows(2, height);
        for (int y = 0; y < height; ++y)
            std::fill_n(rows.data() + static_cast<size_t>(y) * rows.row_size(), rows.row_size(), y);
        rows.flip_vertical();
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(rows.get_green(1, y), height - 1 - y) << "height " << height << " row " << y;
    }
    picture_rgb empty;
    empty.flip_vertical();
    EXPECT_TRUE(empty.empty());
}

TEST(picture, resize_keeps_the_buffer_when_the_size_stays)
{
    picture_rgb p(4, 4);
    p.data()[5] = 42;
    const uint8_t* before = p.data();
    EXPECT_TRUE(p.resize(4, 4));
    EXPECT_EQ(p.data(), before);
    EXPECT_EQ(p.data()[5], 42);
    EXPECT_TRUE(p.resize(2, 8)); // same count, other shape: same storage, new sizes
    EXPECT_EQ(p.width(), 2);
    EXPECT_EQ(p.height(), 8);
    EXPECT_TRUE(p.resize(3, 3));
    EXPECT_EQ(p.size(), 27u);
}

} // namespace
} // namespace vesk::picture
