#include "vesk/video/image_media_file_decoder.h"
#include "vesk/video/image_sequence_media_file_decoder.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"
#include "tests/vesk/picture/picture_fixtures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

// The reference pixels of a fixture: ffmpeg's own decode as RGBA, turned to bottom row first.
std::vector<uint8_t> ffmpeg_bottom_first(const std::string& path, int width, int height)
{
    const std::string top = test::command_output("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgba -");
    std::vector<uint8_t> out(top.size());
    if (top.size() != static_cast<size_t>(width) * height * 4)
        return {};
    for (int y = 0; y < height; ++y)
        std::copy(top.begin() + static_cast<std::ptrdiff_t>(y) * width * 4,
                  top.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * 4,
                  out.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width * 4);
    return out;
}

int max_difference(const uint8_t* a, const std::vector<uint8_t>& b, size_t count, bool alpha)
{
    if (b.size() < count)
        return 1000;
    int worst = 0;
    for (size_t k = 0; k < count; ++k)
        if (alpha || k % 4 != 3)
            worst = std::max(worst, std::abs(int{a[k]} - int{b[k]}));
    return worst;
}

class image_decoder : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        VESK_NEED_IMAGEMAGICK();
        VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
        source = dir.file("source.png");
        ASSERT_EQ(test::run_command("ffmpeg -v error -y -f lavfi -i testsrc2=s=40x24 -frames:v 1 '" + source + "'"), 0);
    }
    test::temp_dir dir;
    std::string source;
};

// Every still kind opens as a one-frame clip with its format facts, and the texture it delivers holds
// the pixels ffmpeg decodes from the same file, bottom row first.
TEST_F(image_decoder, each_still_kind_opens_and_uploads_its_pixels)
{
    struct still_case {
        const char* name;
        std::string convert_args;
        int pixel_format;
        int tolerance; // JPEG is lossy
    };
    const std::vector<still_case> cases = {
        {"rgb.png", "", 9, 0},
        // Alpha kept above 0: the PNG reader blackens fully transparent pixels.
        {"rgba.png", "-alpha on -channel A -fx '0.5+i/w/2' +channel", 12, 0},
        {"photo.jpg", "-quality 95", 9, 12},
        // Opaque: TIFF readers hand out associated (premultiplied) alpha differently.
        {"rgba.tif", "-alpha on", 12, 0},
        {"rgb.tga", "-alpha off -type TrueColor", 9, 0},
        {"rgba.tga", "-alpha on -channel A -fx '0.5+i/w/2' +channel -compress RLE", 12, 0},
    };
    for (const still_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_EQ(test::run_command("convert '" + source + "' " + c.convert_args + " '" + path + "'"), 0);
        image_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_file(path));
        EXPECT_EQ(decoder.get_width(), 40);
        EXPECT_EQ(decoder.get_height(), 24);
        EXPECT_EQ(decoder.get_pixel_format(), c.pixel_format);
        EXPECT_EQ(decoder.has_alpha(), c.pixel_format == 12);
        EXPECT_EQ(decoder.get_codec(), 12);
        EXPECT_EQ(decoder.get_frame_count(), 1);
        EXPECT_TRUE(decoder.is_playing());

        const std::vector<uint8_t> reference = ffmpeg_bottom_first(path, 40, 24);
        picture::picture_rgba rgba;
        ASSERT_TRUE(decoder.get_rgba_picture(rgba));
        EXPECT_LE(max_difference(rgba.data(), reference, rgba.size(), true), c.tolerance);

        gl::texture_rectangle texture;
        ASSERT_TRUE(decoder.get_current_frame_texture(texture));
        ASSERT_TRUE(texture.is_valid());
        std::vector<uint8_t> uploaded(40 * 24 * 4);
        texture.bind();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
        texture.unbind();
        EXPECT_EQ(test::take_gl_errors(), "");
        EXPECT_LE(max_difference(uploaded.data(), reference, uploaded.size(), true), c.tolerance);
    }
}

