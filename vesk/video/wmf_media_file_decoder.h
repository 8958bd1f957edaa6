#pragma once

// wmf_media_file_decoder: plays movie files that are not in one of the system's own clip formats (".mov",
// ".avi", ".mp4", ".mpg", ".m2v", ".mkv", ".wmv", ".ts"), type id 4. Frame-pulled and synchronous: no thread
// and no clock of its own; while the clip plays, every texture request reads and decodes one more sample, so
// the clip advances one frame per rendered frame of the show.
//
// Decode paths (get_codec, pixel format):
//   1 QuickTime uncompressed "raw "  packets unpacked by size (frame_unpack.h)   1 "Uncompressed", 13 ARGB / 9 RGB
//   2 QuickTime Animation "rle "     run-length updates of the previous frame     7 "Animation",    8 BGRA / 1 BGR
//   3 ProRes                         16-bit big-endian ARGB ("b64a")               9 "Apple Pro-Res", 31 ARGB64
//   4 everything else                10-bit 4:2:0 P010, or RGB32 for RGB sources   2 "H264",         33 P016 / 34 BGR32
//   5 CineForm                       16-bit big-endian ARGB                        11 "Cineform",    31 ARGB64
// The samples come from wmf_source_reader (FFmpeg on Linux). Frame size and alpha come from the file's MP4
// sample description (mp4_probe.h); a stream without frame rate falls back on the file's CineForm track and
// then on 29.97.
//
// Failures: an open fails, closed again, when the file cannot be read, has no usable video stream or its
// first frame cannot be decoded; each names the file. A sample that fails later is reported (at most once a
// second) and the previous picture stays. Pictures larger than 16384 on a side are resampled down to it.
//
// Textures: P010 frames are turned into RGB on the GPU by the decoder's yuv_hw_converter with the rows the
// stream states (BT.709, or BT.601 for BT.470BG and SMPTE 170M); a stream that states none gets Rec.601 below
// 720 lines and Rec.709 from 720 up; the "Convert Rec 601" setting makes every one Rec.601. The other
// pictures are uploaded as they are and drawn upright into the caller's texture.
//
// Threads: no lock. The owner (the player) serialises every call; it may open on its preload thread and
// request textures on its render thread. Texture requests need a current GL context; the converter is made
// on the first one.

#include "vesk/audio/wmf_audio_reader_module.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/media_file_decoder.h"
#include "vesk/video/wmf_source_reader.h"
#include "vesk/video/yuv_hw_converter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::video {

// Decode paths (decode_path).
enum class wmf_decode_path : int32_t {
    none = 0,
    uncompressed = 1,
    animation = 2,
    prores = 3,
    decoded = 4,
    cineform = 5,
};

class wmf_media_file_decoder : public media::media_file_decoder {
public:
    wmf_media_file_decoder();
    ~wmf_media_file_decoder() override;

    int get_type() const override { return static_cast<int>(media::decoder_type::image); }

    void close() override { release(); }
    bool open_file(const std::string& path) override;
    bool is_open() const override;
    bool is_playing() const override { return is_open() && is_playing_; }
    void step_forward(int frames) override;
    void set_speed(double rate) override;
    double get_speed() const override { return speed_; }
    void set_frame(int64_t frame, bool force) override;
    int64_t get_frame(bool exact) const override;
    double get_frame_rate() const override;
    int get_frame_count() const override;
    double get_duration() const override { return duration_; }
    bool has_video() const override { return true; }
    bool has_alpha() const override;
    int get_width() const override;
    int get_height() const override;
    int get_codec() const override;
    int get_pixel_format() const override { return pixel_format_; }
    // The movie's sound, read by its own module (the volume is kept, never applied here).
    bool has_audio() const override { return audio_module_ != nullptr; }
    bool extract_audio_tracks(const std::string& info_path, const std::string& data_path,
                              media::extraction_progress& progress) override;
    double get_volume() const override { return volume_; }
    void set_volume(double volume) override { volume_ = volume; }
    bool get_current_frame_texture(gl::texture_rectangle& target) override;
    bool get_rgba_picture(picture::picture_rgba& target) override;
    bool get_rgb_picture(picture::picture_rgb& target, int& format) override;
    bool get_rgb_picture(picture::picture_rgb& target) override;
    using media_file_decoder::get_rgba_picture;

    // Closes the clip and returns to the state of a new decoder (volume and audio module kept until the next
    // open).
    virtual void release();

    // Reads and decodes one sample; false when it failed (the previous picture stays).
    bool process_next_frame();
    wmf_decode_path decode_path() const { return decode_path_; }
    const std::string& fourcc() const { return fourcc_; }
    int frames_read() const { return frames_read_; }
    // The 16-bit ARGB picture of the ProRes and CineForm paths, big-endian samples as decoded.
    const picture::picture<uint16_t, 4>& rgba16_picture() const { return rgba16_picture_; }

private:
    bool configure_decoder(std::string& error);
    void limit_picture_size();
    bool upload(gl::texture_rectangle& target);

    picture::picture_rgba rgba_picture_;
    picture::picture_rgb rgb_picture_;
    picture::picture<uint16_t, 4> rgba16_picture_;
    std::string fourcc_;
    std::string file_name_;
    mutable double frame_rate_ = 0.0;
    double duration_ = 0.0;
    double current_time_ = 0.0;
    double speed_ = 0.0;
    int pixel_format_ = static_cast<int>(media::pixel_format::rgb);
    int bits_per_pixel_ = 32;
    wmf_decode_path decode_path_ = wmf_decode_path::none;
    bool has_alpha_ = false;
    bool is_playing_ = false;
    bool seek_pending_ = false;
    int frames_read_ = 0;
    uint32_t frame_width_ = 0;
    uint32_t frame_height_ = 0;
    double volume_ = 0.0;
    wmf_source_reader reader_;
    wmf_sample sample_;
    std::vector<uint8_t> scratch_;
    gl::texture_rectangle texture_;
    std::unique_ptr<yuv_hw_converter> yuv_converter_;
    std::unique_ptr<audio::wmf_audio_reader_module> audio_module_;
};

} // namespace vesk::video
