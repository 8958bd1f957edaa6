#include "vesk/picture/exr_io.h"

#include "tests/vesk/picture/picture_fixtures.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vesk::picture {
namespace {

using namespace fixtures;

// The largest difference between a loaded channel and the expected value, over the whole picture.
template <class Expected>
float worst_error(const picture_rgba_half& loaded, int width, int height, Expected expected)
{
    float worst = 0.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                // Row 0 in memory is the image's bottom row.
                const float got = loaded.data()[(static_cast<size_t>(height - 1 - y) * width + x) * 4 + c];
                worst = std::max(worst, std::fabs(got - expected(x, y, c)));
            }
    return worst;
}

class exr_io : public ::testing::Test {
protected:
    static picture_rgba_half sentinel()
    {
        picture_rgba_half p(2, 1);
        p.data()[3] = Imath::half(0.25f);
        return p;
    }
    static bool is_sentinel(const picture_rgba_half& p) { return p.width() == 2 && float(p.data()[3]) == 0.25f; }

    test::temp_dir dir;
};

TEST_F(exr_io, imagemagick_exr_reads_back_as_half_values)
{
    VESK_NEED_IMAGEMAGICK_EXR();
    for (const char* compression : {"None", "Zip", "Piz", "RLE"}) {
        for (bool alpha : {false, true}) {
            const image source = reference_image(37, 23, alpha ? 4 : 3);
            const std::string path = dir.file(std::string(compression) + (alpha ? "_rgba.exr" : "_rgb.exr"));
            ASSERT_TRUE(make_with_imagemagick(source, dir.path(), path, std::string("-compress ") + compression));
            picture_rgba_half loaded;
            ASSERT_TRUE(load_exr(path, loaded)) << path << ": " << last_error();
            ASSERT_EQ(loaded.width(), 37);
            ASSERT_EQ(loaded.height(), 23);
            // ImageMagick stores sample / 255 as half; a missing alpha reads as 1.
            const float error = worst_error(loaded, 37, 23, [&](int x, int y, int c) {
                if (c == 3 && !alpha)
                    return 1.0f;
                return float(Imath::half(source.at(x, y, c) / 255.0f));
            });
            EXPECT_LE(error, 1e-3f) << path;
        }
    }
}

TEST_F(exr_io, float_channels_and_an_offset_data_window_are_read)
{
    const int width = 19;
    const int height = 7;
    std::vector<float> red(width * height), green(width * height), blue(width * height);
    for (int i = 0; i < width * height; ++i) {
        red[i] = static_cast<float>(i) * 0.125f;
        green[i] = -0.5f + static_cast<float>(i % 5);
        blue[i] = 1000.0f / static_cast<float>(i + 1);
    }
    const std::string path = dir.file("float.exr");
    {
        Imf::Header header(Imath::Box2i({-1000, -1000}, {1000, 1000}),
                           Imath::Box2i({10, -3}, {10 + width - 1, -3 + height - 1}));
        header.compression() = Imf::ZIP_COMPRESSION;
        for (const char* name : {"R", "G", "B"})
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        Imf::OutputFile file(path.c_str(), header);
        Imf::FrameBuffer frame;
        const auto base = [&](std::vector<float>& values) {
            return reinterpret_cast<char*>(values.data() - 10 + 3 * width);
        };
        frame.insert("R", Imf::Slice(Imf::FLOAT, base(red), sizeof(float), sizeof(float) * width));
        frame.insert("G", Imf::Slice(Imf::FLOAT, base(green), sizeof(float), sizeof(float) * width));
        frame.insert("B", Imf::Slice(Imf::FLOAT, base(blue), sizeof(float), sizeof(float) * width));
        file.setFrameBuffer(frame);
        file.writePixels(height);
    }
    picture_rgba_half loaded;
    ASSERT_TRUE(load_exr(path, loaded)) << last_error();
    ASSERT_EQ(loaded.width(), width);
    ASSERT_EQ(loaded.height(), height);
    const float error = worst_error(loaded, width, height, [&](int x, int y, int c) {
        const int i = y * width + x;
        const float values[] = {red[i], green[i], blue[i], 1.0f};
        return float(Imath::half(values[c]));
    });
    EXPECT_EQ(error, 0.0f);
}

TEST_F(exr_io, bad_files_fail_with_a_logged_reason_and_leave_the_picture)
{
    VESK_NEED_IMAGEMAGICK_EXR();
    const std::string good = dir.file("good.exr");
    ASSERT_TRUE(make_with_imagemagick(reference_image(64, 64), dir.path(), good, "-compress Zip"));
    const std::string bytes = test::read_file(good);

    // A header that asks for 60000 x 60000 pixels and holds none.
    const std::string huge = dir.file("huge.exr");
    {
        Imf::Header header(60000, 60000);
        header.compression() = Imf::ZIP_COMPRESSION;
        header.channels().insert("R", Imf::Channel(Imf::HALF));
        Imf::OutputFile file(huge.c_str(), header);
    }
    std::string corrupt = bytes;
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);

    struct bad_case {
        const char* name;
        std::string content;
        const char* reason;
    };
    const bad_case cases[] = {
        {"empty.exr", "", "EXR error in file"},
        {"text.exr", "not an image, just some text to read", "EXR error in file"},
        {"header_only.exr", bytes.substr(0, 200), "EXR error in file"},
        {"truncated.exr", bytes.substr(0, bytes.size() * 2 / 3), "EXR error in file"},
        {"corrupt.exr", corrupt, "EXR error in file"},
        {"huge.exr", test::read_file(huge), "than the largest supported"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        test::write_file(path, c.content);
        const int64_t since = last_log_id();
        picture_rgba_half kept = sentinel();
        EXPECT_FALSE(load_exr(path, kept)) << c.name;
        EXPECT_TRUE(is_sentinel(kept)) << c.name;
        EXPECT_TRUE(error_logged_since(since, c.reason)) << c.name << ": " << last_error();
        EXPECT_TRUE(error_logged_since(since, path)) << c.name;
    }
    picture_rgba_half kept = sentinel();
    EXPECT_FALSE(load_exr(dir.file("no_such.exr"), kept));
    EXPECT_TRUE(is_sentinel(kept));
}

} // namespace
} // namespace vesk::picture
