#include "vesk/video/vci_media_file_decoder.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/gl/texture_rectangle.h"
#include "vesk/video/uncompressed_vci_encoder.h"
#include "vesk/video/vci_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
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
    ASSERT_TRUE(decoder.open_read_file(path, true));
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

} // namespace
} // namespace vesk::video
