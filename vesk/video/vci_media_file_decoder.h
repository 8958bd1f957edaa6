#pragma once

#include "vesk/audio/aci_media_file_decoder.h"
#include "vesk/gl/texture_pbo.h"
#include "vesk/media/media_file_decoder.h"
#include "vesk/video/vci_frame_reader.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::video {

class h264_hw_decoder;
class yuv_hw_converter;

// Plays the system's own clips: an information file ".vci" and its data files ".vcd" beside it (vci_info.h).
// Uncompressed frames are read unbuffered and turned into the layer's texture by the YUV converter. With the menu
// setting "VCI dual-PBO" on when the clip opens (and a format the pixel buffers take, not YA14), a frame is read
// straight into a mapped GL pixel buffer on the rendering thread (through the system cache when the mapping is not
// on the sector grid); otherwise into the read buffer pool (vci_frame_reader.h), ahead of the play position by the
// reader thread when auto start is on. The CPU pictures always come through the pool.
// H.264 clips (types 2 and 3) keep every frame record in the one data file "name0.vcd" at the frame offsets of
// the clip information; a decoder from the decoder pool (h264_hw_decoder.h, keyed by the clip's format block)
// delivers the asked frame and decodes the next one in the direction of play ahead. CPU pictures are not made
// from H.264 clips.
//
// Audio: an audio clip "name.aci" with its "name.acd" beside the information file plays along through an embedded
// audio clip decoder, opened only while a volume above 0 is asked for (set_volume reopens the clip to open or
// close it). Seeks, speed, play mode and in/out points are passed on, and the audio is moved to the video's time
// when it drifts by more than the sync tolerance (0.075 s). Its blocks go to get_audio_queue for the devices.
//
// An audio-only description (clip type 6) opens without pictures: its clock runs over its frame count at its rate
// and the audio clip beside it plays as above; texture and picture requests answer false.
//
// Open rules: an information file that cannot be read, that has no frames, an H.264 clip whose format block is
// unusable or whose data file does not open, or a clip type this decoder does not play fails the open with "UNABLE TO READ VCI FILE" and leaves the decoder closed. `seek` takes positions outside
// 0..1 clamped.
//
// Threads: the thread that renders the layer, the layer's preload thread while it opens, and the reader thread.
// Lock order: decoder mutex, then the reader's read mutex (for H.264 clips the H.264 stream's mutex, then the
// H.264 decoder's own), then the pool's mutex, then the pixel buffer's. The reader thread takes the decoder mutex
// only to copy the play state, never while holding the read mutex. The H.264 decoder is made and handed back to
// the pool on the thread that opens and closes the clip; it is given frames on the rendering thread.
class vci_media_file_decoder : public media::media_file_decoder {
public:
    vci_media_file_decoder();
    explicit vci_media_file_decoder(const std::string& path);
    ~vci_media_file_decoder() override;

    // Opens the clip at `path` (".vci" appended when missing; anything after ".vci" ignored); with auto start the
    // reader thread reads ahead.
    bool open_read_file(const std::string& path, bool auto_start);
    // Data file i: the base name, i and ".vcd" beside the information file.
    std::string get_data_file_name(int32_t index) const;
    const std::string& get_info_path() const { return info_path_; }
    int64_t get_frame_size() const;
    int32_t get_buffer_count() const;
    // Frame reads bypass the system cache (false on file systems that refuse it, such as tmpfs).
    bool reads_unbuffered() const;
    // Megabytes of frame data read since the clip opened.
    uint64_t get_bytes_read() const;
    // Frames of the open clip are read into mapped GL pixel buffers ("VCI dual-PBO", taken at open).
    bool get_using_pbo() const;

    int get_type() const override { return static_cast<int>(media::decoder_type::vci); }
    void close() override;
    bool open_file(const std::string& path) override { return open_read_file(path, true); }
    bool is_open() const override;
    bool is_playing() const override;
    void play() override { set_speed(1.0); }
    void pause() override { set_speed(0.0); }
    void stop() override;
    void step_backward(int frames) override;
    void step_forward(int frames) override;
    void set_speed(double speed) override;
    double get_speed() const override;
    void seek(double position) override;
    double get_position() const override;
    void seek_time(double seconds) override;
    double get_time() const override;
    void set_frame(int64_t frame, bool exact) override;
    int64_t get_frame(bool exact) const override;
    double get_frame_phase() const override;
    int64_t get_display_frame(int64_t frame, bool no_bounce) const override;
    bool is_loop() const override;
    void set_loop(bool loop) override;
    void set_in_point(int frame) override;
    void set_out_point(int frame) override;
    int get_in_point() const override;
    int get_out_point() const override;
    bool touch_files() override;
    double get_frame_rate() const override;
    void set_frame_rate(double rate) override;
    int get_frame_count() const override;
    double get_duration() const override;
    bool has_video() const override;
    int get_width() const override;
    int get_height() const override;
    int get_display_width() const override;
    int get_display_height() const override;
    int get_codec() const override;
    void set_pixel_format(int format) override;
    int get_pixel_format() const override;
    void set_play_mode(int mode) override;
    int get_play_mode() const override;
    bool has_stream_window() const override;
    media::stream_window get_stream_window() const override;
    bool get_auto_start() const override;
    void set_auto_start(bool on) override;
    void set_visible_area(double x0, double y0, double x1, double y1) override;
    bool has_audio() const override;
    int get_audio_channel_count() const override;
    double get_volume() const override;
    void set_volume(double volume) override;
    media::channel_map get_output_channel_map() const override;
    void set_output_channel_map(const media::channel_map& map) override;
    media::channel_map get_channel_gain_map() const override;
    void set_channel_gain_map(const media::channel_map& map) override;
    double get_audio_sync_tolerance() const override;
    void set_audio_sync_tolerance(double seconds) override;
    // The folder and base name of the clip, without extension: where its audio clip lies.
    std::string get_audio_base_path() const;
    // The blocks of the audio beside the clip, for the audio devices to mix.
    audio::audio_buffer_queue& get_audio_queue() { return audio_.get_queue(); }

