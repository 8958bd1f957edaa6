#include "vesk/picture/png_io.h"

#include "tests/vesk/picture/picture_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vesk::picture {
namespace {

using namespace fixtures;

// One PNG chunk: length, type, data, CRC.
std::string png_chunk(const std::string& type, const std::string& data)
{
    std::string out;
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((length >> shift) & 0xff);
    const std::string body = type + data;
    out += body;
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((crc >> shift) & 0xff);
    return out;
}

// A PNG whose header claims width x height 8-bit RGB but whose image data is the given raw rows.
std::string png_claiming(uint32_t width, uint32_t height, const std::string& raw_rows)
{
    std::string ihdr;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += static_cast<char>((v >> shift) & 0xff);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string packed(compressBound(static_cast<uLong>(raw_rows.size())), '\0');
    uLongf packed_size = static_cast<uLongf>(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw_rows.data()),
             static_cast<uLong>(raw_rows.size()));
    packed.resize(packed_size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", packed) +
           png_chunk("IEND", "");
}

class png_io : public ::testing::Test {
protected:
    void SetUp() override { VESK_NEED_IMAGEMAGICK(); }
    test::temp_dir dir;
};

TEST_F(png_io, imagemagick_png_reads_back_the_same_pixels_in_both_row_orders)
{
    const image source = reference_image();
    const std::string path = dir.file("rgb.png");
    ASSERT_TRUE(make_with_imagemagick(source, dir.path(), path));

    picture_rgb top_first;
    ASSERT_TRUE(load_png(path, top_first, false));
    EXPECT_EQ(max_difference(top_first, source, false), 0);
    picture_rgb bottom_first;
    ASSERT_TRUE(load_png(path, bottom_first, true));
    EXPECT_EQ(max_difference(bottom_first, source, true), 0);

    picture_rgba rgba;
    ASSERT_TRUE(load_png(path, rgba, true));
    EXPECT_EQ(max_difference(rgba, source, true), 0);
    EXPECT_EQ(rgba.get_alpha(3, 4), 255);

    png_header header;
    ASSERT_TRUE(read_png_info(path, header));
    EXPECT_EQ(header.width, 37u);
    EXPECT_EQ(header.height, 23u);
    EXPECT_EQ(header.channels, 3);
}

TEST_F(png_io, alpha_is_kept_for_rgba_and_dropped_for_rgb)
{
    const image source = reference_image(37, 23, 4);
    const std::string path = dir.file("rgba.png");
    ASSERT_TRUE(make_with_imagemagick(source, dir.path(), "PNG32:" + path));

    image expected = source; // a fully transparent pixel carries no colour
    for (size_t i = 0; i < expected.pixels.size(); i += 4)
        if (expected.pixels[i + 3] == 0)
            expected.pixels[i] = expected.pixels[i + 1] = expected.pixels[i + 2] = 0;
    picture_rgba rgba;
    ASSERT_TRUE(load_png(path, rgba, false));
    EXPECT_EQ(max_difference(rgba, expected, false, 4), 0);

    image opaque{source.width, source.height, 3, {}};
    for (size_t i = 0; i < source.pixels.size(); i += 4)
        opaque.pixels.insert(opaque.pixels.end(), source.pixels.begin() + i, source.pixels.begin() + i + 3);
    picture_rgb rgb;
    ASSERT_TRUE(load_png(path, rgb, false));
    EXPECT_EQ(max_difference(rgb, opaque, false), 0);
}

TEST_F(png_io, sixteen_bit_palette_and_grey_files_load_as_imagemagick_decodes_them)
{
    const image source = reference_image();
    struct file_case {
        const char* name;
        const char* prefix;
        const char* options;
    };
    const file_case cases[] = {
        {"deep.png", "PNG48:", ""},
        {"palette.png", "PNG8:", "-colors 16"},
        {"grey.png", "", "-colorspace Gray -type Grayscale"},
        {"grey4.png", "", "-colorspace Gray -type Grayscale -depth 4"},
        {"interlaced.png", "", "-interlace PNG"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(make_with_imagemagick(source, dir.path(), std::string(c.prefix) + path, c.options)) << c.name;
        const image expected = decode_with_imagemagick(path, dir.path());
        ASSERT_EQ(expected.width, 37) << c.name;
        picture_rgb loaded;
        ASSERT_TRUE(load_png(path, loaded, false)) << c.name;
        // 16-bit samples are cut to their high byte where ImageMagick rounds.
        EXPECT_LE(max_difference(loaded, expected, false), std::string(c.name) == "deep.png" ? 1 : 0) << c.name;
        for (int y = 0; std::string(c.name).rfind("grey", 0) == 0 && y < loaded.height(); ++y)
            for (int x = 0; x < loaded.width(); ++x)
                ASSERT_TRUE(loaded.get_red(x, y) == loaded.get_green(x, y) &&
                            loaded.get_red(x, y) == loaded.get_blue(x, y));
    }
}

TEST_F(png_io, palette_with_transparency_gives_alpha_and_black_where_transparent)
{
    image source{4, 2, 4, {}};
    source.pixels = {255, 0, 0, 255, 0, 255, 0,   0,   0, 0,   255, 255, 255, 255, 0, 0,
                     255, 0, 0, 255, 0, 0,   255, 255, 0, 255, 0,   0,   255, 0,   0, 255};
    const std::string path = dir.file("trns.png");
    ASSERT_TRUE(make_with_imagemagick(source, dir.path(), "PNG8:" + path));
    const std::string bytes = test::read_file(path);
    ASSERT_GT(bytes.size(), 26u);
    ASSERT_EQ(bytes[25], 3) << "ImageMagick did not write a palette";
    ASSERT_NE(bytes.find("tRNS"), std::string::npos);

    png_header header;
    ASSERT_TRUE(read_png_info(path, header));
    EXPECT_EQ(header.channels, 4);

    picture_rgba rgba;
    ASSERT_TRUE(load_png(path, rgba, false));
    image expected = source;
    for (size_t i = 0; i < expected.pixels.size(); i += 4)
        if (expected.pixels[i + 3] == 0)
            expected.pixels[i] = expected.pixels[i + 1] = expected.pixels[i + 2] = 0;
    EXPECT_EQ(max_difference(rgba, expected, false, 4), 0);

    picture_rgb rgb; // the RGB type always ends with three channels
    ASSERT_TRUE(load_png(path, rgb, false));
    EXPECT_EQ(rgb.get_blue(0, 1), 0);
    EXPECT_EQ(rgb.get_red(0, 0), 255);
}

TEST_F(png_io, saved_png_is_what_imagemagick_reads)
{
    const image source = reference_image();
    const std::string reference = dir.file("reference.ppm");
    test::write_file(reference, netpbm_bytes(source));

    // Memory holds the bottom row first; the writer puts the last row on top.
    picture_rgb picture(source.width, source.height, source.pixels.data());
    picture.flip_vertical();
    const std::string path = dir.file("ours.png");
    ASSERT_TRUE(save_png(path, picture));
    EXPECT_EQ(test::command_output(identify_tool + " -format '%m %w %h %[channels]' " + path), "PNG 37 23 srgb");
    EXPECT_EQ(test::command_output(compare_tool + " -metric AE " + reference + " " + path + " null: 2>&1"), "0");

    picture_rgb back;
    ASSERT_TRUE(load_png(path, back, true));
    EXPECT_EQ(max_difference(back, source, true), 0);
    ASSERT_TRUE(load_png(path, back, false)); // without flip it is upside down
    EXPECT_EQ(max_difference(back, source, false), 0);
    EXPECT_GT(max_difference(back, source, true), 0);

    const image with_alpha = reference_image(37, 23, 4);
    picture_rgba rgba(with_alpha.width, with_alpha.height, with_alpha.pixels.data());
    rgba.flip_vertical();
    const std::string rgba_path = dir.file("ours_rgba.png");
    ASSERT_TRUE(save_png(rgba_path, rgba));
    EXPECT_EQ(test::command_output(identify_tool + " -format '%[channels]' " + rgba_path), "srgba");
    const image decoded = decode_with_imagemagick(rgba_path, dir.path(), true);
    ASSERT_EQ(decoded.pixels.size(), with_alpha.pixels.size());
    for (size_t i = 3; i < decoded.pixels.size(); i += 4)
        ASSERT_EQ(decoded.pixels[i], with_alpha.pixels[i]);
}

TEST_F(png_io, saving_over_a_file_replaces_it_whole_or_not_at_all)
{
    const std::string path = dir.file("kept.png");
    picture_rgb first(8, 8);
    ASSERT_TRUE(save_png(path, first));
    const std::string before = test::read_file(path);

    const int64_t since = last_log_id();
    EXPECT_FALSE(save_png(path, picture_rgb())); // nothing to write: the old file stays
    EXPECT_TRUE(error_logged_since(since, "empty"));
    EXPECT_EQ(test::read_file(path), before);
    EXPECT_FALSE(save_png(dir.file("missing/folder/x.png"), first));
    EXPECT_TRUE(error_logged_since(since, "missing/folder/x.png"));

    // No temporary file is left beside the target.
    ASSERT_TRUE(save_png(path, picture_rgb(16, 4)));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(png_io, bad_files_fail_with_a_logged_reason)
{
    const image source = reference_image(64, 64);
    const std::string good = dir.file("good.png");
    ASSERT_TRUE(make_with_imagemagick(source, dir.path(), good));
    const std::string bytes = test::read_file(good);
    const size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const size_t idat_length =
        (static_cast<size_t>(static_cast<uint8_t>(bytes[idat - 2])) << 8) | static_cast<uint8_t>(bytes[idat - 1]);
    std::string bad_crc = bytes;
    bad_crc[idat + 4 + idat_length] = static_cast<char>(bad_crc[idat + 4 + idat_length] ^ 0x55);
    std::string bad_data = bytes;
    bad_data[idat + 20] = static_cast<char>(bad_data[idat + 20] ^ 0x55);
    std::string row(1 + 3 * 1000, '\0');

    struct bad_case {
        const char* name;
        std::string content;
        const char* reason; // a piece of the logged text
    };
    const bad_case cases[] = {
        {"empty.png", "", "not a valid PNG file"},
        {"text.png", "this is not a picture at all", "not a valid PNG file"},
        {"signature_only.png", bytes.substr(0, 8), "PNG error in file"},
        {"header_only.png", bytes.substr(0, 33), "PNG error in file"},
        {"truncated.png", bytes.substr(0, idat + 40), "PNG error in file"},
        {"bad_crc.png", bad_crc, "IDAT: CRC error"},
        {"bad_data.png", bad_data, "PNG error in file"},
        {"too_wide.png", png_claiming(100000, 1, row), "Image width exceeds user limit"},
        {"too_many_pixels.png", png_claiming(60000, 60000, row), "more pixels than the largest supported"},
        {"claims_more_than_file.png", png_claiming(16000, 16000, row), "bytes. The file is damaged"},
        {"missing_rows.png", png_claiming(1000, 50, row + row), "PNG error in file"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        test::write_file(path, c.content);
        const int64_t since = last_log_id();
        picture_rgba rgba;
        EXPECT_FALSE(load_png(path, rgba, true)) << c.name;
        EXPECT_TRUE(error_logged_since(since, c.reason)) << c.name << ": " << last_error();
        EXPECT_TRUE(error_logged_since(since, path)) << c.name;
        picture_rgb rgb;
        EXPECT_FALSE(load_png(path, rgb, false)) << c.name;
    }
    png_header header;
    EXPECT_FALSE(read_png_info(dir.file("empty.png"), header));
    EXPECT_FALSE(read_png_info(dir.file("no_such_file.png"), header));

    // A name of one or two characters fails at once, without a message.
    const int64_t since = last_log_id();
    picture_rgb rgb;
    EXPECT_FALSE(load_png("ab", rgb, true));
    EXPECT_FALSE(read_png_info("a", header));
    EXPECT_EQ(last_log_id(), since);
}

} // namespace
} // namespace vesk::picture
