#include "vesk/video/yuv_hw_converter.h"

#include "tests/support/gl_test_support.h"
#include "vesk/core/config_singleton.h"
#include "vesk/gl/framebuffer.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using vesk::video::yuv_hw_converter;

class yuv_hw_converter_test : public vesk::test::gl_test {};

// The target's pixel at (x, row counted from the top), RGBA8.
vesk::test::rgba8 pixel(const vesk::gl::texture_rectangle& target, int x, int y_from_top)
{
    vesk::gl::framebuffer fb(0, false);
    fb.bind();
    fb.attach(target, 0);
    const vesk::test::rgba8 p = vesk::test::read_pixel(x, target.height() - 1 - y_from_top);
    fb.unbind();
    return p;
}

// Rec.709 or Rec.601 of 8-bit Y, U, V, as 8-bit values (the programs' rows).
vesk::test::rgba8 expected(int y, int u, int v, bool rec601)
{
    const double Y = y / 255.0 - 0.0625, U = u / 255.0 - 0.5, V = v / 255.0 - 0.5;
    const double r = rec601 ? 1.164 * Y + 1.5958 * V : 1.164 * Y + 1.793 * V;
    const double g = rec601 ? 1.164 * Y - 0.39173 * U - 0.81290 * V : 1.164 * Y - 0.213 * U - 0.534 * V;
    const double b = rec601 ? 1.164 * Y + 2.018 * U : 1.164 * Y + 2.115 * U;
    const auto c = [](double x) { return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); };
    return {c(r), c(g), c(b), 255};
}

::testing::AssertionResult near(const vesk::test::rgba8& got, const vesk::test::rgba8& want, int tolerance = 2)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

// A packed 4:2:2 frame, top row first: rows whose index is in the upper half carry Y top, the others Y bottom;
// every pair has the chroma u, v.
std::vector<uint8_t> packed_422(int format, int w, int h, int y_top, int y_bottom, int u, int v)
{
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 2);
    for (int row = 0; row < h; ++row)
        for (int pair = 0; pair < w / 2; ++pair) {
            const int y = row < h / 2 ? y_top : y_bottom;
            uint8_t* b = &frame[(static_cast<size_t>(row) * (w / 2) + pair) * 4];
            if (format == 3 || format == 11 || format == 15) {
                b[0] = u, b[1] = y, b[2] = v, b[3] = y;
            } else if (format == 5) {
                b[0] = y, b[1] = v, b[2] = y, b[3] = u;
            } else {
                b[0] = y, b[1] = u, b[2] = y, b[3] = v;
            }
        }
    return frame;
}

TEST_F(yuv_hw_converter_test, packed_422_layouts_come_out_upright_with_their_matrix)
{
    const bool rec601_before = vesk::config_singleton::get_menu_setting(yuv_hw_converter::rec601_setting);
    struct packed_case {
        int format;
        int primaries;
        bool rec601_setting;
        bool rec601;
    };
    const packed_case cases[] = {
        {3, 0, false, false}, {4, 0, false, false}, {5, 0, false, false}, {6, 0, false, false},
        {3, 1, false, true},  {3, 2, false, true},  {3, 0, true, true},   {15, 0, true, false},
    };
    yuv_hw_converter converter;
    for (const packed_case& c : cases) {
        vesk::config_singleton::set_menu_setting(yuv_hw_converter::rec601_setting, c.rec601_setting);
        const auto frame = packed_422(c.format, 16, 8, 200, 64, 153, 90);
        vesk::gl::texture_rectangle target;
        converter.upload_and_convert(target, frame.data(), 16, 8, c.format, 0, c.primaries, false);
        ASSERT_EQ(target.width(), 16);
        ASSERT_EQ(target.height(), 8);
        EXPECT_TRUE(near(pixel(target, 3, 1), expected(200, 153, 90, c.rec601))) << "format " << c.format;
        EXPECT_TRUE(near(pixel(target, 12, 6), expected(64, 153, 90, c.rec601))) << "format " << c.format;
    }
    vesk::config_singleton::set_menu_setting(yuv_hw_converter::rec601_setting, rec601_before);
}

