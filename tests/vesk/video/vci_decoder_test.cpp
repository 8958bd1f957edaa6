#include "vesk/video/vci_media_file_decoder.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/audio/aci_media_file_decoder.h"
#include "vesk/core/config_singleton.h"
#include "vesk/gl/cuda/cuvid_decoder_manager.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/video/h264_hw_decoder_record.h"
#include "vesk/video/uncompressed_vci_encoder.h"
#include "vesk/video/vci_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vesk::video {
namespace {

// The bytes of frame n of a recorded test clip: every byte tells the frame and its place in the pixel.
std::vector<uint8_t> frame_bytes(int32_t n, int32_t w, int32_t h, int32_t bytes_per_pixel)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * bytes_per_pixel);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(n * 16 + static_cast<int32_t>(i % bytes_per_pixel) * 4 + 1);
    return bytes;
}

// Records a clip through the system's own encoder.
std::string record(const test::temp_dir& dir, int32_t format, int32_t w, int32_t h, int32_t frames)
{
    const int32_t bpp = format == 8 ? 4 : 3;
    const std::string path = dir.file("take.vci");
    uncompressed_vci_encoder encoder;
    EXPECT_TRUE(encoder.open(path, format));
    encoder.frame_rate_ = 25.0;
    encoder.expected_frame_count_ = frames;
    for (int32_t n = 0; n < frames; ++n) {
        const auto bytes = frame_bytes(n, w, h, bpp);
        EXPECT_TRUE(encoder.write_frame(w, h, bytes.data(), 0, false));
    }
    encoder.close();
    return path;
}

// Sets a menu setting for one scope and puts the old value back.
class scoped_menu_setting {
public:
    scoped_menu_setting(int id, bool value) : id_(id), kept_(config_singleton::get_menu_setting(id))
    {
        config_singleton::set_menu_setting(id, value);
    }
    ~scoped_menu_setting() { config_singleton::set_menu_setting(id_, kept_); }
    scoped_menu_setting(const scoped_menu_setting&) = delete;
    scoped_menu_setting& operator=(const scoped_menu_setting&) = delete;

private:
    int id_;
    bool kept_;
};

constexpr int vci_dual_pbo_setting = 32;

using vci_decoder_gl = test::gl_test;

TEST_F(vci_decoder_gl, recorded_frames_reach_the_texture_and_the_pictures_as_written)
{
    struct row {
        int32_t format;
        uint32_t gl_format;
        int32_t bpp;
    };
    for (const row r : {row{8, GL_BGRA, 4}, row{1, GL_BGR, 3}}) {
        SCOPED_TRACE(r.format);
        test::temp_dir dir;
        const int32_t w = 48, h = 30;
        const std::string path = record(dir, r.format, w, h, 6);
        vci_media_file_decoder decoder;
        // The path without extension opens the same clip.
        ASSERT_TRUE(decoder.open_read_file(dir.file("take"), false));
        EXPECT_EQ(decoder.get_frame_count(), 6);
        EXPECT_EQ(decoder.get_width(), w);
        gl::texture_rectangle texture(false);
        for (int32_t n : {0, 3, 5, 1}) {
            ASSERT_TRUE(decoder.get_frame_texture(texture, n, false)) << n;
            std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * r.bpp);
            texture.bind();
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(texture.get_target(), 0, r.gl_format, GL_UNSIGNED_BYTE, bytes.data());
            glBindTexture(texture.get_target(), 0);
            EXPECT_EQ(bytes, frame_bytes(n, w, h, r.bpp)) << n;
        }
        EXPECT_TRUE(decoder.reads_unbuffered()) << "ext4 grants O_DIRECT";
        // The same frame again, unforced: the texture already shows it.
        EXPECT_FALSE(decoder.get_frame_texture(texture, 1, false));
        if (r.format == 8) {
            picture::picture_rgba picture;
            ASSERT_TRUE(decoder.get_frame_rgba_picture(picture, 4));
            EXPECT_EQ(std::vector<uint8_t>(picture.data(), picture.data() + picture.size()), frame_bytes(4, w, h, 4));
        } else {
            picture::picture_rgb picture;
            ASSERT_TRUE(decoder.get_frame_rgb_picture(picture, 2));
            EXPECT_EQ(std::vector<uint8_t>(picture.data(), picture.data() + picture.size()), frame_bytes(2, w, h, 3));
        }
        EXPECT_EQ(test::take_gl_errors(), "");
    }
}

