#pragma once

// media_player_adapter: the show's player (player.h) over the media player (vesk/media/player.h), so a
// layer plays every file the installed decoders open (movies, own clips, image sequences, stills, audio
// files) with the media player's frame blending for VCI clips. Stills that no installed decoder opens
// still play through the still-picture player, so pictures show even before the video decoders are
// installed. make_player gives this player while no other factory is installed.
//
// Threads: as the show's player: the layer's thread, and its preload thread while it opens.

#include "vesk/media/player.h"
#include "vesk/show/player.h"
#include "vesk/show/still_picture_player.h"

#include <memory>
#include <string>

namespace vesk::show {

class media_player_adapter : public player {
public:
    media_player_adapter();
    ~media_player_adapter() override;

    bool open(const std::string& path, bool flag, bool frame_accurate) override;
    void close() override;
    bool is_open() const override;
    bool is_playing() const override;
    void play() override;
    void pause() override;
    std::string get_file_name() const override;
    int32_t get_decoder_type() const override;

    int64_t get_frame(bool exact) const override;
    int64_t get_frame_position(int32_t kind) const override;
    void set_frame(int64_t frame, bool force) override;
    double get_media_frame_rate() const override;
    void set_in_point(int64_t frame) override;
    void set_out_point(int64_t frame) override;
    void set_play_mode(int32_t mode) override;
    double get_speed() const override;
    void set_speed(double speed) override;
    double get_volume() const override;
    void set_volume(double volume) override;
    int32_t get_width() const override;
    int32_t get_height() const override;

    bool has_audio() const override;
    void set_audio_channel_map(const std::map<int32_t, int32_t>& map) override;
    void set_audio_sync_tolerance(double seconds) override;
    void set_frame_blending(bool on) override;
    void set_decode_region(double x0, double y0, double x1, double y1) override;
    decoded_region get_decoded_region() const override;
    bool has_picture() const override;
    bool render_current_frame(gl::texture_rectangle& target) override;
    bool render_frame(gl::texture_rectangle& target, double frame, double phase) override;
    bool get_frame_texture(gl::texture_rectangle& target, int64_t frame) override;

    // The media player behind the adapter (tests, and owners that need the decoder).
    media::player& media_player() { return media_; }
    // Whether the open file plays through the still-picture player.
    bool playing_still() const { return still_ != nullptr; }

private:
    media::player media_;
    std::unique_ptr<still_picture_player> still_;
};

// A new media player adapter (the default of make_player).
std::unique_ptr<player> make_media_player();

// make_player gives a media_player_adapter from now on (main thread, before layers are made).
void install_media_player();

} // namespace vesk::show