TEST_F(yuv_hw_converter_test, field_modes_pick_rows_before_the_flip)
{
    // Rows 0, 2, 4 ... (counted in memory) dark, rows 1, 3, 5 ... bright.
    const int w = 8, h = 8;
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 2);
    for (int row = 0; row < h; ++row)
        for (int pair = 0; pair < w / 2; ++pair) {
            uint8_t* b = &frame[(static_cast<size_t>(row) * (w / 2) + pair) * 4];
            const uint8_t y = row % 2 == 1 ? 235 : 16;
            b[0] = 128, b[1] = y, b[2] = 128, b[3] = y;
        }
    yuv_hw_converter converter;
    vesk::gl::texture_rectangle target;
    converter.upload_and_convert(target, frame.data(), w, h, 3, 2, 0, false);
    ASSERT_EQ(target.height(), h / 2);
    for (int row = 0; row < h / 2; ++row)
        EXPECT_TRUE(near(pixel(target, 2, row), expected(235, 128, 128, false))) << "field 2, row " << row;
    converter.upload_and_convert(target, frame.data(), w, h, 3, 3, 0, false);
    for (int row = 0; row < h / 2; ++row)
        EXPECT_TRUE(near(pixel(target, 2, row), expected(16, 128, 128, false))) << "field 3, row " << row;
    // Weave: two fields stored one above the other (here a dark one, then a bright one) alternate by row.
    const auto fields = packed_422(3, w, h, 16, 235, 128, 128);
    converter.upload_and_convert(target, fields.data(), w, h, 3, 4, 0, false);
    ASSERT_EQ(target.height(), h);
    for (int row = 0; row < h; ++row)
        EXPECT_TRUE(near(pixel(target, 2, row), expected(row % 2 == 1 ? 235 : 16, 128, 128, false)))
            << "weave row " << row;
}

