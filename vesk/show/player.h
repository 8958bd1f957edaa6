#pragma once

// player: the media player a layer steers (three per layer: current, outgoing and preloaded). Decoding
// arrives with the media decoding library, which installs its players through set_player_factory; until
// then make_player gives this class itself, the null player: it opens nothing, answers "closed" and
// neutral values, and logs once per run that media playback is not available.
//
// Threads: a player belongs to its layer (main or drawing thread, and the layer's preload thread while it
// opens the next clip).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vesk::show {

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
};

using player_factory = std::function<std::unique_ptr<player>()>;

// Installs the decoding library's players (an empty factory restores the null player). Main thread, before
// layers are made.
void set_player_factory(player_factory factory);
std::unique_ptr<player> make_player();

} // namespace vesk::show
