#include "vesk/picture/tiff_io.h"

#include "tests/vesk/picture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace vesk::picture {
namespace {

using namespace fixtures;

// A little-endian grey TIFF written field by field: header, one directory right after it, then the
// strip. Tags are given as tag -> (type, value); SHORT is 3, LONG is 4. StripOffsets (273) is filled in.
std::string tiff_bytes(std::map<uint16_t, std::pair<uint16_t, uint32_t>> tags, const std::string& strip)
{
    auto put16 = [](std::string& out, uint16_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>(v >> 8);
    };
    auto put32 = [&](std::string& out, uint32_t v) {
        put16(out, static_cast<uint16_t>(v & 0xffff));
        put16(out, static_cast<uint16_t>(v >> 16));
    };
    tags[273] = {4, 0};
    const uint32_t data_offset = static_cast<uint32_t>(8 + 2 + tags.size() * 12 + 4);
    tags[273] = {4, data_offset};
    std::string out = "II";
    put16(out, 42);
    put32(out, 8);
    put16(out, static_cast<uint16_t>(tags.size()));
    for (const auto& [tag, field] : tags) {
        put16(out, tag);
        put16(out, field.first);
        put32(out, 1);
        if (field.first == 3) {
            put16(out, static_cast<uint16_t>(field.second));
            put16(out, 0);
        } else {
            put32(out, field.second);
        }
    }
    put32(out, 0);
    return out + strip;
}

std::map<uint16_t, std::pair<uint16_t, uint32_t>> grey_tags(uint32_t width, uint32_t height, uint32_t strip_bytes,
                                                            uint16_t compression = 1)
{
    return {{256, {4, width}}, {257, {4, height}}, {258, {3, 8}},      {259, {3, compression}},
            {262, {3, 1}},     {277, {3, 1}},      {278, {4, height}}, {279, {4, strip_bytes}}};
}

class tiff_io : public ::testing::Test {
protected:
    static picture_rgba sentinel()
    {
        picture_rgba p(2, 2);
        p.data()[5] = 99;
        return p;
    }
    static bool is_sentinel(const picture_rgba& p) { return p.width() == 2 && p.data()[5] == 99; }

