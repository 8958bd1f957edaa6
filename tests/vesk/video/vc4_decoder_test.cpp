#include "vesk/video/vc4_media_file_decoder.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/texture_rectangle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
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

// Two render threads, each with its own context and decoder, draw the same clip at once: one the whole picture
// (2 x 2 tiles), the other the right half of the top tile row (one tile). Their tile programs are shared, so a
// draw made with the other thread's texture size and columns puts tiles in the wrong place or reads past the
// tiles. Every texture drawn must show its own window: red = x, green = y, blue one of the frames' levels.
TEST_F(vc4_decoder_gl, two_render_threads_draw_their_own_windows_at_once)
{
    test::temp_dir dir;
    const std::string path = make_clip(dir);
    config_singleton::instance()->set_mipmap_level(0);
    struct drawer {
        double area[4];
        int width, height, first_column;
        std::atomic<int> drawn{0};
        std::atomic<int> wrong{0};
        std::atomic<bool> ready{false};
    };
    drawer drawers[] = {{{0, 0, 1, 1}, 256, 256, 0}, {{0.5, 0, 1, 0.4}, 128, 102, 128}};
    std::atomic<int> waiting{2};
    const auto run = [&](drawer& d) {
        std::unique_ptr<gl::gl_context> context(gl::gl_context::create_worker_context(gl::context_type_default));
        if (!context || !context->make_current()) {
            waiting--;
            return;
        }
        d.ready = true;
        {
            vc4_media_file_decoder decoder;
            gl::texture_rectangle texture(false);
            if (decoder.open_file(path)) {
                decoder.set_visible_area(d.area[0], d.area[1], d.area[2], d.area[3]);
                waiting--;
                while (waiting > 0) // both start drawing together
                    std::this_thread::yield();
                for (int i = 0; i < 300; ++i) {
                    if (!decoder.get_frame_texture(texture, i % 3, false))
                        continue;
                    d.drawn++;
                    if (texture.width() != d.width || texture.height() != d.height) {
                        d.wrong++;
                        continue;
                    }
                    const auto bytes = texels(texture, d.width, d.height);
                    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                             {0, 0}, {d.width - 1, 0}, {5, d.height - 1}, {d.width - 1, d.height - 1}}) {
                        const size_t at = (static_cast<size_t>(y) * d.width + x) * 4;
                        if (bytes[at] != (d.first_column + x) % 256 || bytes[at + 1] != y || bytes[at + 2] % 40 != 0 ||
                            bytes[at + 2] > 80)
                            d.wrong++;
                    }
                }
            } else {
                waiting--;
            }
        }
        context->release_current();
    };
    std::thread first(run, std::ref(drawers[0]));
    std::thread second(run, std::ref(drawers[1]));
    first.join();
    second.join();
    for (const drawer& d : drawers) {
        if (!d.ready)
            GTEST_SKIP() << "no worker context";
        EXPECT_GE(d.drawn, 290);
        EXPECT_EQ(d.wrong, 0);
    }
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

// One 256 x 256 frame of ffmpeg's testsrc2 in 2 x 2 tiles of 128, in the tile layout of `format`, and ffmpeg's own
// RGB of the same YUV bytes (expected.rgb, first row first) with the matrix the decoder is to use.
struct tiled_case {
    uint32_t format;
    const char* ffmpeg_format; // what the tiles are cut from
    const char* matrix;        // ffmpeg's name of the rows the decoder applies
    int alpha = 255;           // of every YA16 square
};