TEST_F(yuv_hw_converter_test, planar_layouts_place_luma_chroma_and_alpha_by_block)
{
    const int w = 8, h = 8;
    yuv_hw_converter converter;
    vesk::gl::texture_rectangle target;
    // YV12: luma 200 on top, 64 below; V plane then U plane, the chroma of the left half differs.
    std::vector<uint8_t> yv12(static_cast<size_t>(w) * h * 3 / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            yv12[static_cast<size_t>(y) * w + x] = y < h / 2 ? 200 : 64;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            yv12[w * h + y * (w / 2) + x] = x < w / 4 ? 180 : 128;                    // V
            yv12[w * h + (w / 2) * (h / 2) + y * (w / 2) + x] = x < w / 4 ? 90 : 128; // U
        }
    converter.upload_and_convert(target, yv12.data(), w, h, 2, 0, 0, false);
    EXPECT_TRUE(near(pixel(target, 1, 1), expected(200, 90, 180, false)));
    EXPECT_TRUE(near(pixel(target, 6, 6), expected(64, 128, 128, false)));

    // The same YV12 frame through a pixel-buffer ring, as the clip reader leaves it there.
    vesk::gl::texture_pbo ring;
    converter.upload_to_pbo(ring, w, h, 2, false);
    void* buffer = ring.get_write_buffer();
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, yv12.data(), yv12.size());
    ring.release_write_buffer();
    vesk::gl::texture_rectangle from_ring;
    converter.upload_and_convert_pbo(from_ring, ring, w, h, 2, 0, 0, false);
    ASSERT_EQ(from_ring.width(), w);
    EXPECT_TRUE(near(pixel(from_ring, 1, 1), expected(200, 90, 180, false)));
    EXPECT_TRUE(near(pixel(from_ring, 6, 6), expected(64, 128, 128, false)));
    EXPECT_TRUE(near(pixel(from_ring, 6, 1), expected(200, 128, 128, false)));

    // P016: 16-bit values, interleaved U, V.
    std::vector<uint16_t> p016(static_cast<size_t>(w) * h * 3 / 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p016[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>((y < h / 2 ? 200 : 64) * 257);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; x += 2) {
            p016[w * h + y * w + x] = static_cast<uint16_t>(90 * 257);
            p016[w * h + y * w + x + 1] = static_cast<uint16_t>(180 * 257);
        }
    converter.upload_and_convert(target, p016.data(), w, h, 33, 0, 0, false);
    EXPECT_TRUE(near(pixel(target, 1, 1), expected(200, 90, 180, false)));
    EXPECT_TRUE(near(pixel(target, 5, 6), expected(64, 90, 180, false)));

    // UYVA: UYVY, then a full-size alpha plane whose upper half is opaque.
    std::vector<uint8_t> uyva = packed_422(3, w, h, 200, 200, 128, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            uyva.push_back(y < h / 2 ? 255 : 0);
    converter.upload_and_convert(target, uyva.data(), w, h, 17, 0, 0, false);
    EXPECT_EQ(pixel(target, 2, 1).a, 255);
    EXPECT_EQ(pixel(target, 2, 6).a, 0);
}

TEST_F(yuv_hw_converter_test, rgb_layouts_keep_memory_channel_order)
{
    yuv_hw_converter converter;
    vesk::gl::texture_rectangle target;
    struct order_case {
        int format;
        std::vector<uint8_t> bytes; // one pixel
    };
    const order_case cases[] = {
        {8, {30, 20, 10, 255}},  // BGRA
        {12, {10, 20, 30, 255}}, // RGBA
        {13, {255, 10, 20, 30}}, // ARGB
    };
    for (const order_case& c : cases) {
        std::vector<uint8_t> frame;
        for (int i = 0; i < 4; ++i)
            frame.insert(frame.end(), c.bytes.begin(), c.bytes.end());
        converter.upload_and_convert(target, frame.data(), 2, 2, c.format, 0, 0, false);
        EXPECT_EQ(pixel(target, 0, 0), (vesk::test::rgba8{10, 20, 30, 255})) << "format " << c.format;
    }
    // RGB, three bytes a pixel.
    const std::vector<uint8_t> rgb = {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};
    converter.upload_and_convert(target, rgb.data(), 2, 2, 9, 0, 0, false);
    EXPECT_EQ(pixel(target, 1, 1), (vesk::test::rgba8{10, 20, 30, 255}));
}

TEST_F(yuv_hw_converter_test, the_half_float_timeline_setting_makes_drawn_targets_half_float)
{
    const bool before = vesk::config_singleton::get_menu_setting(yuv_hw_converter::fp16_timeline_setting);
    vesk::config_singleton::set_menu_setting(yuv_hw_converter::fp16_timeline_setting, true);
    yuv_hw_converter converter;
    vesk::gl::texture_rectangle target;
    const auto uyvy = packed_422(3, 4, 2, 128, 128, 128, 128);
    converter.upload_and_convert(target, uyvy.data(), 4, 2, 3, 0, 0, false);
    EXPECT_EQ(target.get_internal_format(), GL_RGB16F);
    std::vector<uint8_t> uyva = uyvy;
    uyva.resize(uyvy.size() + 8, 255);
    converter.upload_and_convert(target, uyva.data(), 4, 2, 17, 0, 0, false);
    EXPECT_EQ(target.get_internal_format(), GL_RGBA16F);
    // Layouts GL takes as they are keep their own format.
    const std::vector<uint8_t> bgra(32, 9);
    converter.upload_and_convert(target, bgra.data(), 4, 2, 8, 0, 0, false);
    EXPECT_EQ(target.get_internal_format(), GL_RGBA);
    vesk::config_singleton::set_menu_setting(yuv_hw_converter::fp16_timeline_setting, before);
}

TEST_F(yuv_hw_converter_test, an_unknown_layout_leaves_the_target_and_gl_states_as_they_were)
{
    yuv_hw_converter converter;
    vesk::gl::texture_rectangle target;
    const std::vector<uint8_t> bgra(16, 77);
    converter.upload_and_convert(target, bgra.data(), 2, 2, 8, 0, 0, false);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    converter.upload_and_convert(target, bgra.data(), 2, 2, 99, 0, 0, false);
    converter.upload_and_convert(target, bgra.data(), 0, 2, 3, 0, 0, false);
    EXPECT_EQ(pixel(target, 0, 0), (vesk::test::rgba8{77, 77, 77, 77}));
    // A program pass keeps blending on and depth test off.
    const auto frame = packed_422(3, 4, 2, 128, 128, 128, 128);
    converter.upload_and_convert(target, frame.data(), 4, 2, 3, 0, 0, false);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_BLEND);
    EXPECT_EQ(vesk::test::take_gl_errors(), "");
}

} // namespace
