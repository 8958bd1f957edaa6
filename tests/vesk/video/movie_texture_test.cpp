#include "vesk/video/wmf_media_file_decoder.h"

#include "vesk/core/config_singleton.h"
#include "vesk/media/pixel_format.h"
#include "vesk/video/yuv_hw_converter.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk::video {
namespace {

// RGBA8 pixels of a rectangle texture, bottom row first, read through a framebuffer of its own.
std::vector<uint8_t> texture_pixels(gl::texture_rectangle& texture)
{
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture.get_id(), 0);
    std::vector<uint8_t> pixels(static_cast<size_t>(texture.width()) * texture.height() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

class movie_texture : public test::gl_test {};

// Every upload path (packed RGB, BGRA, ARGB words, 16-bit ARGB with its byte swap and swizzle, P010) gives
// an upright texture of the frame: the same pixels as ffmpeg's RGBA decode of the file, bottom row first.
TEST_F(movie_texture, each_upload_path_gives_ffmpegs_picture_upright)
{
    VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    test::temp_dir folder;
    struct upload_case {
        const char* name;
        const char* encode;
        int tolerance;
        bool alpha;
    };
    const upload_case cases[] = {
        {"raw24.mov", "-c:v rawvideo -pix_fmt rgb24 -tag:v 'raw '", 0, false},
        {"raw32.mov", "-c:v rawvideo -pix_fmt argb -tag:v 'raw '", 0, true},
        {"rle24.mov", "-c:v qtrle -pix_fmt rgb24", 0, false},
        {"rle32.mov", "-c:v qtrle -pix_fmt argb", 0, true},
        {"prores4444.mov", "-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le", 6, true},
        {"h264.mp4", "-c:v libx264 -pix_fmt yuv420p", 32, false}, // chroma upsampled by another converter
    };
    for (const upload_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        // Alpha varies across the picture so a channel in the wrong place shows; the picture is blurred so that
        // 4:2:0 chroma, whose upsampling differs between converters at sharp edges, still compares closely.
        ASSERT_EQ(test::run_command("ffmpeg -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 3 -vf "
                                    "\"gblur=sigma=3,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='64+X*2'\" " +
                                    std::string(c.encode) + " '" + path + "'"),
                  0);
        const std::string reference =
            test::command_output("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgba -");
        ASSERT_EQ(reference.size(), 64u * 48 * 4);

        wmf_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_file(path));
        gl::texture_rectangle target;
        ASSERT_TRUE(decoder.get_current_frame_texture(target));
        EXPECT_EQ(test::take_gl_errors(), "");
        ASSERT_EQ(target.width(), 64);
        ASSERT_EQ(target.height(), 48);
        const std::vector<uint8_t> pixels = texture_pixels(target);
        int worst = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                for (int channel = 0; channel < 4; ++channel) {
                    const int got = pixels[((47 - y) * 64 + x) * 4 + channel];
                    const int want =
                        channel == 3 && !c.alpha ? 255 : static_cast<uint8_t>(reference[(y * 64 + x) * 4 + channel]);
                    worst = std::max(worst, std::abs(got - want));
                }
        EXPECT_LE(worst, c.tolerance);
    }
}

// P010 frames go through the GPU converter with the YUV rows the stream states; a stream that states none gets
// Rec.601 below 720 lines and Rec.709 from 720 up; the "Convert Rec 601" setting makes every size Rec.601. Each
// must match ffmpeg's RGB decode with the same rows (chroma sampled differently, so a small average and a bounded
// worst difference). The stated cases run against the height rule, so taking the height alone fails them.
TEST_F(movie_texture, p010_frames_are_converted_with_the_rows_the_stream_size_and_setting_choose)
{
    VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    test::temp_dir folder;
    struct yuv_case {
        int width, height;
        const char* stated; // the encoder's -colorspace and -color_primaries, "" for none
        bool rec601_setting;
        const char* matrix;
    };
    const yuv_case cases[] = {
        {64, 48, "", false, "bt601"},
        {1280, 720, "", false, "bt709"},
        {1280, 720, "", true, "bt601"},
        {64, 48, "bt709", false, "bt709"},
        {1280, 720, "smpte170m", false, "bt601"},
        {1280, 720, "bt470bg", false, "bt601"},
        {64, 48, "bt709", true, "bt601"},
    };
    const bool setting_before = config_singleton::get_menu_setting(yuv_hw_converter::rec601_setting);
    for (const yuv_case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string stated = c.stated;
        SCOPED_TRACE(size + " " + stated + (c.rec601_setting ? " with the Rec.601 setting" : ""));
        const std::string path = folder.file("h264_" + size + stated + ".mp4");
        const std::string tags = stated.empty() ? "" : " -colorspace " + stated + " -color_primaries " + stated;
        if (!std::filesystem::exists(path)) {
            ASSERT_EQ(test::run_command("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size +
                                        ":rate=25 -frames:v 1 -vf gblur=sigma=3 -c:v libx264 -pix_fmt yuv420p" + tags +
                                        " '" + path + "'"),
                      0);
        }
        if (!stated.empty()) { // the file states what it was given
            ASSERT_EQ(test::command_output("ffprobe -v error -select_streams v:0 -show_entries stream=color_space -of "
                                           "csv=p=0 '" +
                                           path + "'"),
                      stated + "\n");
        }
        const std::string reference =
            test::command_output("ffmpeg -v error -i '" + path + "' -frames:v 1 -vf scale=in_color_matrix=" + c.matrix +
                                 ":in_range=tv:out_range=pc,format=rgba -f rawvideo -pix_fmt rgba -");
        ASSERT_EQ(reference.size(), static_cast<size_t>(c.width) * c.height * 4);

        config_singleton::set_menu_setting(yuv_hw_converter::rec601_setting, c.rec601_setting);
        wmf_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_file(path));
        ASSERT_EQ(decoder.get_pixel_format(), static_cast<int>(media::pixel_format::p016));
        gl::texture_rectangle target;
        ASSERT_TRUE(decoder.get_current_frame_texture(target));
        EXPECT_EQ(test::take_gl_errors(), "");
        ASSERT_EQ(target.width(), c.width);
        ASSERT_EQ(target.height(), c.height);
        const std::vector<uint8_t> pixels = texture_pixels(target);
        int worst = 0;
        int64_t sum = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int channel = 0; channel < 3; ++channel) {
                    const int got = pixels[(static_cast<size_t>(c.height - 1 - y) * c.width + x) * 4 + channel];
                    const int want =
                        static_cast<uint8_t>(reference[(static_cast<size_t>(y) * c.width + x) * 4 + channel]);
                    worst = std::max(worst, std::abs(got - want));
                    sum += std::abs(got - want);
                }
        const double average = static_cast<double>(sum) / (static_cast<double>(c.width) * c.height * 3);
        EXPECT_LE(average, 2.0); // the other rows give 4.5 to 9.3 on these pictures
        EXPECT_LE(worst, 24);
    }
    config_singleton::set_menu_setting(yuv_hw_converter::rec601_setting, setting_before);
}

} // namespace
} // namespace vesk::video