// An EXR (made by oiiotool, checked by exrheader) serves its half-float picture, and its header's
// primaries become the decoder's chromaticities.
TEST_F(image_decoder, exr_opens_as_half_float_rgba_with_its_chromaticities)
{
    VESK_REQUIRE_TOOL(test::missing_program("oiiotool", "openimageio-tools"));
    VESK_REQUIRE_TOOL(test::missing_program("exrheader", "openexr"));
    const std::string path = dir.file("still.exr");
    ASSERT_EQ(test::run_command("oiiotool '" + source +
                                "' --ch R,G,B,A=0.5 --attrib:type=float[8] chromaticities "
                                "0.708,0.292,0.170,0.797,0.131,0.046,0.3127,0.3290 -d half -o '" +
                                path + "'"),
              0);
    ASSERT_NE(test::command_output("exrheader '" + path + "'").find("red   (0.708 0.292)"), std::string::npos);
    image_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_file(path));
    EXPECT_TRUE(decoder.is_half_float());
    EXPECT_EQ(decoder.get_pixel_format(), 37);
    EXPECT_TRUE(decoder.has_alpha());
    EXPECT_EQ(decoder.get_width(), 40);
    EXPECT_EQ(decoder.get_height(), 24);
    EXPECT_NEAR(decoder.get_chromaticities().red()[0], 0.708, 1e-4);
    EXPECT_NEAR(decoder.get_chromaticities().green()[1], 0.797, 1e-4);
    gl::texture_rectangle texture;
    ASSERT_TRUE(decoder.get_current_frame_texture(texture));
    EXPECT_EQ(texture.get_internal_format(), GL_RGBA16F);
    std::vector<float> uploaded(40 * 24 * 4);
    texture.bind();
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, uploaded.data());
    texture.unbind();
    EXPECT_EQ(uploaded[3], 0.5f);

    const std::string damaged = dir.file("damaged.exr");
    test::write_file(damaged, test::read_file(path).substr(0, 400));
    EXPECT_FALSE(decoder.open_file(damaged));
    EXPECT_FALSE(decoder.is_open());
}

TEST_F(image_decoder, sides_past_16384_are_cut_unless_the_full_size_is_kept)
{
    const std::string path = dir.file("wide.png");
    // ImageMagick's policy refuses sides past 16000 pixels; ffmpeg writes it.
    ASSERT_EQ(test::run_command("ffmpeg -v error -y -f lavfi -i color=orange:s=16400x6 -frames:v 1 '" + path + "'"), 0);
    image_media_file_decoder decoder;
    ASSERT_TRUE(decoder.load(path, false));
    EXPECT_EQ(decoder.get_width(), 16384);
    EXPECT_EQ(decoder.get_height(), 6);
    ASSERT_TRUE(decoder.load(path, true));
    EXPECT_EQ(decoder.get_width(), 16400);
}

TEST_F(image_decoder, unreadable_or_unknown_files_leave_it_closed)
{
    image_media_file_decoder decoder;
    const std::string broken = dir.file("broken.png");
    test::write_file(broken, "not a picture");
    for (const std::string& path : {broken, dir.file("missing.tga"), source + ".txt"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(decoder.open_file(path));
        EXPECT_FALSE(decoder.is_open());
        EXPECT_EQ(decoder.get_codec(), -1);
        picture::picture_rgba rgba;
        EXPECT_FALSE(decoder.get_rgba_picture(rgba));
    }
}

// A folder with sequences of 10 and 5 frames, each frame a different solid grey: steps continue into
// the next sequence and stop after the last; each delivered picture is the stepped-to file's.
TEST_F(image_decoder, sequences_step_across_their_files_in_order)
{
    const std::string folder = dir.file("shots");
    std::filesystem::create_directory(folder);
    for (int f = 0; f < 10; ++f)
        ASSERT_EQ(test::run_command("convert -size 8x4 xc:'rgb(" + std::to_string(f * 10) + ",0,0)' '" + folder +
                                    "/a_" + std::to_string(1000 + f).substr(1) + ".png'"),
                  0);
    for (int f = 0; f < 5; ++f)
        ASSERT_EQ(test::run_command("convert -size 8x4 xc:'rgb(0," + std::to_string(100 + f * 10) + ",0)' '" + folder +
                                    "/b_" + std::to_string(1000 + f).substr(1) + ".png'"),
                  0);
    image_sequence_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_file(folder));
    EXPECT_EQ(decoder.get_frame_count(), 10);

    using pair = image_sequence_media_file_decoder::frame_pair;
    struct step_case {
        pair from;
        int frames;
        std::optional<pair> to;
    };
    for (const step_case& c :
         std::vector<step_case>{{{0, 9}, 1, pair{1, 0}}, {{0, 8}, 3, pair{1, 1}}, {{1, 4}, 1, std::nullopt}}) {
        EXPECT_EQ(decoder.step(c.from, c.frames), c.to) << c.from.first << "," << c.from.second << " + " << c.frames;
    }

    picture::picture_rgba rgba;
    struct expected_frame {
        int step;
        pair current;
        uint8_t red, green;
    };
    for (const expected_frame& e : std::vector<expected_frame>{
             {4, {0, 4}, 40, 0}, {6, {1, 0}, 0, 100}, {3, {1, 3}, 0, 130}, {5, {1, 3}, 0, 130}}) {
        decoder.step_forward(e.step);
        ASSERT_TRUE(decoder.get_rgba_picture(rgba));
        EXPECT_EQ(decoder.get_current(), e.current);
        EXPECT_EQ(rgba.get_red(0, 0), e.red);
        EXPECT_EQ(rgba.get_green(0, 0), e.green);
    }

    image_sequence_media_file_decoder not_a_folder;
    EXPECT_FALSE(not_a_folder.open_file(source));
    EXPECT_FALSE(not_a_folder.open_file(""));
}

} // namespace
} // namespace vesk::video
