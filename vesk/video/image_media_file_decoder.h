#pragma once

// image_media_file_decoder: one still image (".exr", ".jpg"/".jpeg", ".png", ".tga", ".tif"/".tiff")
// served as a one-frame clip. The image is decoded once, at open, into an 8-bit RGBA picture (an EXR
// into a half-float RGBA picture, which the half-float flag then selects), the bottom row first, and
// uploaded once into a rectangle texture on the first frame request; every request then shares that
// texture's storage. Sides above 16384 pixels are shrunk at open unless the caller keeps the full size.
//
// Threads: no lock; one thread at a time (the texture upload needs its GL context current).

#include "vesk/gl/texture_rectangle.h"
#include "vesk/media/media_file_decoder.h"
#include "vesk/media/player.h"
#include "vesk/picture/exr_io.h"
#include "vesk/picture/picture.h"

#include <string>

namespace vesk::video {

class image_media_file_decoder : public media::media_file_decoder {
public:
    // The largest side served unless keep_full_size.
    static constexpr int32_t max_side = 16384;
    static constexpr int codec_still_image = 12;

    image_media_file_decoder();
    ~image_media_file_decoder() override;

    int get_type() const override { return static_cast<int>(media::decoder_type::image); }
    bool open_file(const std::string& path) override { return load(path, false); }
    bool is_open() const override;
    bool is_playing() const override { return is_open(); }
    // The frame-rate override when positive, else the show's frame rate (29.97 when unset).
    double get_frame_rate() const override;
    int get_frame_count() const override { return is_open() ? 1 : 0; }
    double get_duration() const override;
    bool has_video() const override { return true; }
    int get_width() const override;
    int get_height() const override;
    int get_codec() const override { return codec_; }
    // 9 (RGB) without alpha; with alpha 37 (RGBA64F) for an EXR, else 12 (RGBA).
    int get_pixel_format() const override;
    bool get_current_frame_texture(gl::texture_rectangle& target) override;
    bool get_rgba_picture(picture::picture_rgba& target) override;
    bool get_rgb_picture(picture::picture_rgb& target) override;
    using media::media_file_decoder::get_rgb_picture;
    using media::media_file_decoder::get_rgba_picture;

    // Empties both pictures, drops the texture's storage; closed afterwards.
    virtual void reset();
    // Decodes the file by its extension; false (closed) for another type, an unreadable file or an
    // empty picture. Readers log their own failures.
    bool load(const std::string& path, bool keep_full_size);
    bool get_has_alpha() const { return has_alpha_; }

private:
    picture::picture_rgba image_;
    picture::picture_rgba_half hdr_image_;
    bool has_alpha_ = false;
    gl::texture_rectangle image_texture_;
    int codec_ = -1;
};

// Fills the player's makers for stills and image sequences (the application installs the record).
void add_image_decoder_makers(media::decoder_makers& makers);

} // namespace vesk::video
