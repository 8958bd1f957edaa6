#pragma once

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/media_file_decoder.h"
#include "vesk/video/linux/overlapped_file.h"
#include "vesk/video/mem_buffer.h"
#include "vesk/video/vc4_file.h"
#include "vesk/video/yuv_hw_converter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::video {

// Plays ".vc4" clips (vc4_file.h): for the visible area at the configured level of detail ("Mipmap Level"), only
// the tile rows that cover it are read, unbuffered when the file's layout lies on the sector grid, and put back
// together into the texture. `get_frame_texture` draws the frame requested by the previous call and requests the
// new one, so the texture shows the frame asked for one call earlier while the next one is read.
//
// Frames are put back together on the GPU into the texture (RGBA 8-bit, the picture's first row at texture row 0):
// RGB (9), UYVY (3) and YA16 (16) tiles by one shared fragment program each (UYVY and YA16 through the BT.601
// rows), uploaded as they were read and drawn in one call; the other formats the YUV converter takes, tile by tile
// through it (Rec.709 rows unless "Convert Rec 601" is on). Formats neither draws are refused at open with a log line. Tiles are blended into
// the cleared texture with source alpha and one minus source alpha, so a YA16 pixel of alpha a lands as colour x a
// with alpha a x a (opaque tiles land as they are).
//
// Threads: the thread that renders the layer (GL context current). Decoders on several render threads draw at
// once: the shared programs' uniforms are set and drawn with under one process-wide lock.
class vc4_media_file_decoder : public media::media_file_decoder {
public:
    vc4_media_file_decoder();
    ~vc4_media_file_decoder() override;

    int get_type() const override { return static_cast<int>(media::decoder_type::vc4); }
    void close() override;
    bool open_file(const std::string& path) override;
    bool is_open() const override { return valid_; }
    bool is_playing() const override { return speed_ != 0; }
    void play() override { set_speed(1.0); }
    void pause() override { set_speed(0.0); }
    void stop() override;
    void step_backward(int frames) override { set_frame(get_frame(false) - frames, false); }
    void step_forward(int frames) override { set_frame(get_frame(false) + frames, false); }
    void set_speed(double speed) override;
    double get_speed() const override { return speed_; }
    void seek(double position) override;
    double get_position() const override;
    void seek_time(double seconds) override;
    double get_time() const override { return get_duration() * get_position(); }
    void set_frame(int64_t frame, bool exact) override;
    int64_t get_frame(bool exact) const override;
    int64_t get_display_frame(int64_t frame, bool no_bounce) const override;
    bool is_loop() const override { return loop_; }
    void set_loop(bool loop) override { loop_ = loop; }
    double get_frame_rate() const override { return header_.frame_rate_1000 / 1000.0; }
    void set_frame_rate(double rate) override;
    int get_frame_count() const override { return static_cast<int>(header_.frame_count); }
    double get_duration() const override;
    bool has_video() const override { return true; }
    int get_width() const override { return static_cast<int>(header_.widths[0]); }
    int get_height() const override { return static_cast<int>(header_.heights[0]); }
    int get_codec() const override { return 8; }
    int get_pixel_format() const override { return valid_ ? static_cast<int>(header_.video_format) : -1; }
    bool has_stream_window() const override { return true; }
    media::stream_window get_stream_window() const override;
    void set_visible_area(double x0, double y0, double x1, double y1) override;
    void set_detail_level(int level) override { detail_level_ = level; }
    int get_detail_level() const override { return detail_level_; }
    bool get_frame_texture(gl::texture_rectangle& target, int frame, bool force) override;
    bool get_frame_texture_at(gl::texture_rectangle& target, double seconds) override;
    bool get_current_frame_texture(gl::texture_rectangle& target) override;

    // The clip's reads bypass the system cache.
    bool reads_unbuffered() const { return file_.direct(); }

private:
    void draw(gl::texture_rectangle& target);
    void request(int32_t frame);
    uint32_t chosen_level() const;

    int64_t clock_start_ms_ = 0;
    int64_t clock_start_frame_ = 0;
    double speed_ = 0.0;
    bool loop_ = true;
    bool valid_ = false;
    int detail_level_ = 0;
    double area_[4] = {0, 0, 1, 1};
    vc4_header header_;
    overlapped_file file_;
    std::unique_ptr<mem_buffer> read_buffer_;
    gl::framebuffer framebuffer_{0, true};
    gl::texture_rectangle scratch_{true};
    yuv_hw_converter converter_;
    int32_t requested_frame_ = -1;
    vc4_read_window requested_;
    int32_t drawn_frame_ = -1;
    vc4_read_window drawn_;
};

} // namespace vesk::video