    bool get_frame_texture(gl::texture_rectangle& target, int frame, bool force) override;
    bool get_frame_texture_at(gl::texture_rectangle& target, double position) override;
    bool get_current_frame_texture(gl::texture_rectangle& target) override;
    bool get_rgba_picture(picture::picture_rgba& target) override { return get_frame_rgba_picture(target, -1); }
    bool get_rgb_picture(picture::picture_rgb& target) override { return get_frame_rgb_picture(target, -1); }
    // index -1: the clock's current frame.
    bool get_frame_rgba_picture(picture::picture_rgba& target, int index);
    bool get_frame_rgb_picture(picture::picture_rgb& target, int index);

    void set_read_region(double start, double length);

private:
    bool read_info();
    // Takes a decoder from the pool for the clip's format block and opens the data file; false (logged) when
    // either fails.
    bool open_h264_locked();
    // Hands the H.264 decoder back to the pool (it finishes the request that reads the stream first), then
    // closes the stream.
    void close_h264_locked();
    bool get_texture_h264(gl::texture_rectangle& target, int32_t frame);
    // Moves the audio to t seconds when it is further from it than the sync tolerance.
    void sync_audio_locked(double seconds);
    void close_locked();
    vci_play_state play_state_locked() const;
    int64_t display_frame_locked(int64_t frame, bool no_bounce) const;
    int64_t clock_frame_locked(bool exact) const;
    void restart_clock_locked(int64_t frame);
    // The upload size and orientation of the band read.
    void upload_shape(int32_t& w, int32_t& h, bool& rotated) const;
    // The banded side of a clip shown in part: the whole pairs of rows or columns the band's reads take.
    int32_t banded_side_locked(int32_t side) const;
    bool upload_frame(gl::texture_rectangle& target, const mem_buffer& buffer);
    // The pixel-buffer path: frame c read straight into the next mapped pixel buffer, then converted; a failed
    // read is dropped and the texture keeps the last frame.
    bool get_texture_pbo(gl::texture_rectangle& target, int32_t frame);
    mem_buffer* acquire_locked(int32_t frame);

    mutable std::recursive_mutex mutex_;
    vci_frame_reader reader_;
    std::unique_ptr<yuv_hw_converter> converter_; // made on the first upload, on the rendering thread
    // The pixel-buffer ring, made and destroyed on the rendering thread. The setting is taken at open, so a clip
    // never changes path while a read or the reader thread runs.
    std::unique_ptr<gl::texture_pbo> pbo_;
    std::array<int32_t, 3> pbo_shape_{}; // width, height, pixel format the ring was made for
    bool use_pbo_ = false;
    // The clip's primaries as the converter takes them, found once from its chromaticities when it opens.
    int32_t primaries_ = static_cast<int32_t>(color::primaries::rec_709);
    std::string info_path_;
    std::string directory_;
    std::string base_name_;
    int32_t current_frame_ = 0;
    int32_t last_delivered_frame_ = -1;
    int64_t clock_start_ms_ = 0;
    int64_t clock_start_frame_ = 0;
    int32_t frames_per_file_ = 0;
    int32_t in_point_ = 0;
    int32_t out_point_ = 0;
    double frame_rate_ = 29.97;
    double speed_ = 1.0;
    double region_start_ = 0.0;
    double region_length_ = 1.0;
    int32_t clip_type_ = 1;
    int32_t pixel_format_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t original_width_ = 0;
    int32_t original_height_ = 0;
    int32_t frame_count_ = 0;
    int32_t data_file_count_ = 0;
    int32_t play_mode_ = 0;
    bool valid_ = false;
    bool auto_start_ = false;
    bool has_split_ = false;
    media::stream_window split_window_;

    // H.264 clips
    std::array<uint8_t, 64> h264_format_{};
    std::vector<uint64_t> h264_offsets_;
    std::mutex h264_read_mutex_; // the stream, while a request reads it
    std::ifstream h264_stream_;
    std::unique_ptr<h264_hw_decoder> h264_decoder_;
    int32_t last_uploaded_frame_ = -1;

    // Audio beside the clip; wanted and the tolerance survive a close.
    audio::aci_media_file_decoder audio_;
    bool has_audio_file_ = false;
    bool audio_open_ = false;
    bool audio_refused_ = false; // wanted, there, and its open failed: not retried until the clip opens again
    bool audio_wanted_ = false;
    std::atomic<double> audio_sync_tolerance_{0.075};
};

} // namespace vesk::video