    test::temp_dir dir;
};

TEST_F(tiff_io, imagemagick_tiffs_read_back_with_the_same_pixels)
{
    VESK_NEED_IMAGEMAGICK();
    struct file_case {
        const char* name;
        const char* options;
        bool alpha;
        int tolerance; // libtiff cuts 16-bit palette entries to their high byte, ImageMagick rounds them
    };
    const file_case cases[] = {
        {"plain.tif", "-compress None", false, 0},
        {"lzw.tif", "-compress LZW", false, 0},
        {"zip.tif", "-compress Zip", false, 0},
        {"deep.tif", "-depth 16 -compress None", false, 0},
        {"tiled.tif", "-define tiff:tile-geometry=16x16 -compress LZW", false, 0},
        {"palette.tif", "-type Palette", false, 1},
        {"grey.tif", "-colorspace Gray -type Grayscale", false, 0},
        {"alpha.tif", "-compress LZW", true, 1},
    };
    for (const auto& c : cases) {
        const image source = reference_image(37, 23, c.alpha ? 4 : 3);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(make_with_imagemagick(source, dir.path(), path, c.options)) << c.name;
        image expected = decode_with_imagemagick(path, dir.path(), true);
        ASSERT_EQ(expected.width, 37) << c.name;
        // libtiff's RGBA interface hands colour premultiplied by alpha.
        for (size_t i = 0; c.alpha && i < expected.pixels.size(); i += 4)
            for (size_t k = 0; k < 3; ++k)
                expected.pixels[i + k] =
                    static_cast<uint8_t>((expected.pixels[i + k] * expected.pixels[i + 3] + 127) / 255);
        picture_rgba loaded;
        ASSERT_TRUE(load_tiff(path, loaded)) << c.name << ": " << last_error();
        EXPECT_LE(max_difference(loaded, expected, true, 4), c.tolerance) << c.name;
        if (!c.alpha && std::string(c.name) != "palette.tif" && std::string(c.name) != "grey.tif") {
            EXPECT_EQ(max_difference(loaded, source, true), 0) << c.name;
        }
    }
}

TEST_F(tiff_io, a_hand_written_grey_strip_gives_equal_channels_bottom_row_first)
{
    const std::string path = dir.file("grey.tif");
    test::write_file(path, tiff_bytes(grey_tags(3, 2, 6), std::string("\x01\x02\x03\x0a\x0b\x0c", 6)));
    picture_rgba loaded;
    ASSERT_TRUE(load_tiff(path, loaded)) << last_error();
    ASSERT_EQ(loaded.width(), 3);
    ASSERT_EQ(loaded.height(), 2);
    EXPECT_EQ(loaded.get_red(0, 0), 0x0a);
    EXPECT_EQ(loaded.get_blue(2, 0), 0x0c);
    EXPECT_EQ(loaded.get_green(1, 1), 0x02);
    EXPECT_EQ(loaded.get_alpha(1, 1), 255);
}

TEST_F(tiff_io, bad_files_fail_with_a_logged_reason_and_leave_the_picture)
{
    auto without = [](std::map<uint16_t, std::pair<uint16_t, uint32_t>> tags, uint16_t tag) {
        tags.erase(tag);
        return tags;
    };
    // PackBits (32773): a header byte n < 128 is followed by n + 1 literal bytes.
    std::string packed;
    for (int row = 0; row < 64; ++row) {
        packed += static_cast<char>(63);
        packed += std::string(64, static_cast<char>(row));
    }
    struct bad_case {
        const char* name;
        std::string content;
        const char* reason;
    };
    const bad_case cases[] = {
        {"empty.tif", "", "TIFF error in file"},
        {"text.tif", "no tiff here, only text", "TIFF error in file"},
        {"no_width.tif", tiff_bytes(without(grey_tags(3, 2, 6), 256), std::string(6, '\x05')), "TIFF error in file"},
        {"zero_width.tif", tiff_bytes(grey_tags(0, 2, 6), std::string(6, '\x05')), "TIFF error in file"},
        {"truncated_plain.tif", tiff_bytes(grey_tags(64, 64, 4096), std::string(1000, '\x05')),
         "bytes of uncompressed pixels"},
        {"claims_huge.tif", tiff_bytes(grey_tags(60000, 4000, 240000000), std::string(100, '\x05')),
         "bytes of uncompressed pixels"},
        {"over_limit.tif", tiff_bytes(grey_tags(65535, 65535, 100, 32773), std::string(100, '\x05')),
         "than the largest supported"},
        {"truncated_packbits.tif",
         tiff_bytes(grey_tags(64, 64, static_cast<uint32_t>(packed.size()), 32773),
                    packed.substr(0, packed.size() / 2)),
         "cannot read its pixels"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        test::write_file(path, c.content);
        const int64_t since = last_log_id();
        picture_rgba kept = sentinel();
        EXPECT_FALSE(load_tiff(path, kept)) << c.name;
        EXPECT_TRUE(is_sentinel(kept)) << c.name;
        EXPECT_TRUE(error_logged_since(since, c.reason)) << c.name << ": " << last_error();
        EXPECT_TRUE(error_logged_since(since, path)) << c.name;
    }

    // The same PackBits strip, whole, reads.
    const std::string whole = dir.file("packbits.tif");
    test::write_file(whole, tiff_bytes(grey_tags(64, 64, static_cast<uint32_t>(packed.size()), 32773), packed));
    picture_rgba loaded;
    ASSERT_TRUE(load_tiff(whole, loaded)) << last_error();
    EXPECT_EQ(loaded.get_red(5, 0), 63); // bottom row first
    EXPECT_EQ(loaded.get_red(5, 63), 0);

    picture_rgba kept = sentinel();
    EXPECT_FALSE(load_tiff(dir.file("no_such.tif"), kept));
    EXPECT_TRUE(is_sentinel(kept));
}

} // namespace
} // namespace vesk::picture
