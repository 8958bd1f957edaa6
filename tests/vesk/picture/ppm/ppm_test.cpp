#include "vesk/picture/ppm/ppm.h"

#include "tests/vesk/picture/picture_fixtures.h"

#include <gtest/gtest.h>

namespace vesk::picture {
namespace {

using namespace fixtures;

class ppm_io : public ::testing::Test {
protected:
    static picture_rgb sentinel()
    {
        picture_rgb p(2, 2);
        p.data()[7] = 55;
        return p;
    }
    static bool is_sentinel(const picture_rgb& p) { return p.width() == 2 && p.height() == 2 && p.data()[7] == 55; }

    test::temp_dir dir;
};

TEST_F(ppm_io, headers_with_comments_grey_and_deep_samples_load_in_file_order)
{
    const std::string pixels("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
    struct file_case {
        const char* name;
        std::string content;
        std::vector<uint8_t> first_row_then_second; // the loaded picture's data
    };
    const std::vector<uint8_t> plain(pixels.begin(), pixels.end());
    const file_case cases[] = {
        {"plain", "P6\n2 2\n255\n" + pixels, plain},
        {"one_comment", "P6\n# made by hand\n2 2\n255\n" + pixels, plain},
        {"comments_everywhere", "P6 #a\n#b\n 2 # width\n2\t#height\n255\n" + pixels, plain},
        {"crlf", "P6\r\n2 2\r\n255\n" + pixels, plain},
        // A grey PGM gives equal channels.
        {"grey",
         std::string("P5\n2 2\n255\n\x10\x20\x30\xff", 15),
         {0x10, 0x10, 0x10, 0x20, 0x20, 0x20, 0x30, 0x30, 0x30, 255, 255, 255}},
        // Samples of two bytes (most significant first) are scaled to 8 bits.
        {"sixteen_bit",
         std::string("P6\n2 1\n65535\n\xff\xff\x00\x00\x80\x00\x12\x34\x00\xff\xff\x00", 26),
         {255, 0, 128, 18, 1, 254}},
        // A small maximum value is scaled too.
        {"max_15", std::string("P5\n3 1\n15\n\x00\x0f\x07", 13), {0, 0, 0, 255, 255, 255, 119, 119, 119}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".ppm");
        test::write_file(path, c.content);
        picture_rgb loaded;
        ASSERT_TRUE(ppm::load(path, loaded)) << c.name << ": " << last_error();
        ASSERT_EQ(loaded.size(), c.first_row_then_second.size()) << c.name;
        EXPECT_TRUE(std::equal(loaded.data(), loaded.data() + loaded.size(), c.first_row_then_second.begin()))
            << c.name;
    }
}

TEST_F(ppm_io, imagemagick_files_match_and_our_files_are_what_imagemagick_reads)
{
    VESK_NEED_IMAGEMAGICK();
    const image source = reference_image();
    const std::string reference = dir.file("reference.png");
    ASSERT_TRUE(make_with_imagemagick(source, dir.path(), reference));

    // ImageMagick's 8-bit, 16-bit and grey netpbm files.
    for (const char* options : {"", "-depth 16", "-colorspace Gray -type Grayscale"}) {
        const std::string path = dir.file("magick.pnm");
        ASSERT_EQ(test::run_command(convert_tool + " " + reference + " " + options + " " + path), 0);
        const image expected = decode_with_imagemagick(path, dir.path());
        picture_rgb loaded;
        ASSERT_TRUE(ppm::load(path, loaded)) << options << ": " << last_error();
        EXPECT_EQ(max_difference(loaded, expected, false), 0) << options;
    }

    const picture_rgb picture(source.width, source.height, source.pixels.data());
    const std::string ours = dir.file("ours.ppm");
    ASSERT_TRUE(ppm::save(ours, picture));
    EXPECT_EQ(test::read_file(ours).substr(0, 13), "P6\n37 23\n255\n");
    EXPECT_EQ(test::command_output(compare_tool + " -metric AE " + reference + " " + ours + " null: 2>&1"), "0");
    picture_rgb back;
    ASSERT_TRUE(ppm::load(ours, back));
    EXPECT_EQ(max_difference(back, source, false), 0);
}

TEST_F(ppm_io, bad_files_fail_with_a_logged_reason_and_leave_the_picture)
{
    struct bad_case {
        const char* name;
        std::string content;
        const char* reason;
    };
    const bad_case cases[] = {
        {"empty", "", "Bad PPM Magic Number"},
        {"magic", "P3\n1 1\n255\n1 2 3\n", "Bad PPM Magic Number: P3"},
        {"zero_width", "P6\n0 2\n255\n", "width > 0 && height > 0"},
        {"header_only", "P6\n2 2\n", "the header ends early"},
        {"no_separator", "P6\n2 2\n255", "the header ends early"},
        {"letters", "P6\nwide 2\n255\n", "something other than a number"},
        {"max_zero", "P6\n1 1\n0\nabc", "outside 1 to 65535"},
        {"max_huge", "P6\n1 1\n70000\nabcdef", "outside 1 to 65535"},
        {"truncated", "P6\n4 4\n255\n" + std::string(40, 'x'), "bytes of pixels where 4x4 needs 48"},
        {"truncated_16_bit", "P6\n2 2\n65535\n" + std::string(12, 'x'), "needs 24"},
        {"huge", "P6\n60000 60000\n255\n" + std::string(30, 'x'), "than the largest supported"},
        {"overflowing", "P6\n99999999999999999999 1\n255\n", "than the largest supported"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".ppm");
        test::write_file(path, c.content);
        const int64_t since = last_log_id();
        picture_rgb kept = sentinel();
        EXPECT_FALSE(ppm::load(path, kept)) << c.name;
        EXPECT_TRUE(is_sentinel(kept)) << c.name;
        EXPECT_TRUE(error_logged_since(since, c.reason)) << c.name << ": " << last_error();
    }
    const int64_t since = last_log_id();
    picture_rgb kept = sentinel();
    EXPECT_FALSE(ppm::load(dir.file("no_such.ppm"), kept));
    EXPECT_TRUE(error_logged_since(since, "unable to find file"));
    EXPECT_TRUE(is_sentinel(kept));

    EXPECT_FALSE(ppm::save(dir.file("missing/folder/x.ppm"), sentinel()));
    EXPECT_TRUE(error_logged_since(since, "unable to open save file"));
    EXPECT_FALSE(ppm::save(dir.file("empty.ppm"), picture_rgb()));
}

} // namespace
} // namespace vesk::picture
