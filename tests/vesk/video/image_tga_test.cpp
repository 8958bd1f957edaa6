#include "vesk/video/tga_file.h"

#include "tests/support/test_support.h"
#include "tests/vesk/picture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

using picture::fixtures::error_logged_since;
using picture::fixtures::last_log_id;

// ffmpeg's own decode of an image as RGBA, top row first: the independent reader the TGAs are checked
// against (it honours the origin bit).
std::string ffmpeg_rgba(const std::string& path)
{
    return test::command_output("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgba -");
}

// Largest channel difference between our picture (bottom row first) and ffmpeg's decode; colour_mask
// keeps the bits a 16-bit pixel has; alpha only when compare_alpha.
int max_difference(const picture::picture_rgba& ours, const std::string& reference, uint8_t colour_mask,
                   bool compare_alpha)
{
    const int32_t w = ours.width(), h = ours.height();
    if (reference.size() != static_cast<size_t>(w) * h * 4)
        return 1000;
    int worst = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < (compare_alpha ? 4 : 3); ++c) {
                const int got = ours.data()[((h - 1 - y) * w + x) * 4 + c];
                const int want = static_cast<uint8_t>(reference[(y * w + x) * 4 + c]) & (c < 3 ? colour_mask : 0xFF);
                worst = std::max(worst, std::abs(got - want));
            }
    return worst;
}

std::string tga_header(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor)
{
    std::string h(18, '\0');
    h[2] = static_cast<char>(type);
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = static_cast<char>(bits);
    h[17] = static_cast<char>(descriptor);
    return h;
}

class image_tga : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_NEED_IMAGEMAGICK();
        VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    }
    test::temp_dir dir;
};

// ImageMagick stores rows bottom-up; ffmpeg stores them top-down (descriptor bit 5) and packs runs.
// Every kind must come out upright and equal to ffmpeg's decode of the same file.
TEST_F(image_tga, files_of_both_tools_read_upright_with_the_pixels_ffmpeg_reads)
{
    struct fixture {
        const char* name;
        std::string command;
        int bytes_per_pixel;
        bool top_down;
    };
    const std::string source = "ffmpeg -v error -y -f lavfi -i testsrc2=s=38x22 -frames:v 1 ";
    const std::string png = dir.file("source.png");
    ASSERT_EQ(test::run_command(source + "'" + png + "'"), 0);
    const std::vector<fixture> fixtures = {
        {"imagemagick_plain_32.tga", "convert '" + png + "' -alpha on -channel A -fx 'i/w' ", 4, false},
        {"imagemagick_rle_32.tga", "convert '" + png + "' -alpha on -channel A -fx 'j/h' -compress RLE ", 4, false},
        {"imagemagick_plain_24.tga", "convert '" + png + "' -alpha off -type TrueColor ", 3, false},
        {"imagemagick_rle_24.tga", "convert '" + png + "' -alpha off -type TrueColor -compress RLE ", 3, false},
        {"ffmpeg_rle_32.tga", source + "-pix_fmt bgra ", 4, true},
        {"ffmpeg_plain_24.tga", source + "-pix_fmt bgr24 -rle 0 ", 3, true},
        {"ffmpeg_rle_16.tga", source + "-pix_fmt rgb555le ", 2, true},
    };
    for (const fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file(f.name);
        ASSERT_EQ(test::run_command(f.command + "'" + path + "'"), 0);
        const std::string file = test::read_file(path);
        ASSERT_GE(file.size(), 18u);
        EXPECT_EQ((static_cast<uint8_t>(file[17]) & 0x20) != 0, f.top_down) << "the fixture's row order changed";

        tga_header_info info;
        ASSERT_TRUE(read_tga_header(path, info));
        EXPECT_EQ(info.width, 38);
        EXPECT_EQ(info.height, 22);
        EXPECT_EQ(info.bytes_per_pixel, f.bytes_per_pixel);

        picture::picture_rgba ours;
        ASSERT_TRUE(load_tga(path, ours));
        ASSERT_EQ(ours.width(), 38);
        ASSERT_EQ(ours.height(), 22);
        const std::string reference = ffmpeg_rgba(path);
        EXPECT_EQ(max_difference(ours, reference, f.bytes_per_pixel == 2 ? 0xF8 : 0xFF, f.bytes_per_pixel == 4), 0);
    }
}

TEST_F(image_tga, pixel_conversions_and_run_packets)
{
    // 16-bit: 0xFFFF and 0x7FFF; then a 24-bit run packet 0x83 (one value four times) and a raw packet.
    const std::string path16 = dir.file("two.tga");
    test::write_file(path16, tga_header(2, 2, 1, 16, 0) + std::string("\xFF\xFF\xFF\x7F", 4));
    picture::picture_rgba p;
    ASSERT_TRUE(load_tga(path16, p));
    EXPECT_EQ(std::vector<uint8_t>(p.data(), p.data() + 8),
              (std::vector<uint8_t>{248, 248, 248, 128, 248, 248, 248, 0}));

    const std::string rle = dir.file("rle.tga");
    test::write_file(rle, tga_header(10, 5, 1, 24, 0) + std::string("\x83\x01\x02\x03\x00\x04\x05\x06", 8));
    ASSERT_TRUE(load_tga(rle, p));
    const std::vector<uint8_t> want = {3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 6, 5, 4, 255};
    EXPECT_EQ(std::vector<uint8_t>(p.data(), p.data() + 20), want);
}

TEST_F(image_tga, refused_and_damaged_files_log_what_failed)
{
    struct bad_case {
        const char* name;
        std::string bytes;
        const char* message;
        bool picture_untouched;
    };
    const std::string pixel(4, '\x10');
    const std::vector<bad_case> cases = {
        {"colour_mapped", tga_header(1, 4, 4, 24, 0) + std::string(64, '\0'),
         "TGA Error : supports only uncompressed and RLE (type 2 and 10) : 1", true},
        {"eight_bit", tga_header(2, 4, 4, 8, 0) + std::string(64, '\0'),
         "TGA Error : supports only 16, 24 and 32 bit : 8", true},
        {"truncated_plain", tga_header(2, 4, 4, 32, 0) + pixel + pixel + pixel + pixel + pixel,
         "TGA Error (uncompressed) : Unexpected end of file at pixel : 5", false},
        {"truncated_rle", tga_header(10, 4, 4, 32, 0) + "\x81" + pixel,
         "TGA Error (compressed) : Unexpected end of file at pixel : 2", false},
        // A header asking for 16384 x 16384 pixels with 100 bytes behind it: refused before a gibibyte
        // is allocated for it.
        {"hostile_size", tga_header(10, 16384, 16384, 32, 0) + std::string(100, '\x7F'), "cannot fit in the 100 bytes",
         true},
        {"short_header", std::string(10, '\0'), "shorter than its 18-byte header", true},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".tga");
        test::write_file(path, c.bytes);
        picture::picture_rgba p;
        const int64_t since = last_log_id();
        EXPECT_FALSE(load_tga(path, p));
        EXPECT_TRUE(error_logged_since(since, c.message));
        EXPECT_EQ(p.empty(), c.picture_untouched);
    }
}

} // namespace
} // namespace vesk::video
