#pragma once

// still_picture_player: a player for still pictures (PNG, JPEG, TIFF, EXR, PPM/PGM) over the picture
// library. open reads the file into memory (the preload thread may do it); the first render on the drawing
// thread uploads it once into the player's own rectangle texture, and every frame after hands that texture
// out without copying. A still has one frame: every frame position shows it, at the media frame rate of the
// show clock. It plays no sound.
//
// make_player gives this player while no other is installed (install_still_picture_player says so
// explicitly); a video player installed later through set_player_factory takes over.
//
// Threads: open and close on the layer's thread or its preload thread (never both at once: the layer
// waits for the preload to end before it uses the player); renders on the drawing thread.

#include "vesk/gl/texture_rectangle.h"
#include "vesk/show/player.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::show {

class still_picture_player : public player {
public:
    still_picture_player() = default;
    ~still_picture_player() override;

    // Whether the extension (with or without the dot, any case) names a picture this player reads.
    static bool reads_extension(const std::string& extension);

    bool open(const std::string& path, bool flag, bool frame_accurate) override;
    void close() override;
    bool is_open() const override { return open_; }
    bool is_playing() const override { return open_ && speed_ != 0.0; }
    void play() override;
    void pause() override;
    std::string get_file_name() const override { return file_name_; }
    int32_t get_decoder_type() const override { return open_ ? decoder_type_still : -1; }

    int64_t get_frame(bool exact) const override;
    int64_t get_frame_position(int32_t kind) const override;
    void set_frame(int64_t frame, bool force) override;
    double get_media_frame_rate() const override;
    double get_speed() const override { return speed_; }
    void set_speed(double speed) override { speed_ = speed; }
    double get_volume() const override { return volume_; }
    void set_volume(double volume) override { volume_ = volume; }
    int32_t get_width() const override { return open_ ? width_ : 0; }
    int32_t get_height() const override { return open_ ? height_ : 0; }

    decoded_region get_decoded_region() const override;
    bool has_picture() const override { return open_; }
    bool render_current_frame(gl::texture_rectangle& target) override;
    bool render_frame(gl::texture_rectangle& target, double frame, double phase) override;
    bool get_frame_texture(gl::texture_rectangle& target, int64_t frame) override;

    // How many times the picture went to GL since it was opened (1 once drawn).
    int32_t upload_count() const { return upload_count_; }

    // The decoder type a still reports (not 3: the layer keeps its speed at 0).
    static constexpr int32_t decoder_type_still = 10;

private:
    bool upload();

    bool open_ = false;
    std::string file_name_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // RGBA rows bottom-up (GL's order), 16-bit halves for EXR, bytes otherwise; dropped after the upload.
    std::vector<uint8_t> pixels_;
    bool half_float_ = false;
    gl::texture_rectangle texture_;
    bool uploaded_ = false;
    int32_t upload_count_ = 0;
    int64_t frame_ = 0;
    double speed_ = 0.0;
    double volume_ = 0.0;
};

// make_player gives a still_picture_player from now on (main thread, before layers are made).
void install_still_picture_player();

} // namespace vesk::show
