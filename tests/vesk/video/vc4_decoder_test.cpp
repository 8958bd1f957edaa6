#include "vesk/video/vc4_media_file_decoder.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/texture_rectangle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk::video {
namespace {

// A two-level RGB clip of 3 frames written by python3 struct: level 0 is 256 x 256 in 2 x 2 tiles of 128 whose
// pixel (x, y) of frame n is (x, y, 40 n); level 1 is one 128 x 128 tile of (x, y, 200).
std::string make_clip(const test::temp_dir& dir)
{
    const std::string path = dir.file("wall.vc4");
    const std::string script = R"(import struct
B = 128
levels = [(256, 256), (128, 128)]
sizes = [w * h * 3 for w, h in levels]
head = struct.pack('<III8I8I8I8IIIIQIIQ', 1, B, 2, *([256, 128] + [0] * 6), *([256, 128] + [0] * 6),
                   *([256, 128] + [0] * 6), *([256, 128] + [0] * 6), 9, 24, 0, sum(sizes), 25000, 0, 3)
out = bytearray(b'VC4 MEDIA FILE' + struct.pack('<I', 4096) + head)
out += b'\0' * (4096 - len(out))
for n in range(3):
    for (w, h), blue in zip(levels, [None, 200]):
        for ty in range(h // B):
            for tx in range(w // B):
                for py in range(B):
                    for px in range(B):
                        x, y = tx * B + px, ty * B + py
                        out += bytes([x % 256, y % 256, 40 * n if blue is None else blue])
open(')" + path + R"(', 'wb').write(out)
)";
    test::write_file(dir.file("make.py"), script);
    EXPECT_EQ(test::run_command("python3 " + dir.file("make.py")), 0);
    return path;
}

std::vector<uint8_t> texels(gl::texture_rectangle& texture, int w, int h)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
    texture.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(texture.get_target(), 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(texture.get_target(), 0);
    return bytes;
}

using vc4_decoder_gl = test::gl_test;

TEST_F(vc4_decoder_gl, the_texture_shows_the_tiles_of_the_window_one_call_after_they_were_asked_for)
{
    test::temp_dir dir;
    const std::string path = make_clip(dir);
    config_singleton::instance()->set_mipmap_level(0);
    vc4_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_file(path));
    EXPECT_TRUE(decoder.reads_unbuffered());
    EXPECT_EQ(decoder.get_frame_count(), 3);
    gl::texture_rectangle texture(false);

    EXPECT_FALSE(decoder.get_frame_texture(texture, 2, false)); // requested, nothing drawn yet
    EXPECT_TRUE(decoder.get_frame_texture(texture, 2, false));
    auto bytes = texels(texture, 256, 256);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {130, 5}, {7, 200}, {255, 255}}) {
        const size_t i = (static_cast<size_t>(y) * 256 + x) * 4;
        EXPECT_EQ(bytes[i], x);
        EXPECT_EQ(bytes[i + 1], y);
        EXPECT_EQ(bytes[i + 2], 80);
    }

    // The right half of the top tile row, read one tile row at a time: the window starts at column 128.
    decoder.set_visible_area(0.5, 0, 1, 0.4);
    decoder.get_frame_texture(texture, 0, false);
    decoder.get_frame_texture(texture, 1, false); // draws frame 0's window, requests frame 1
    const auto window = decoder.get_stream_window();
    EXPECT_EQ(window, (media::stream_window{256, 256, 128, 102, 128, 0}));
    bytes = texels(texture, 128, 102);
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[(101 * 128 + 127) * 4], 255);
    EXPECT_EQ(bytes[(101 * 128 + 127) * 4 + 1], 101);

    // A visible area outside the picture is held to it; a level above the last reads the last.
    decoder.set_visible_area(-3, -3, 4, 4);
    config_singleton::instance()->set_mipmap_level(5);
    decoder.get_frame_texture(texture, 2, false);
    decoder.get_frame_texture(texture, 0, false);
    EXPECT_EQ(decoder.get_stream_window(), (media::stream_window{128, 128, 128, 128, 0, 0}));
    bytes = texels(texture, 128, 128);
    EXPECT_EQ(bytes[(10 * 128 + 20) * 4], 20);
    EXPECT_EQ(bytes[(10 * 128 + 20) * 4 + 2], 200);
    config_singleton::instance()->set_mipmap_level(0);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST(vc4_decoder, a_clip_whose_frames_pass_the_end_of_the_file_does_not_open)
{
    test::temp_dir dir;
    const std::string path = make_clip(dir);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    vc4_media_file_decoder decoder;
    EXPECT_FALSE(decoder.open_file(path));
    EXPECT_FALSE(decoder.is_open());
    EXPECT_EQ(decoder.get_pixel_format(), -1);
    test::write_file(path, "VC4 MEDIA FILE");
    EXPECT_FALSE(decoder.open_file(path));
}

} // namespace
} // namespace vesk::video