std::string make_tiled_clip(const test::temp_dir& dir, const tiled_case& c)
{
    const std::string raw = dir.file("source.raw");
    EXPECT_EQ(test::run_command("ffmpeg -v error -y -f lavfi -i testsrc2=s=256x256 -frames:v 1 -pix_fmt " +
                                std::string(c.ffmpeg_format) + " -f rawvideo " + raw),
              0);
    EXPECT_EQ(test::run_command("ffmpeg -v error -y -f rawvideo -pix_fmt " + std::string(c.ffmpeg_format) +
                                " -s 256x256 -i " + raw + " -vf scale=in_color_matrix=" + c.matrix +
                                ":in_range=tv:out_range=pc,format=rgb24 -f rawvideo " + dir.file("expected.rgb")),
              0);
    const std::string path = dir.file("tiles.vc4");
    const std::string script = R"(import struct, sys
fmt = int(sys.argv[1])
src = open(sys.argv[2], 'rb').read()
B, W = 128, 256
size = 4 if fmt == 8 else 2  # bytes per pixel of the packed layouts
def tile(tx, ty):
    out = bytearray()
    if fmt == 16:  # from yuv420p planes: 2 x 2 squares of four lumas, U, V, alpha, spare
        y, u, v = src[:W * W], src[W * W:W * W + W * W // 4], src[W * W + W * W // 4:]
        for sy in range(B // 2):
            for sx in range(B // 2):
                x0, y0 = tx * B + 2 * sx, ty * B + 2 * sy
                c = (y0 // 2) * (W // 2) + x0 // 2
                out += bytes([y[y0 * W + x0], y[y0 * W + x0 + 1], y[(y0 + 1) * W + x0], y[(y0 + 1) * W + x0 + 1],
                              u[c], v[c], int(sys.argv[4]), 0])
        return out
    rows = range(B - 1, -1, -1) if fmt == 3 else range(B)  # UYVY tiles keep their last row first
    for py in rows:
        start = (ty * B + py) * W * size + tx * B * size
        out += src[start:start + B * size]
    return out
head = struct.pack('<III8I8I8I8IIIIQIIQ', 1, B, 1, *([W] + [0] * 7), *([W] + [0] * 7), *([W] + [0] * 7),
                   *([W] + [0] * 7), fmt, 8 * size, 0, W * W * size, 25000, 0, 1)
out = bytearray(b'VC4 MEDIA FILE' + struct.pack('<I', 4096) + head)
out += b'\0' * (4096 - len(out))
for ty in range(2):
    for tx in range(2):
        out += tile(tx, ty)
open(sys.argv[3], 'wb').write(out)
)";
    test::write_file(dir.file("tiles.py"), script);
    EXPECT_EQ(test::run_command("python3 " + dir.file("tiles.py") + " " + std::to_string(c.format) + " " + raw + " " +
                                path + " " + std::to_string(c.alpha)),
              0);
    return path;
}

TEST_F(vc4_decoder_gl, tiles_of_each_layout_come_back_as_ffmpeg_turns_the_same_bytes_into_rgb)
{
    // UYVY and YA16 through the decoder's own programs (BT.601), YUYV and BGRA tile by tile through the YUV
    // converter (Rec.709; BGRA tiles lie first row at the bottom as GL takes them, YUYV ones come out turned).
    // Tiles are blended into the cleared texture: YA16 of alpha a lands as colour x a with alpha a x a. A tile put in the wrong place, upside down or with the wrong rows shows as a large difference.
    const tiled_case cases[] = {
        {3, "uyvy422", "bt601"}, {16, "yuv420p", "bt601"}, {16, "yuv420p", "bt601", 128},
        {4, "yuyv422", "bt709"}, {8, "bgra", "bt709"},
    };
    config_singleton::instance()->set_mipmap_level(0);
    for (const tiled_case& c : cases) {
        SCOPED_TRACE(c.ffmpeg_format);
        test::temp_dir dir;
        const std::string path = make_tiled_clip(dir, c);
        vc4_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_file(path));
        gl::texture_rectangle texture(false);
        decoder.get_frame_texture(texture, 0, false);
        decoder.get_frame_texture(texture, 0, false); // two calls for the same frame: the second draws it
        ASSERT_TRUE(texture.is_valid());
        const auto bytes = texels(texture, 256, 256);
        const std::string expected = test::read_file(dir.file("expected.rgb"));
        ASSERT_EQ(expected.size(), 256u * 256 * 3);
        // Chroma is taken per pair (or square) of pixels here and filtered by ffmpeg: edges of the test picture
        // differ by more than the rounding, everything else by a few levels.
        int64_t total = 0;
        int far = 0;
        for (size_t i = 0; i < 256u * 256; ++i) {
            EXPECT_NEAR(bytes[i * 4 + 3], c.alpha * c.alpha / 255.0, 1.0);
            for (size_t k = 0; k < 3; ++k) {
                const double want = static_cast<uint8_t>(expected[i * 3 + k]) * c.alpha / 255.0;
                const int d = static_cast<int>(std::lround(std::abs(bytes[i * 4 + k] - want)));
                total += d;
                far += d > 12 ? 1 : 0;
            }
        }
        EXPECT_LT(static_cast<double>(total) / (256.0 * 256 * 3), 2.0);
        EXPECT_LT(far, 256 * 256 * 3 / 50);
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::video
