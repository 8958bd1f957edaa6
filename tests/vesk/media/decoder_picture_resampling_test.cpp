#include "vesk/media/picture_resampling.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vesk::media {
namespace {

// A 4-channel picture whose sample (x, y, c) is value(x, y, c).
template <class Picture, class F>
Picture make(int32_t width, int32_t height, F value)
{
    Picture p(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < Picture::depth_; ++c)
                p.data()[(static_cast<size_t>(y) * width + x) * Picture::depth_ + c] =
                    static_cast<typename Picture::channel_type>(value(x, y, c));
    return p;
}

template <class Picture>
int sample(const Picture& p, int32_t x, int32_t y, int32_t c)
{
    return static_cast<int>(p.data()[(static_cast<size_t>(y) * p.width() + x) * Picture::depth_ + c]);
}

TEST(picture_resampling, area_average_boxes)
{
    // 400 x 200 to 200 x 100: each pixel the mean of its 2 x 2 box (16-bit samples).
    const auto big =
        make<picture_rgba16>(400, 200, [](int x, int y, int c) { return (x % 2) * 100 + (y % 2) * 10 + c; });
    picture_rgba16 half;
    resample(big, half, 200, 100, resample_mode::area_average);
    ASSERT_EQ(half.width(), 200);
    ASSERT_EQ(half.height(), 100);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(sample(half, 123, 56, c), (0 + 100 + 10 + 110) / 4 + c); // truncated mean

    // 3 x 3 to 2 x 2: 1 x 1 boxes at 0 and 1.5 -> 1: a nearest pick, never outside the source.
    const auto small = make<picture::picture_rgba>(3, 3, [](int x, int y, int c) { return y * 30 + x * 10 + c; });
    picture::picture_rgba picked;
    resample(small, picked, 2, 2, resample_mode::area_average);
    EXPECT_EQ(sample(picked, 0, 0, 0), 0);
    EXPECT_EQ(sample(picked, 1, 0, 0), 10);
    EXPECT_EQ(sample(picked, 0, 1, 2), 32);
    EXPECT_EQ(sample(picked, 1, 1, 3), 43);

    // Equal sizes copy; a larger size gives an all-zero picture.
    picture::picture_rgba same;
    resample(small, same, 3, 3, resample_mode::area_average);
    EXPECT_TRUE(std::equal(small.data(), small.data() + small.size(), same.data()));
    picture::picture_rgba larger;
    resample(small, larger, 5, 7, resample_mode::area_average);
    ASSERT_EQ(larger.size(), 5u * 7u * 4u);
    EXPECT_TRUE(std::all_of(larger.data(), larger.data() + larger.size(), [](uint8_t v) { return v == 0; }));
}

TEST(picture_resampling, local_average_and_nearest_windows)
{
    // 8 x 8 to 2 x 2: centres 0 and 4, windows reaching 2 pixels to each side: 0..2 and 2..6.
    const auto p = make<picture::picture_rgba>(8, 8, [](int x, int y, int c) { return c == 0 ? x * 10 : y * 10; });
    picture::picture_rgba local;
    resample(p, local, 2, 2, resample_mode::local_average);
    EXPECT_EQ(sample(local, 0, 0, 0), (0 + 10 + 20) / 3);
    EXPECT_EQ(sample(local, 1, 0, 0), (20 + 30 + 40 + 50 + 60) / 5);
    EXPECT_EQ(sample(local, 1, 1, 1), 40);
    EXPECT_EQ(sample(local, 0, 1, 1), 40);

    picture::picture_rgba nearest;
    resample(p, nearest, 2, 2, resample_mode::nearest);
    EXPECT_EQ(sample(nearest, 1, 0, 0), 40);
    EXPECT_EQ(sample(nearest, 0, 1, 1), 40);
}

TEST(picture_resampling, shrinking_half_floats_averages_three_by_three)
{
    picture::picture_rgba_half p(6, 6);
    for (size_t i = 0; i < p.size(); ++i)
        p.data()[i] = Imath::half(static_cast<float>((i / 4) % 6)); // the column number
    shrink_in_place(p, 2, 2);
    ASSERT_EQ(p.width(), 2);
    ASSERT_EQ(p.height(), 2);
    // Column centres 0 and 3: windows 0..1 and 2..4.
    EXPECT_FLOAT_EQ(static_cast<float>(p.data()[0]), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(p.data()[4]), 3.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(p.data()[12 + 3]), 3.0f);
}

TEST(picture_resampling, channel_conversions_round_trip)
{
    const auto rgb = make<picture::picture_rgb>(5, 3, [](int x, int y, int c) { return x * 40 + y * 7 + c; });
    picture::picture_rgba rgba;
    to_rgba(rgb, rgba);
    ASSERT_EQ(rgba.width(), 5);
    ASSERT_EQ(rgba.height(), 3);
    for (size_t i = 3; i < rgba.size(); i += 4)
        EXPECT_EQ(rgba.data()[i], 255);
    picture::picture_rgb back;
    to_rgb(rgba, back);
    ASSERT_EQ(back.size(), rgb.size());
    EXPECT_TRUE(std::equal(rgb.data(), rgb.data() + rgb.size(), back.data()));
}

TEST(picture_resampling, yv12_planes)
{
    // 3 x 3 white: luma 235 everywhere, one chroma sample per plane at 128.
    const auto white = make<picture::picture_rgb>(3, 3, [](int, int, int) { return 255; });
    picture::picture_rgb frame;
    to_yv12(white, frame);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(frame.data()[i], 235) << i;
    EXPECT_EQ(frame.data()[9], 128);
    EXPECT_EQ(frame.data()[10], 128);

    // Rows are reversed and chroma averages its 2 x 2 block: a blue top row over black rows
    // (samples are blue, green, red).
    const auto blue_top =
        make<picture::picture_rgb>(2, 2, [](int, int y, int c) { return y == 0 && c == 0 ? 255 : 0; });
    picture::picture_rgb scratch;
    to_yv12(blue_top, frame, &scratch);
    const int blue_y = ((25 * 255 + 128) >> 8) + 16;
    EXPECT_EQ(frame.data()[0], 16) << "the source's bottom row comes first";
    EXPECT_EQ(frame.data()[2], blue_y);
    const int blue_u = ((112 * 255 + 128) >> 8) + 128;
    const int blue_v = ((-18 * 255 + 128) >> 8) + 128;
    EXPECT_EQ(frame.data()[4], (2 * blue_v + 2 * 128) / 4) << "V plane first";
    EXPECT_EQ(frame.data()[5], (2 * blue_u + 2 * 128) / 4);
}

} // namespace
} // namespace vesk::media
