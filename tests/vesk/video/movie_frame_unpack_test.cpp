#include "vesk/video/frame_unpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

std::vector<uint8_t> numbered(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(movie_frame_unpack, packed_frames_fill_exact_or_padded_and_nothing_else)
{
    struct fill_case {
        const char* name;
        int32_t width, height, depth;
        size_t length;
        size_t source_stride; // 0: the picture is not filled
    };
    const fill_case cases[] = {
        {"exact RGBA 1080p", 1920, 1080, 4, size_t{1920} * 1080 * 4, 1920 * 4},
        {"height padded to 16", 1920, 1080, 4, size_t{1920} * 1088 * 4, 1920 * 4},
        {"both padded, row stride 4032", 1000, 500, 4, size_t{1008} * 512 * 4, 1008 * 4},
        {"exact RGB", 640, 360, 3, size_t{640} * 360 * 3, 640 * 3},
        {"one byte short", 1920, 1080, 4, size_t{1920} * 1080 * 4 - 1, 0},
        {"padded but not to 16", 1000, 500, 4, size_t{1004} * 500 * 4, 0},
        {"no size", 0, 10, 4, 40, 0},
    };
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> source = numbered(c.length);
        picture::picture_rgba rgba(2, 2);
        picture::picture_rgb rgb(2, 2);
        const bool filled = c.depth == 4 ? fill_from_buffer(rgba, source.data(), source.size(), c.width, c.height, 16)
                                         : fill_from_buffer(rgb, source.data(), source.size(), c.width, c.height, 16);
        ASSERT_EQ(filled, c.source_stride != 0);
        if (!filled) {
            EXPECT_EQ(rgba.width(), 2); // the previous picture stays
            EXPECT_EQ(rgb.width(), 2);
            continue;
        }
        const uint8_t* data = c.depth == 4 ? rgba.data() : rgb.data();
        const size_t row = static_cast<size_t>(c.width) * c.depth;
        for (int32_t y : {0, c.height / 2, c.height - 1})
            ASSERT_EQ(0, std::memcmp(data + y * row, source.data() + y * c.source_stride, row)) << "row " << y;
    }
}

// One 32-bit Animation sample: header with the partial-update flag, then lines of (skip, codes..., -1).
struct animation_sample {
    std::vector<uint8_t> bytes{0, 0, 0, 0, 0x00, 0x08};
    animation_sample(uint16_t start_line, uint16_t lines)
    {
        push16(start_line);
        push16(0);
        push16(lines);
        push16(0);
    }
    void push16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    animation_sample& add(std::initializer_list<int> values)
    {
        for (int v : values)
            bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
};

TEST(movie_frame_unpack, animation_updates_only_what_the_sample_names)
{
    constexpr int32_t width = 8, height = 150;
    picture::picture_rgba frame(width, height);
    std::fill(frame.data(), frame.data() + frame.size(), uint8_t{77});

    // Too short to be a frame: nothing changes.
    const std::vector<uint8_t> short_sample(13, 0);
    EXPECT_FALSE(decode_animation_frame(short_sample.data(), short_sample.size(), frame, width, height));
    EXPECT_EQ(frame.data()[0], 77);

    // Lines 100..119: skip one pixel in, then a run of -3 (A, R, G, B = 255, 10, 20, 30) and one literal pixel.
    animation_sample sample(100, 20);
    for (int line = 0; line < 20; ++line)
        sample.add({2, 0xFD, 255, 10, 20, 30, 1, 9, 1, 2, 3, 0xFF});
    sample.add({0}); // trailing byte, so every bound check sees one more
    ASSERT_TRUE(decode_animation_frame(sample.bytes.data(), sample.bytes.size(), frame, width, height));
    auto pixel = [&](int32_t x, int32_t y) {
        const uint8_t* p = frame.data() + (static_cast<size_t>(y) * width + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    for (int32_t y : {0, 99, 120, 149})
        EXPECT_EQ(pixel(1, y), (std::vector<int>{77, 77, 77, 77})) << "row " << y;
    for (int32_t y : {100, 119}) {
        EXPECT_EQ(pixel(0, y), (std::vector<int>{77, 77, 77, 77}));
        for (int32_t x : {1, 2, 3})
            EXPECT_EQ(pixel(x, y), (std::vector<int>{30, 20, 10, 255})) << x;
        EXPECT_EQ(pixel(4, y), (std::vector<int>{3, 2, 1, 9}));
        EXPECT_EQ(pixel(5, y), (std::vector<int>{77, 77, 77, 77}));
    }
}

TEST(movie_frame_unpack, a_run_past_the_picture_stops_and_keeps_what_was_written)
{
    constexpr int32_t width = 4, height = 2;
    picture::picture_rgb frame(width, height);
    // Last line: skip to pixel 2, one literal pixel, then a run of 5 that would pass the end.
    animation_sample sample(1, 1);
    sample.add({3, 1, 1, 2, 3, 0xFB, 4, 5, 6, 0xFF, 0});
    ASSERT_TRUE(decode_animation_frame(sample.bytes.data(), sample.bytes.size(), frame, width, height));
    const uint8_t* p = frame.data() + (1 * width + 2) * 3;
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(p[3], 0); // the run was not written
}

TEST(movie_frame_unpack, hostile_animation_samples_stay_inside_buffer_and_picture)
{
    // Random samples with the header flag set or not; AddressSanitizer catches any read or write outside.
    std::mt19937 random(20);
    for (int round = 0; round < 2000; ++round) {
        const int32_t width = 1 + static_cast<int32_t>(random() % 12);
        const int32_t height = 1 + static_cast<int32_t>(random() % 12);
        std::vector<uint8_t> bytes(14 + random() % 200);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        picture::picture_rgba rgba;
        picture::picture_rgb rgb;
        decode_animation_frame(bytes.data(), bytes.size(), rgba, width, height);
        decode_animation_frame(bytes.data(), bytes.size(), rgb, width, height);
        ASSERT_EQ(rgba.size(), static_cast<size_t>(width) * height * 4);
    }
}

TEST(movie_frame_unpack, read_be16_is_bounded)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56};
    size_t position = 0;
    EXPECT_EQ(read_be16(bytes, position, 3), 0x1234);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(read_be16(bytes, position, 3), 0);
    EXPECT_EQ(position, 2u);
}

} // namespace
} // namespace vesk::video