TEST_F(vci_decoder_gl, uyvy_frames_are_converted_and_a_visible_band_reads_only_its_rows)
{
    test::temp_dir dir;
    const int32_t w = 64, h = 48;
    const std::string path = dir.file("uyvy.vci");
    uncompressed_vci_encoder encoder;
    ASSERT_TRUE(encoder.open(path, 3));
    encoder.expected_frame_count_ = 2;
    for (const uint8_t y : {uint8_t{235}, uint8_t{16}}) { // white, then black, in video range
        std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 2);
        for (size_t i = 0; i < frame.size(); i += 2) {
            frame[i] = 128;
            frame[i + 1] = y;
        }
        ASSERT_TRUE(encoder.write_frame(w, h, frame.data(), 0, false));
    }
    encoder.close();

    vci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_read_file(path, false));
    gl::texture_rectangle texture(false);
    decoder.set_visible_area(0, 0.25, 1, 0.75);
    EXPECT_EQ(decoder.get_height(), 24);
    EXPECT_EQ(decoder.get_stream_window(), (media::stream_window{64, 48, 64, 24, 0, 12}));
    for (const auto& [frame, level] : std::vector<std::pair<int, int>>{{0, 255}, {1, 0}}) {
        ASSERT_TRUE(decoder.get_frame_texture(texture, frame, false));
        EXPECT_EQ(texture.height(), 24);
        std::vector<uint8_t> bytes(static_cast<size_t>(w) * 24 * 4);
        texture.bind();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(texture.get_target(), 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(texture.get_target(), 0);
        for (size_t i : {size_t{0}, bytes.size() / 2, bytes.size() - 4})
            for (size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(bytes[i + c], level, 3) << frame << " at " << i;
    }
}

TEST_F(vci_decoder_gl, a_frame_cut_short_on_disk_is_not_uploaded_and_the_texture_keeps_the_last_frame)
{
    test::temp_dir dir;
    const int32_t w = 64, h = 64;
    const std::string path = record(dir, 8, w, h, 4);
    const std::string data = vci_data_file_path(path, 0);
    std::filesystem::resize_file(data, std::filesystem::file_size(data) - 100);
    vci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_read_file(path, false));
    gl::texture_rectangle texture(false);
    ASSERT_TRUE(decoder.get_frame_texture(texture, 2, false));
    EXPECT_FALSE(decoder.get_frame_texture(texture, 3, false));
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
    texture.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(texture.get_target(), 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(texture.get_target(), 0);
    EXPECT_EQ(bytes, frame_bytes(2, w, h, 4));
    // The clip stays open and the whole frames still arrive.
    EXPECT_TRUE(decoder.is_open());
    EXPECT_TRUE(decoder.get_frame_texture(texture, 1, false));
}

// The texture's bytes as the clip's format lays them out (RGBA for the converted YUV formats).
std::vector<uint8_t> texture_bytes(gl::texture_rectangle& texture, uint32_t gl_format, int32_t bpp)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(texture.width()) * texture.height() * bpp);
    texture.bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(texture.get_target(), 0, gl_format, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(texture.get_target(), 0);
    return bytes;
}

