#pragma once

// media_file_decoder: the one interface through which the system plays a media file (own clips, movies,
// stills, image sequences, audio). The player (player.h) owns one decoder at a time and picks its class
// from the file; layers reach decoders only through the player. Every operation is virtual with a harmless
// default, so a decoder overrides only what its medium supports and a caller never asks which class it
// holds: getters answer neutral values (0, false, -1, empty) when nothing is open.
//
// Decoders are always held through std::shared_ptr<media_file_decoder>.
//
// Derived classes and their type ids (get_type):
//   0 vci_media_file_decoder (vesk/video)        1 aci_media_file_decoder (vesk/audio)
//   4 image, image-sequence and wmf movie decoders (vesk/video)
//   5 wmf_audio_file_decoder (vesk/audio)         8 vc4_media_file_decoder (vesk/video)
// Only type 0 takes part in the player's frame blending.
//
// Threads: a decoder is called from the thread that renders its layer and, while it opens, from the
// layer's preload thread; its own reader, audio or timer thread runs beside them. Decoders that run a
// thread guard their state with their own mutex; this base holds no lock and no mutable state after
// construction.

#include "vesk/color/chromaticities.h"
#include "vesk/media/pixel_format.h"
#include "vesk/media/video_codec.h"
#include "vesk/picture/exr_io.h"
#include "vesk/picture/picture.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::gl {
class texture_rectangle;
}

namespace vesk::media {

// Decoder type ids (get_type); the player answers -1 without decoder.
enum class decoder_type : int32_t {
    none = -1,
    vci = 0,
    aci = 1,
    image = 4, // images, image sequences and movies
    wmf_audio = 5,
    vc4 = 8,
};

// Play modes (set_play_mode, get_play_mode): loop between in and out points, play once and hold at the
// end, or reverse at each end. The VCI decoder also accepts 3 and treats it like ping_pong.
enum class play_mode : int32_t {
    none = -1,
    loop = 0,
    once = 1,
    ping_pong = 2,
};

// The display name of a pixel-format id ("Auto", "BGR", ..., "YA16F"); "-" for ids without a name.
std::string pixel_format_name(int32_t id);
// Whether a pixel-format id carries an alpha channel (8, 10, 12, 13, 16, 17, 30, 31, 37, 39).
bool pixel_format_has_alpha(int32_t id);

// The part of a frame a decoder streams: the frame size, the window size and the window's offset.
struct stream_window {
    int32_t frame_width = 0;
    int32_t frame_height = 0;
    int32_t window_width = 0;
    int32_t window_height = 0;
    int32_t offset_x = 0;
    int32_t offset_y = 0;

    bool operator==(const stream_window&) const = default;
};

// Output channel -> source channel (key -1: every output takes the source channel of its own number; an
// output without entry stays silent), or output channel -> gain as the bit pattern of a 32-bit float.
using channel_map = std::map<int, int>;

// Progress of an audio extraction (extract_audio_tracks), shared between the extracting thread and the
// caller's: done reaches total; the caller steers the extraction through state at any time (pause holds it
// until the state changes, cancel stops it and removes what it wrote).
struct extraction_progress {
    enum state_value : int { running = 0, cancel = 1, pause = 2 };
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};
    std::atomic<int> state{running};
};

// Samples of an audio clip's waveform overview (get_audio_waveform): per channel, min/max pairs.
struct audio_waveform {
    int32_t channels = 0;
    std::vector<float> samples;
};

class media_file_decoder {
public:
    media_file_decoder();
    virtual ~media_file_decoder();
    media_file_decoder(const media_file_decoder&) = delete;
    media_file_decoder& operator=(const media_file_decoder&) = delete;

    virtual int get_type() const = 0;

    // --- Opening and closing ----------------------------------------------------------------------
    virtual void close() {}
    // Closes what was open, opens the file; on failure the decoder is closed again.
    virtual bool open_file(const std::string& /*path*/) { return false; }
    virtual bool is_open() const { return false; }

    // --- Playing and speed (one state seen two ways) ----------------------------------------------
    virtual bool is_playing() const { return false; }
    virtual void play() {}
    virtual void pause() {}
    virtual void stop() {}
    virtual void step_backward(int /*frames*/) {}
    virtual void step_forward(int /*frames*/) {}
    virtual void set_speed(double /*speed*/) {}
    virtual double get_speed() const { return 0.0; }

    // --- Position: 0..1 over frames 0..count-1, seconds, frames --------------------------------------
    virtual void seek(double /*position*/) {}
    virtual double get_position() const { return 0.0; }
    virtual void seek_time(double /*seconds*/) {}
    virtual double get_time() const { return 0.0; }
    virtual void set_frame(int64_t /*frame*/, bool /*force*/) {}
    // exact: the clock's raw frame (may lie outside the play range, negative while running backwards);
    // otherwise the raw frame through get_display_frame(frame, false).
    virtual int64_t get_frame(bool /*exact*/) const { return 0; }
    // How far the clock has moved into the current frame, 0..1.
    virtual double get_frame_phase() const { return 0.0; }
    // The frame to show for a clock frame: within in/out, wrapped (loop), clamped (once), reflected
    // (ping-pong unless no_bounce); clamped to 0..count-1.
    virtual int64_t get_display_frame(int64_t /*frame*/, bool /*no_bounce*/) const { return 0; }
    virtual bool is_loop() const { return false; }
    virtual void set_loop(bool /*loop*/) {}
    virtual void set_in_point(int /*frame*/) {}
    virtual void set_out_point(int /*frame*/) {}
    virtual int get_in_point() const { return 0; }
    virtual int get_out_point() const { return 0; }
    virtual bool touch_files() { return false; }

