#pragma once

// player: the media player a layer steers (three per layer: current, outgoing and preloaded). Decoding
// arrives with the media decoding library, which installs its players through set_player_factory; until
// then make_player gives the still-picture player (still_picture_player.h), which plays pictures and says
// why it opens nothing else. This class itself is the null player: it opens nothing, answers "closed" and
// neutral values, and logs once per run that media playback is not available.
//
// Threads: a player belongs to its layer (main or drawing thread, and the layer's preload thread while it
// opens the next clip).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vesk::gl {
class texture_rectangle;
}

namespace vesk::show {

// The part of the media frame a player decodes (all zero while closed): the decoded size, the full size of
// the media and where the decoded part lies in it, in pixels.
struct decoded_region {
    int32_t decoded_width = 0;
    int32_t decoded_height = 0;
    int32_t full_width = 0;
    int32_t full_height = 0;
    int32_t offset_x = 0;
    int32_t offset_y = 0;

    bool operator==(const decoded_region&) const = default;
};

class player {
public:
    player() = default;
    virtual ~player() = default;
    player(const player&) = delete;
    player& operator=(const player&) = delete;

    // Opens a media file, closing the previous one; true when it opened.
    virtual bool open(const std::string& path, bool flag, bool frame_accurate);
    virtual void close() {}
    virtual bool is_open() const { return false; }
    virtual bool is_playing() const { return false; }
    virtual void play() {}
    virtual void pause() {}
    virtual std::string get_file_name() const { return {}; }
    virtual int32_t get_decoder_type() const { return -1; }

    // The decoder's current frame (0 without decoder), and the frame position of a kind (-1 when closed).
    virtual int64_t get_frame(bool exact) const;
    virtual int64_t get_frame_position(int32_t kind) const;
    virtual void set_frame(int64_t frame, bool force);
    virtual double get_media_frame_rate() const { return 0.0; }
    virtual void set_in_point(int64_t frame);
    virtual void set_out_point(int64_t frame);
    virtual void set_play_mode(int32_t mode);
    virtual double get_speed() const { return 0.0; }
    virtual void set_speed(double speed);
    virtual double get_volume() const { return 0.0; }
    virtual void set_volume(double volume);
    virtual int32_t get_width() const { return 0; }
    virtual int32_t get_height() const { return 0; }

    // --- Audio, decoding options and pictures (what the layer render asks per frame) -------------------
    // Whether the open media has sound the player plays.
    virtual bool has_audio() const { return false; }
    // Output channel -> media channel (-1: silent); empty: output i plays media channel i.
    virtual void set_audio_channel_map(const std::map<int32_t, int32_t>& map);
    // How far (seconds) the sound may drift from the picture before the player corrects it.
    virtual void set_audio_sync_tolerance(double seconds);
    virtual bool get_frame_accurate() const { return frame_accurate_; }
    virtual void set_frame_accurate(bool on) { frame_accurate_ = on; }
    // Mixes the two frames around a fractional position (render_frame's phase) instead of showing one.
    virtual void set_frame_blending(bool on);
    // The visible part of the frame in [0, 1] (x0, y0, x1, y1); the player may decode only that part.
    virtual void set_decode_region(double x0, double y0, double x1, double y1);
    virtual decoded_region get_decoded_region() const { return {}; }
    // Whether a frame can be given now (open and decoded at least once).
    virtual bool has_picture() const { return false; }
    // Puts a picture into target, which may afterwards share the player's own storage (no copy): the
    // frame the decoder shows now, the frame at a fractional position (phase: the fraction, for blending),
    // or one whole frame. False, target unchanged, when there is none. Drawing thread, GL context current.
    // A target that may share the player's storage is reset (texture::reset) before anything draws into it.
    virtual bool render_current_frame(gl::texture_rectangle& target);
    virtual bool render_frame(gl::texture_rectangle& target, double frame, double phase);
    virtual bool get_frame_texture(gl::texture_rectangle& target, int64_t frame);
    // Playing position in frames (the render copy hands it from one player to the other).
    virtual int64_t get_position() const { return get_frame(true); }
    virtual void set_position(int64_t frame) { set_frame(frame, true); }

private:
    bool frame_accurate_ = true;
};

using player_factory = std::function<std::unique_ptr<player>()>;

// Installs the decoding library's players (an empty factory restores the null player). Main thread, before
// layers are made.
void set_player_factory(player_factory factory);
std::unique_ptr<player> make_player();

} // namespace vesk::show