TEST_F(vci_decoder_gl, pixel_buffers_and_the_pool_deliver_the_same_frames_and_the_setting_holds_from_open_to_close)
{
    struct row {
        int32_t format;
        uint32_t gl_format;
        int32_t bpp;
        bool band; // a visible band of rows
    };
    for (const row r : {row{8, GL_BGRA, 4, false}, row{1, GL_BGR, 3, false}, row{3, GL_RGBA, 4, true}}) {
        SCOPED_TRACE(r.format);
        test::temp_dir dir;
        // Odd sizes put the frames off the sector grid inside the data file.
        const int32_t w = 72, h = 46, frames = 5;
        const std::string path = dir.file("take.vci");
        {
            uncompressed_vci_encoder encoder;
            ASSERT_TRUE(encoder.open(path, r.format));
            encoder.expected_frame_count_ = frames;
            for (int32_t n = 0; n < frames; ++n) {
                std::vector<uint8_t> bytes = frame_bytes(n, w, h, r.format == 3 ? 2 : r.bpp);
                if (r.format == 3) // a luma ramp down the rows over grey chroma: a band shows which rows it holds
                    for (size_t i = 0; i < bytes.size(); i += 2) {
                        bytes[i] = 128;
                        bytes[i + 1] = static_cast<uint8_t>(16 + n * 20 + (i / (2 * w)) * 2);
                    }
                ASSERT_TRUE(encoder.write_frame(w, h, bytes.data(), 0, false));
            }
            encoder.close();
        }
        // The last frame cut short on disk, inside the band too: neither path may upload it.
        const std::string data = vci_data_file_path(path, 0);
        const auto stored_frame = static_cast<uintmax_t>(w) * h * (r.format == 3 ? 2 : r.bpp);
        std::filesystem::resize_file(data, std::filesystem::file_size(data) - stored_frame * 3 / 4);

        std::vector<std::vector<uint8_t>> shown[2];
        for (const bool pbo : {false, true}) {
            SCOPED_TRACE(pbo ? "pixel buffers" : "pool");
            std::vector<std::vector<uint8_t>>& got = shown[pbo ? 1 : 0];
            vci_media_file_decoder decoder;
            {
                scoped_menu_setting setting(vci_dual_pbo_setting, pbo);
                ASSERT_TRUE(decoder.open_read_file(path, false));
            }
            // Switched after the open: the clip keeps the path it opened with.
            scoped_menu_setting flipped(vci_dual_pbo_setting, !pbo);
            EXPECT_EQ(decoder.get_using_pbo(), pbo);
            if (r.band)
                decoder.set_visible_area(0, 0.25, 1, 0.75);
            gl::texture_rectangle texture(false);
            for (int32_t n : {0, 3, 1, 2}) {
                ASSERT_TRUE(decoder.get_frame_texture(texture, n, false)) << n;
                got.push_back(texture_bytes(texture, r.gl_format, r.bpp));
                if (!r.band) {
                    EXPECT_EQ(got.back(), frame_bytes(n, w, h, r.bpp)) << n;
                }
            }
            EXPECT_FALSE(decoder.get_frame_texture(texture, frames - 1, false));
            got.push_back(texture_bytes(texture, r.gl_format, r.bpp));
            EXPECT_EQ(got.back(), got[3]) << "the last whole frame stays";
            EXPECT_TRUE(decoder.is_open());
            // The pictures come from the pool on either path.
            if (r.format == 8) {
                picture::picture_rgba picture;
                ASSERT_TRUE(decoder.get_frame_rgba_picture(picture, 2));
                EXPECT_EQ(std::vector<uint8_t>(picture.data(), picture.data() + picture.size()),
                          frame_bytes(2, w, h, 4));
            }
            decoder.close();
            EXPECT_FALSE(decoder.get_using_pbo());
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        EXPECT_EQ(shown[1], shown[0]);
        if (r.band) { // the band's rows ramp: its first and last rows differ
            const std::vector<uint8_t>& band = shown[1][0];
            EXPECT_GT(std::abs(int{band.front()} - int{band[band.size() - 4]}), 30);
            // Half of 46 rows is read as 22 whole pairs of rows: each row the texture holds is one read, so every
            // pixel of a row shows that row's level (a row past the read would show whatever the buffer held).
            for (const auto& path : shown) {
                ASSERT_EQ(path[0].size(), size_t{w} * 22 * 4);
                for (size_t y = 0; y < 22; ++y)
                    for (size_t x = 1; x < size_t{w}; ++x)
                        ASSERT_NEAR(path[0][(y * w + x) * 4], path[0][y * w * 4], 1) << "row " << y << " pixel " << x;
            }
        }
    }
}

TEST(vci_decoder, information_files_that_cannot_be_read_or_hold_no_frames_fail_the_open)
{
    test::temp_dir dir;
    const std::string path = record(dir, 8, 16, 16, 2);
    struct row {
        const char* what;
        std::string content;
    };
    const std::string text = test::read_file(path);
    const row rows[] = {
        {"not a clip information file", "garbage that is no clip\n"},
        {"cut after its first lines", text.substr(0, text.size() / 5)},
        {"frame count 0",
         [&] {
             std::string t = text;
             const auto at = t.find("<frame_count>");
             const auto end = t.find("</frame_count>");
             return t.substr(0, at) + "<frame_count>\n0\n" + t.substr(end);
         }()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test::write_file(path, r.content);
        vci_media_file_decoder decoder;
        EXPECT_FALSE(decoder.open_read_file(path, true));
        EXPECT_FALSE(decoder.is_open());
        EXPECT_EQ(decoder.get_frame_count(), 0);
    }
    // An information file that is there but cannot be read: another user's private file, opened by a child
    // process that gave up root.
    test::write_file(path, text);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        vci_media_file_decoder decoder;
        const bool opened = decoder.open_read_file(path, false);
        ::_exit(opened || decoder.is_open() ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the unreadable file opened as a clip; 2: could not drop root";
}

TEST(vci_decoder, seek_outside_0_to_1_goes_to_the_nearest_end_and_play_modes_map_frames)
{
    test::temp_dir dir;
    const std::string path = record(dir, 8, 16, 16, 100);
    vci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_read_file(path, false));
    struct seek_row {
        double position;
        double expected;
    };
    for (const auto& r : {seek_row{0.5, 49.0 / 99}, seek_row{1.5, 1.0}, seek_row{-3.0, 0.0},
                          seek_row{std::numeric_limits<double>::quiet_NaN(), 0.0}}) {
        decoder.seek(r.position);
        EXPECT_DOUBLE_EQ(decoder.get_position(), r.expected) << r.position;
    }

    struct map_row {
        const char* what;
        int mode, in, out;
        bool no_bounce;
        std::vector<std::pair<int64_t, int64_t>> frames;
    };
    const map_row rows[] = {
        {"loop between 10 and 19", 0, 10, 19, false, {{0, 10}, {9, 19}, {20, 10}, {-1, 19}}},
        {"once between 2 and 8", 1, 2, 8, false, {{0, 2}, {100, 8}, {-1, 8}}},
        {"ping-pong over 0..4", 2, 0, 4, false, {{0, 0}, {4, 4}, {5, 4}, {6, 3}, {9, 0}, {10, 0}}},
        {"ping-pong without bounce runs on past out", 2, 0, 4, true, {{3, 3}, {5, 5}, {-1, 4}, {200, 99}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        decoder.set_play_mode(r.mode);
        decoder.set_in_point(r.in);
        decoder.set_out_point(r.out);
        for (const auto& [frame, shown] : r.frames)
            EXPECT_EQ(decoder.get_display_frame(frame, r.no_bounce), shown) << frame;
    }
}

TEST(vci_decoder, the_reader_thread_reads_ahead_while_frames_are_taken_and_a_close_stops_it)
{
    test::temp_dir dir;
    const std::string path = record(dir, 8, 320, 240, 30);
    vci_media_file_decoder decoder;
    {
        // The reader thread reads into the pool; pixel buffers are read on the rendering thread.
        scoped_menu_setting pool(vci_dual_pbo_setting, false);
        ASSERT_TRUE(decoder.open_read_file(path, true));
    }
    // Turned on while the reader runs: it takes effect at the next open, never inside this one's reads.
    scoped_menu_setting pbo(vci_dual_pbo_setting, true);
    EXPECT_FALSE(decoder.get_using_pbo());
    decoder.play();
    picture::picture_rgba picture;
    for (int32_t n = 0; n < 30; ++n) {
        decoder.step_forward(n == 0 ? 0 : 1);
        ASSERT_TRUE(decoder.get_frame_rgba_picture(picture, n)) << n;
        EXPECT_EQ(picture.data()[0], static_cast<uint8_t>(n * 16 + 1)) << n;
    }
    EXPECT_GE(decoder.get_bytes_read(), 30u * 320 * 240 * 4);
    decoder.close();
    EXPECT_FALSE(decoder.is_open());
    EXPECT_FALSE(decoder.get_frame_rgba_picture(picture, 3));
}

// H.264 clips: a real libx264 stream (intra only, 320x200 coded 320x208, 25 frames at 25 fps) turned into frame
// records by h264_record_writer.py, as the conversion helper lays them out, beside clip information written by
// vci_info. Red with a blue upper-right block over a black band (rows 140 to 199) in which an 8-pixel white bar
// moves 6 pixels right per frame, so the picture read back tells its frame. The alpha clip carries a 32x24
// plane, upper half opaque.
constexpr int h264_width = 320;
constexpr int h264_height = 200;
constexpr int h264_frames = 25;

std::string make_h264_clip(const test::temp_dir& dir, bool alpha)
{
    const std::string stream = dir.file("source.h264");
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"color=c=red:s=320x200:r=25:d=1,"
        "drawbox=x=160:y=0:w=160:h=140:color=blue:t=fill,drawbox=x=0:y=140:w=320:h=60:color=black:t=fill[a];"
        "color=c=white:s=8x60:r=25:d=1[bar];[a][bar]overlay=x='n*6':y=140\" "
        "-c:v libx264 -pix_fmt yuv420p -x264-params keyint=1:scenecut=0 -bf 0 -f h264 \"" +
        stream + "\"";
    if (test::run_command(command) != 0)
        return {};
    const char* root = std::getenv("VESK_SOURCE_DIR");
    const std::string writer = std::string(root != nullptr ? root : ".") + "/tests/vesk/video/h264_record_writer.py";
    const std::string listing = dir.file("offsets.txt");
    if (test::run_command("python3 \"" + writer + "\" \"" + stream + "\" \"" + dir.file("clip0.vcd") + "\" \"" +
                          listing + "\"" + (alpha ? " 32 24" : "")) != 0)
        return {};
    h264_format_block format;
    format.frame_rate_numerator = 25;
    format.frame_rate_denominator = 1;
    format.coded_width = h264_width;
    format.coded_height = 208;
    format.display_right = h264_width;
    format.display_bottom = h264_height;
    auto record = std::make_shared<vci_h264_info>();
    record->format = format.to_bytes();
    std::istringstream lines(test::read_file(listing));
    for (uint64_t offset = 0; lines >> offset;)
        record->frame_offsets.push_back(offset);
    vci_info info;
    info.vci_type = static_cast<int32_t>(alpha ? vci_type::h264_alpha : vci_type::h264);
    info.vcd_count = 1;
    info.frame_rate = 25;
    info.original_video_width = h264_width;
    info.original_video_height = h264_height;
    info.set_h264_info(record);
    const std::string path = dir.file("clip.vci");
    std::ofstream out(path, std::ios::binary);
    info.write(out);
    return out ? path : std::string();
}

// The texture's picture, RGBA8, bottom row first.
std::vector<uint8_t> read_back(const gl::texture_rectangle& texture)
{
    gl::framebuffer target(0, false);
    target.bind();
    target.attach(texture, 0);
    std::vector<uint8_t> pixels = test::read_pixels(0, 0, texture.width(), texture.height());
    target.unbind();
    return pixels;
}

test::rgba8 pixel_at(const std::vector<uint8_t>& pixels, int x, int y_from_top)
{
    const size_t i = (static_cast<size_t>(h264_height - 1 - y_from_top) * h264_width + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

bool near(const test::rgba8& p, int r, int g, int b, int tolerance = 40)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// The frame a picture shows, from the bar's left edge; -1 when the picture is not one of the clip's.
int shown_frame(const std::vector<uint8_t>& pixels)
{
    if (pixels.size() != static_cast<size_t>(h264_width) * h264_height * 4 ||
        !near(pixel_at(pixels, 20, 20), 255, 0, 0) || !near(pixel_at(pixels, 300, 20), 0, 0, 255))
        return -1;
    for (int x = 0; x < h264_width; ++x)
        if (near(pixel_at(pixels, x, 170), 255, 255, 255, 60))
            return x % 6 == 0 ? x / 6 - 1 : -1;
    return -1;
}

class vci_decoder_h264 : public test::gl_test {
protected:
    void SetUp() override
    {
        gl_test::SetUp();
        if (IsSkipped())
            return;
        VESK_REQUIRE_TOOL(test::missing_ffmpeg_encoder("libx264", "ffmpeg"));
        VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
    }
    void TearDown() override
    {
        if (gl::cuda::cuvid_decoder_manager::exists())
            gl::cuda::cuvid_decoder_manager::destroy();
        gl_test::TearDown();
    }
};

TEST_F(vci_decoder_h264, h264_clips_deliver_the_asked_frame_forward_backward_and_in_play_modes)
{
    test::temp_dir dir;
    const std::string path = make_h264_clip(dir, false);
    ASSERT_FALSE(path.empty()) << "the H.264 clip could not be made";
    vci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_read_file(path, true));
    EXPECT_EQ(decoder.get_codec(), 2);
    EXPECT_EQ(decoder.get_frame_count(), h264_frames);
    EXPECT_EQ(decoder.get_width(), h264_width);
    EXPECT_EQ(decoder.get_height(), h264_height);
    EXPECT_DOUBLE_EQ(decoder.get_frame_rate(), 25.0);
    gl::texture_rectangle texture(false);
    struct row {
        const char* what;
        int mode, in, out;
        std::vector<std::pair<int, int>> frames; // asked, shown
    };
    const row rows[] = {
        {"forward", 0, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"backward", 0, 0, 0, {{20, 20}, {19, 19}, {18, 18}, {17, 17}}},
        {"jumps and the last frame", 0, 0, 0, {{24, 24}, {0, 0}, {12, 12}, {24, 24}}},
        {"loop between 10 and 14", 0, 10, 14, {{0, 10}, {4, 14}, {5, 10}, {6, 11}}},
        {"once between 2 and 8", 1, 2, 8, {{0, 2}, {100, 8}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        decoder.set_play_mode(r.mode);
        decoder.set_in_point(r.in);
        decoder.set_out_point(r.out > 0 ? r.out : h264_frames);
        for (const auto& [asked, shown] : r.frames) {
            ASSERT_TRUE(decoder.get_frame_texture(texture, asked, true)) << asked;
            ASSERT_EQ(texture.width(), h264_width);
            ASSERT_EQ(texture.height(), h264_height);
            EXPECT_EQ(shown_frame(read_back(texture)), shown) << asked;
        }
    }
    // The same frame again (100 plays as 8 once between 2 and 8), unforced: the texture already shows it.
    EXPECT_FALSE(decoder.get_frame_texture(texture, 100, false));
    // CPU pictures are not made from H.264 clips.
    picture::picture_rgb picture;
    EXPECT_FALSE(decoder.get_frame_rgb_picture(picture, 3));
    // A close hands the decoder back to the pool, which gives it to the next clip of the same format.
    decoder.close();
    EXPECT_EQ(gl::cuda::cuvid_decoder_manager::instance()->free_count(), 1u);
    ASSERT_TRUE(decoder.open_read_file(path, false));
    EXPECT_EQ(gl::cuda::cuvid_decoder_manager::instance()->free_count(), 0u);
    EXPECT_EQ(gl::cuda::cuvid_decoder_manager::instance()->total_count(), 1);
    ASSERT_TRUE(decoder.get_frame_texture(texture, 7, false));
    EXPECT_EQ(shown_frame(read_back(texture)), 7);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(vci_decoder_h264, alpha_clips_deliver_the_plane_upright_and_broken_clips_fail_the_open)
{
    test::temp_dir dir;
    const std::string path = make_h264_clip(dir, true);
    ASSERT_FALSE(path.empty()) << "the H.264 clip could not be made";
    {
        vci_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_read_file(path, false));
        EXPECT_EQ(decoder.get_codec(), 3);
        EXPECT_EQ(decoder.get_pixel_format(), 8);
        gl::texture_rectangle texture(false);
        ASSERT_TRUE(decoder.get_frame_texture(texture, 4, false));
        EXPECT_EQ(texture.get_internal_format(), GL_RGBA);
        const std::vector<uint8_t> pixels = read_back(texture);
        EXPECT_EQ(shown_frame(pixels), 4);
        EXPECT_EQ(pixel_at(pixels, 20, 10).a, 255); // upper half of the plane
        EXPECT_EQ(pixel_at(pixels, 20, 190).a, 0);  // lower half
    }
    const std::string text = test::read_file(path);
    const std::string data = dir.file("clip0.vcd");
    const std::string records = test::read_file(data);
    struct row {
        const char* what;
        std::function<void()> damage;
        bool opens;
    };
    const row rows[] = {
        {"the data file is missing", [&] { std::filesystem::remove(data); }, false},
        {"the format block's coded size is 0",
         [&] {
             std::string t = text;
             const auto at = t.find("<format>\n") + 9 + 16;
             std::memset(t.data() + at, 0, 8);
             test::write_file(path, t);
         },
         false},
        // A clip cut inside its records opens; the frames the file no longer holds are not delivered.
        {"the data file is cut", [&] { test::write_file(data, records.substr(0, records.size() / 2)); }, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test::write_file(path, text);
        test::write_file(data, records);
        r.damage();
        vci_media_file_decoder decoder;
        EXPECT_EQ(decoder.open_read_file(path, false), r.opens);
        EXPECT_EQ(decoder.is_open(), r.opens);
        if (r.opens) {
            gl::texture_rectangle texture(false);
            ASSERT_TRUE(decoder.get_frame_texture(texture, 2, false));
            EXPECT_FALSE(decoder.get_frame_texture(texture, 24, false));
            EXPECT_EQ(shown_frame(read_back(texture)), 2) << "the last whole frame stays";
        }
    }
}

// A mono float audio clip beside the clip "take": sample k holds k, so a block names the audio frames it came
// from.
void write_audio_beside(const test::temp_dir& dir, int64_t frames, uint32_t rate)
{
    ASSERT_TRUE(audio::write_aci_file(dir.file("take.aci"), audio::aci_format{rate, 1, frames, 4, true}));
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int64_t k = 0; k < frames; ++k)
        samples[static_cast<size_t>(k)] = static_cast<float>(k);
    std::ofstream(dir.file("take.acd"), std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

// The first sample of the next block the clip's audio sends to the devices; -1 when none comes in time.
float next_block_start(vci_media_file_decoder& decoder, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    audio::audio_buffer_ptr block;
    if (!test::wait_until([&] { return (block = decoder.get_audio_queue().pop_front()) != nullptr; }, limit))
        return -1;
    float first = -1;
    if (block->frame_count() > 0)
        std::memcpy(&first, block->data(), sizeof first);
    return first;
}

class vci_decoder_audio : public ::testing::Test {
protected:
    void SetUp() override { audio::audio_device_manager::instance().start_device(rate, 480); }
    void TearDown() override { audio::audio_device_manager::instance().stop_device(); }
    static constexpr uint32_t rate = 48000;
    test::temp_dir dir;
};

TEST_F(vci_decoder_audio, the_audio_beside_a_clip_opens_with_a_volume_and_follows_seeks_and_the_clock)
{
    // 100 frames at 25 fps and 4 s of audio.
    const std::string path = record(dir, 8, 16, 16, 100);
    write_audio_beside(dir, 4 * rate, rate);
    vci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_read_file(path, false));
    EXPECT_TRUE(decoder.has_audio());
    EXPECT_EQ(decoder.get_audio_base_path(), dir.file("take"));
    // Without a volume asked for, the audio stays closed.
    EXPECT_DOUBLE_EQ(decoder.get_volume(), 0.0);
    EXPECT_EQ(next_block_start(decoder, std::chrono::milliseconds(300)), -1);

    decoder.set_volume(100);
    ASSERT_TRUE(decoder.is_open());
    EXPECT_DOUBLE_EQ(decoder.get_volume(), 100.0);
    EXPECT_EQ(decoder.get_audio_channel_count(), 1);
    ASSERT_GE(next_block_start(decoder), 0) << "the audio plays with the clip";

    struct row {
        const char* what;
        std::function<void()> move;
        double seconds; // where the audio must go on from
    };
    const row rows[] = {
        {"seek to the middle", [&] { decoder.seek(0.5); }, 2.0},
        {"the clock set to frame 75 (3 s)", [&] { decoder.set_frame(75, true); }, 3.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        r.move();
        // Blocks made before the move may still be queued: the first one from the new place shows it.
        float start = -1;
        for (int n = 0; n < 50; ++n) {
            start = next_block_start(decoder);
            if (std::fabs(start - r.seconds * rate) < 0.1 * rate)
                break;
        }
        EXPECT_NEAR(start, r.seconds * rate, 0.1 * rate);
    }

    // A volume of 0 closes the audio again; the clip still has it.
    decoder.set_volume(0);
    EXPECT_TRUE(decoder.is_open());
    EXPECT_DOUBLE_EQ(decoder.get_volume(), 0.0);
    EXPECT_TRUE(decoder.has_audio());
}

// The layer sets the volume every frame: a clip whose audio cannot play must not be reopened (and sent back to
// its first frame) each time.
TEST_F(vci_decoder_audio, an_audio_only_description_opens_without_pictures_and_plays_the_audio_beside_it)
{
    // 100 frames at 25 fps described, 4 s of audio beside; the type written as vci_info writes it.
    vci_info info;
    info.vci_type = static_cast<int32_t>(vci_type::aci);
    info.frame_count = 100;
    info.frame_rate = 25;
    {
        std::ofstream out(dir.file("take.vci"), std::ios::binary);
        info.write(out);
    }
    write_audio_beside(dir, 4 * rate, rate);
    vci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_read_file(dir.file("take.vci"), true));
    EXPECT_FALSE(decoder.has_video());
    EXPECT_TRUE(decoder.has_audio());
    EXPECT_EQ(decoder.get_codec(), 6);
    EXPECT_EQ(decoder.get_frame_count(), 100);
    EXPECT_DOUBLE_EQ(decoder.get_duration(), 4.0);
    gl::texture_rectangle texture(false);
    EXPECT_FALSE(decoder.get_frame_texture(texture, 3, false));
    picture::picture_rgba picture;
    EXPECT_FALSE(decoder.get_frame_rgba_picture(picture, 3));

    decoder.set_volume(100);
    ASSERT_TRUE(decoder.is_open());
    ASSERT_GE(next_block_start(decoder), 0) << "the audio plays";
    decoder.seek(0.5); // frame 49: 1.96 s
    float first = -1;
    for (int i = 0; i < 50 && first < rate; ++i)
        first = next_block_start(decoder);
    EXPECT_NEAR(first / rate, 49 / 25.0, 0.2);
    decoder.close();
    EXPECT_FALSE(decoder.is_open());
}

TEST_F(vci_decoder_audio, a_clip_without_playable_audio_keeps_playing_where_it_stands_when_a_volume_is_set)
{
    struct row {
        const char* what;
        const char* audio_info; // nullptr: no audio clip
        bool has_audio;
    };
    for (const row r :
         {row{"no audio clip", nullptr, false}, row{"an audio clip that is not valid", "garbage\n", true}}) {
        SCOPED_TRACE(r.what);
        test::temp_dir folder;
        const std::string path = record(folder, 8, 16, 16, 100);
        if (r.audio_info != nullptr) {
            test::write_file(folder.file("take.aci"), r.audio_info);
            test::write_file(folder.file("take.acd"), std::string(400, '\0'));
        }
        vci_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_read_file(path, false));
        EXPECT_EQ(decoder.has_audio(), r.has_audio);
        // The first volume may reopen the clip to try the audio; later ones must not.
        decoder.set_volume(80);
        for (const double volume : {60.0, 40.0}) {
            decoder.seek(0.5);
            decoder.set_volume(volume);
            EXPECT_TRUE(decoder.is_open());
            EXPECT_DOUBLE_EQ(decoder.get_position(), 49.0 / 99) << "the volume " << volume << " reopened the clip";
            EXPECT_DOUBLE_EQ(decoder.get_volume(), 0.0);
        }
    }
}

} // namespace
} // namespace vesk::video