    // --- Picture facts ------------------------------------------------------------------------------
    virtual double get_frame_rate() const { return 0.0; }
    virtual void set_frame_rate(double /*rate*/) {}
    virtual int get_frame_count() const { return 0; }
    virtual double get_duration() const { return 0.0; }
    virtual bool has_video() const { return false; }
    // Whether the pixel format carries alpha; decides whether the player keeps alpha when it renders.
    virtual bool has_alpha() const { return pixel_format_has_alpha(get_pixel_format()); }
    virtual int get_width() const { return 0; }
    virtual int get_height() const { return 0; }
    virtual int get_display_width() const { return get_width(); }
    virtual int get_display_height() const { return get_height(); }
    // A video_codec value, -1 without one.
    virtual int get_codec() const { return -1; }
    virtual void set_pixel_format(int /*format*/) {}
    // A pixel_format value, -1 without one.
    virtual int get_pixel_format() const { return -1; }
    virtual void set_play_mode(int /*mode*/) {}
    virtual int get_play_mode() const { return -1; }
    virtual bool has_stream_window() const { return false; }
    virtual stream_window get_stream_window() const { return {}; }
    virtual bool get_auto_start() const { return false; }
    virtual void set_auto_start(bool /*on*/) {}
    virtual void set_visible_area(double /*x0*/, double /*y0*/, double /*x1*/, double /*y1*/) {}
    virtual void set_detail_level(int /*level*/) {}
    virtual int get_detail_level() const { return 0; }

    // --- Audio (volume is a percentage: samples are scaled by volume x 0.01) -----------------------------
    virtual bool has_audio() const { return false; }
    virtual int get_audio_channel_count() const { return 0; }
    virtual double get_volume() const { return 0.0; }
    virtual void set_volume(double /*volume*/) {}
    virtual channel_map get_output_channel_map() const;
    virtual void set_output_channel_map(const channel_map& /*map*/) {}
    virtual channel_map get_channel_gain_map() const;
    virtual void set_channel_gain_map(const channel_map& /*map*/) {}
    // Largest drift (seconds) between video and embedded audio before the audio is re-sought.
    virtual double get_audio_sync_tolerance() const { return 0.0; }
    virtual void set_audio_sync_tolerance(double /*seconds*/) {}
    virtual bool extract_audio_tracks(const std::string& /*info_path*/, const std::string& /*data_path*/,
                                      extraction_progress& /*progress*/)
    {
        return false;
    }
    virtual bool get_audio_waveform(const std::string& /*base_path*/, double /*density*/,
                                    std::shared_ptr<audio_waveform>& /*waveform*/, bool& /*complete*/)
    {
        return false;
    }

    // --- Frame delivery (GL context current) ------------------------------------------------------------
    // A given frame; decoders without random access deliver the current one.
    virtual bool get_frame_texture(gl::texture_rectangle& target, int /*frame*/, bool /*force*/)
    {
        return get_current_frame_texture(target);
    }
    // The frame at a 0..1 position (seconds for the VC4 decoder).
    virtual bool get_frame_texture_at(gl::texture_rectangle& target, double /*position*/)
    {
        return get_current_frame_texture(target);
    }
    virtual bool get_current_frame_texture(gl::texture_rectangle& /*target*/) { return false; }
    // The current frame as a CPU picture of four or three 8-bit channels; the overloads with an out
    // parameter store the pixel format first, even when the picture request then fails.
    virtual bool get_rgba_picture(picture::picture_rgba& target, int& format)
    {
        format = get_pixel_format();
        return get_rgba_picture(target);
    }
    virtual bool get_rgba_picture(picture::picture_rgba& /*target*/) { return false; }
    virtual bool get_rgb_picture(picture::picture_rgb& target, int& format)
    {
        format = get_pixel_format();
        return get_rgb_picture(target);
    }
    virtual bool get_rgb_picture(picture::picture_rgb& /*target*/) { return false; }

    // --- Fields the image decoders set ----------------------------------------------------------------
    // Frame-rate override, -1 when unset; the image decoders report it as their rate when positive.
    double get_frame_rate_override() const { return frame_rate_override_; }
    void set_frame_rate_override(double rate) { frame_rate_override_ = rate; }
    // Set when the frame is a 16-bit float picture (EXR), served instead of the 8-bit one.
    bool is_half_float() const { return half_float_; }
    const color::chromaticities& get_chromaticities() const { return chromaticities_; }

protected:
    double frame_rate_override_ = -1.0;
    bool half_float_ = false;
    // Set together with half_float_; nothing reads it.
    bool half_float_companion_ = false;
    color::chromaticities chromaticities_;
};

using media_file_decoder_ptr = std::shared_ptr<media_file_decoder>;

} // namespace vesk::media
