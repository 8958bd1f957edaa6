#include "vesk/picture/jpeg_io.h"

#include "tests/vesk/picture/picture_fixtures.h"

#include <gtest/gtest.h>

namespace vesk::picture {
namespace {

using namespace fixtures;

class jpeg_io : public ::testing::Test {
protected:
    void SetUp() override { VESK_NEED_IMAGEMAGICK(); }

    // A picture that a failed load must leave alone.
    static picture_rgb sentinel()
    {
        picture_rgb p(3, 2);
        p.data()[4] = 77;
        return p;
    }
    static bool is_sentinel(const picture_rgb& p) { return p.width() == 3 && p.height() == 2 && p.data()[4] == 77; }

    test::temp_dir dir;
};

TEST_F(jpeg_io, colour_grey_and_cmyk_files_match_imagemagicks_decoding)
{
    struct file_case {
        const char* name;
        const char* options;
        int tolerance; // ImageMagick decodes with the same library; CMYK goes through its own arithmetic
    };
    const file_case cases[] = {
        {"colour.jpg", "-quality 92", 0},
        {"progressive.jpg", "-quality 85 -interlace JPEG", 0},
        {"subsampled.jpg", "-quality 80 -sampling-factor 2x2", 0},
        {"grey.jpg", "-colorspace Gray -type Grayscale", 0},
        {"cmyk.jpg", "-colorspace CMYK -quality 95", 1},
    };
    const image source = reference_image(45, 31);
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(make_with_imagemagick(source, dir.path(), path, c.options)) << c.name;
        const image expected = decode_with_imagemagick(path, dir.path(), false, "-colorspace sRGB");
        ASSERT_EQ(expected.width, 45) << c.name;
        picture_rgb loaded;
        ASSERT_TRUE(load_jpeg(path, loaded)) << c.name << ": " << last_error();
        // The image's bottom row comes first in memory.
        EXPECT_LE(max_difference(loaded, expected, true), c.tolerance) << c.name;
    }
    // The files really are what their names say.
    EXPECT_EQ(test::command_output(identify_tool + " -format %[colorspace] " + dir.file("cmyk.jpg")), "CMYK");
    EXPECT_EQ(test::command_output(identify_tool + " -format %[colorspace] " + dir.file("grey.jpg")), "Gray");

    // Grey gives three equal channels.
    picture_rgb grey;
    ASSERT_TRUE(load_jpeg(dir.file("grey.jpg"), grey));
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            ASSERT_TRUE(grey.get_red(x, y) == grey.get_green(x, y) && grey.get_green(x, y) == grey.get_blue(x, y));
}

TEST_F(jpeg_io, a_smooth_picture_survives_jpeg_almost_unchanged)
{
    const image source = smooth_image();
    const std::string path = dir.file("smooth.jpg");
    ASSERT_TRUE(make_with_imagemagick(source, dir.path(), path, "-quality 100 -sampling-factor 1x1"));
    picture_rgb loaded;
    ASSERT_TRUE(load_jpeg(path, loaded));
    EXPECT_LE(max_difference(loaded, source, true), 3);
}

TEST_F(jpeg_io, bad_files_fail_with_a_logged_reason_and_leave_the_picture)
{
    const std::string good = dir.file("good.jpg");
    ASSERT_TRUE(make_with_imagemagick(reference_image(64, 64), dir.path(), good, "-quality 90"));
    const std::string bytes = test::read_file(good);
    // The frame header (SOF0) holds the height and width after the marker, length and precision.
    const size_t sof = bytes.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    std::string huge = bytes;
    huge[sof + 5] = huge[sof + 7] = static_cast<char>(0xfd);
    huge[sof + 6] = huge[sof + 8] = static_cast<char>(0xe8);
    const size_t scan = bytes.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);

    // A marker in the middle of the compressed data: libjpeg would fill the rest with grey.
    std::string cut_scan = bytes;
    cut_scan.replace(scan + (bytes.size() - scan) / 3, 2, "\xff\xd9");

    struct bad_case {
        const char* name;
        std::string content;
        const char* reason;
    };
    const bad_case cases[] = {
        {"empty.jpg", "", "JPG error in file"},
        {"text.jpg", "plain text, not a picture", "Not a JPEG file"},
        {"header_only.jpg", bytes.substr(0, scan), "JPG error in file"},
        {"truncated.jpg", bytes.substr(0, scan + (bytes.size() - scan) / 2), "Premature end of JPEG file"},
        {"marker_in_scan.jpg", cut_scan, "Corrupt JPEG data"},
        {"huge.jpg", huge, "than the largest supported"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        test::write_file(path, c.content);
        const int64_t since = last_log_id();
        picture_rgb kept = sentinel();
        EXPECT_FALSE(load_jpeg(path, kept)) << c.name;
        EXPECT_TRUE(is_sentinel(kept)) << c.name;
        EXPECT_TRUE(error_logged_since(since, c.reason)) << c.name << ": " << last_error();
        EXPECT_TRUE(error_logged_since(since, path)) << c.name;
    }
    picture_rgb kept = sentinel();
    EXPECT_FALSE(load_jpeg(dir.file("no_such.jpg"), kept));
    EXPECT_TRUE(is_sentinel(kept));
}

// A progressive file that repeats its first scan hundreds of times would keep the decoder busy for
// minutes at a large size; it is refused after 500 scans.
TEST_F(jpeg_io, endless_progressive_scans_are_cut_off)
{
    const std::string good = dir.file("progressive.jpg");
    ASSERT_TRUE(make_with_imagemagick(reference_image(64, 64), dir.path(), good, "-interlace JPEG"));
    const std::string bytes = test::read_file(good);
    const size_t sos = bytes.find("\xff\xda");
    ASSERT_NE(sos, std::string::npos);
    size_t end = sos + 2;
    while (end + 1 < bytes.size() &&
           !(static_cast<uint8_t>(bytes[end]) == 0xff && bytes[end + 1] != 0 &&
             (static_cast<uint8_t>(bytes[end + 1]) < 0xd0 || static_cast<uint8_t>(bytes[end + 1]) > 0xd7)))
        ++end;
    std::string many = bytes.substr(0, end);
    for (int i = 0; i < 600; ++i)
        many += bytes.substr(sos, end - sos);
    many += bytes.substr(end);
    const std::string path = dir.file("many_scans.jpg");
    test::write_file(path, many);

    const int64_t since = last_log_id();
    picture_rgb kept = sentinel();
    EXPECT_FALSE(load_jpeg(path, kept));
    EXPECT_TRUE(is_sentinel(kept));
    EXPECT_TRUE(error_logged_since(since, "more than 500 progressive scans")) << last_error();
}

} // namespace
} // namespace vesk::picture
