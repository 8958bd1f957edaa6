#pragma once

// player: what a media clip holds. It opens a media file, picks the decoder class for it by file type,
// keeps that decoder (media_file_decoder.h) and turns the decoder's frame into a GL rectangle texture.
// For VCI clips (decoder type 0) it can blend the two frames on either side of the play position so that
// a clip whose rate differs from the output's still moves smoothly.
//
// Which decoder opens what (file types of media_file_type.h):
//   directory                          image-sequence decoder
//   ".vci" / ".vc4"                    VCI / VC4 clip decoder
//   ".mov" ".avi" ".mp4" ".mpg" ".m2v" ".mkv" ".wmv" ".ts"   movie decoder
//   ".exr" ".jpg" ".jpeg" ".png" ".tga" ".tif" ".tiff"      image decoder
//   ".mp3" ".m4a" ".wav"               audio file decoder
//   anything else (".m4v", ".aif", ".aiff", ".seq", audio clips ...): refused
// The decoder classes live in libraries above this one (vesk_video, vesk_audio); they install their
// makers through set_decoder_makers before players open files.
//
// Threads: a player is used by one thread at a time (the thread that renders its layer, or the preload
// thread that opens it before the layer takes it over). It holds no lock; the decoder serialises its own
// state. GL work happens on the calling thread, which must have a current GL context.

#include "vesk/gl/framebuffer.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/media_file_decoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vesk::media {

// How the player makes each decoder class. An empty maker means that kind is not available: the player
// refuses such files. The makers return a closed decoder; the player opens it.
struct decoder_makers {
    // Image sequence (a directory of numbered images): open_file(path).
    std::function<media_file_decoder_ptr()> image_sequence;
    // VCI clip: opened with the player's auto_start.
    std::function<media_file_decoder_ptr()> vci;
    std::function<bool(media_file_decoder&, const std::string& path, bool auto_start)> open_vci;
    // VC4 clip, movie, audio file: open_file(path).
    std::function<media_file_decoder_ptr()> vc4;
    std::function<media_file_decoder_ptr()> movie;
    std::function<media_file_decoder_ptr()> audio_file;
    // Still image: opened with the player's keep_full_size (no size limit when true).
    std::function<media_file_decoder_ptr()> image;
    std::function<bool(media_file_decoder&, const std::string& path, bool keep_full_size)> open_image;
};

// Installs the decoder makers (main thread, before players open files); an empty record removes them.
void set_decoder_makers(decoder_makers makers);
const decoder_makers& get_decoder_makers();

// Which decoder kind a path asks for ("" when the player refuses it): "image_sequence", "vci", "vc4",
// "movie", "image", "audio_file". A directory is an image sequence; otherwise the extension decides.
std::string decoder_kind_for(const std::string& path);

class player {
public:
    // A player that is not enabled never renders or hands out frames and leaves its textures alone on
    // close (every owner passes true).
    explicit player(bool enabled = true);
    ~player();
    player(const player&) = delete;
    player& operator=(const player&) = delete;

    // Closes, stores the path, picks and opens the decoder. False, player closed, when the path is
    // neither a directory nor a non-empty file, when its type has no decoder, or when the decoder fails
    // (it logs why). keep_full_size goes to the image decoder, auto_start to the VCI decoder.
    bool open(const std::string& path, bool keep_full_size, bool auto_start);
    void close();
    bool is_open() const;

    media_file_decoder_ptr get_decoder() const { return decoder_; }
    int get_decoder_type() const { return decoder_ ? decoder_->get_type() : -1; }

    // absolute: the stored path as stored. Otherwise the path relative to the working directory when it
    // lies under it (the prefix compared without regard to case), in the stored case; the stored path
    // when it does not.
    std::string get_file_name(bool absolute) const;

    void set_frame_blending(bool on);
    bool get_frame_blending() const { return frame_blending_; }

    // The decoder's current frame (exact) at its phase, through render_frame. False without decoder.
    bool render_current_frame(gl::texture_rectangle& target);
    // Frame plus phase into target; blends two frames for VCI clips while frame blending is on.
    bool render_frame(gl::texture_rectangle& target, int64_t frame, double phase);
    // The decoder's current frame (current) or the given frame; false when disabled or closed.
    bool get_frame_texture(gl::texture_rectangle& target, int64_t frame, bool current);

    // --- Forwarded to the decoder (defaults without one) -----------------------------------------------
    bool is_playing() const { return decoder_ ? decoder_->is_playing() : false; }
    void play();
    void pause();
    void set_speed(double speed);
    double get_speed() const { return decoder_ ? decoder_->get_speed() : 0.0; }
    void seek(double position);
    double get_position() const { return decoder_ ? decoder_->get_position() : 0.0; }
    void set_frame(int64_t frame, bool force);
    int64_t get_frame(bool exact) const { return decoder_ ? decoder_->get_frame(exact) : 0; }
    void set_in_point(int frame);
    void set_out_point(int frame);
    int get_in_point() const { return decoder_ ? decoder_->get_in_point() : 0; }
    int get_out_point() const { return decoder_ ? decoder_->get_out_point() : 0; }
    double get_frame_rate() const { return decoder_ ? decoder_->get_frame_rate() : 0.0; }
    int get_frame_count() const { return decoder_ ? decoder_->get_frame_count() : 0; }
    bool has_video() const { return decoder_ ? decoder_->has_video() : false; }
    bool has_audio() const { return decoder_ ? decoder_->has_audio() : false; }
    int get_width() const { return decoder_ ? decoder_->get_width() : 0; }
    int get_height() const { return decoder_ ? decoder_->get_height() : 0; }
    void set_pixel_format(int format);
    void set_play_mode(int mode);
    int get_play_mode() const { return decoder_ ? decoder_->get_play_mode() : -1; }
    bool has_stream_window() const { return decoder_ ? decoder_->has_stream_window() : false; }
    stream_window get_stream_window() const { return decoder_ ? decoder_->get_stream_window() : stream_window{}; }
    bool get_auto_start() const { return decoder_ ? decoder_->get_auto_start() : false; }
    void set_auto_start(bool on);
    void set_visible_area(double x0, double y0, double x1, double y1);
    int get_audio_channel_count() const { return decoder_ ? decoder_->get_audio_channel_count() : 0; }
    double get_volume() const { return decoder_ ? decoder_->get_volume() : 0.0; }
    void set_volume(double volume);
    void set_audio_channel_map(const channel_map& map);
    void set_channel_gain_map(const channel_map& map);
    void set_audio_sync_tolerance(double seconds);

    // Frame numbers the two blending textures hold (-1: nothing reliable); for tests and diagnostics.
    int newest_frame() const { return newest_frame_; }
    int previous_frame() const { return previous_frame_; }

private:
    media_file_decoder_ptr decoder_;
    std::string file_name_;
    gl::texture_rectangle newest_texture_;
    gl::texture_rectangle previous_texture_;
    bool frame_blending_ = true;
    bool reset_textures_ = true;
    int previous_frame_ = -1;
    int newest_frame_ = -1;
    double last_step_ = 0.0;
    double last_position_ = 0.0;
    bool enabled_ = true;
    std::unique_ptr<gl::framebuffer> framebuffer_;
};

} // namespace vesk::media
