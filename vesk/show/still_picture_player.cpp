#include "vesk/show/still_picture_player.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/string_utils.h"
#include "vesk/picture/exr_io.h"
#include "vesk/picture/jpeg_io.h"
#include "vesk/picture/png_io.h"
#include "vesk/picture/ppm/ppm.h"
#include "vesk/picture/tiff_io.h"
#include "vesk/timing/frame_rate.h"

#include <GL/glew.h>

#include <cstring>

namespace vesk::show {

namespace {

enum class still_format { none, png, jpeg, tiff, exr, ppm };

still_format still_format_of(const std::string& extension_or_path)
{
    std::string extension = extension_or_path;
    const size_t dot = extension.rfind('.');
    if (dot != std::string::npos)
        extension = extension.substr(dot + 1);
    extension = string_utils::to_lower(extension);
    if (extension == "png")
        return still_format::png;
    if (extension == "jpg" || extension == "jpeg")
        return still_format::jpeg;
    if (extension == "tif" || extension == "tiff")
        return still_format::tiff;
    if (extension == "exr")
        return still_format::exr;
    if (extension == "ppm" || extension == "pgm")
        return still_format::ppm;
    return still_format::none;
}

// Copies a picture's values into bytes, rows bottom-up.
template <class Picture>
void still_take_rows(Picture& source, bool top_first, std::vector<uint8_t>& target)
{
    if (top_first)
        source.flip_vertical();
    const size_t bytes = source.row_size() * static_cast<size_t>(source.height()) * sizeof(*source.data());
    target.resize(bytes);
    std::memcpy(target.data(), source.data(), bytes);
}

// RGB to RGBA with alpha 255, rows kept in their order.
void still_expand_rgb(const picture::picture_rgb& source, bool top_first, std::vector<uint8_t>& target)
{
    const int32_t width = source.width();
    const int32_t height = source.height();
    target.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t from_row = top_first ? height - 1 - y : y;
        const uint8_t* in = source.data() + static_cast<size_t>(from_row) * source.row_size();
        uint8_t* out = target.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int32_t x = 0; x < width; ++x) {
            out[x * 4 + 0] = in[x * 3 + 0];
            out[x * 4 + 1] = in[x * 3 + 1];
            out[x * 4 + 2] = in[x * 3 + 2];
            out[x * 4 + 3] = 255;
        }
    }
}

} // namespace

still_picture_player::~still_picture_player() = default;

bool still_picture_player::reads_extension(const std::string& extension)
{
    return still_format_of(extension) != still_format::none;
}

bool still_picture_player::open(const std::string& path, bool, bool)
{
    close();
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    bool half_float = false;
    bool loaded = false;
    switch (still_format_of(path)) {
    case still_format::png: {
        picture::picture_rgba read;
        if ((loaded = picture::load_png(path, read, true))) {
            width = read.width();
            height = read.height();
            still_take_rows(read, false, pixels);
        }
        break;
    }
    case still_format::jpeg: {
        picture::picture_rgb read;
        if ((loaded = picture::load_jpeg(path, read))) {
            width = read.width();
            height = read.height();
            still_expand_rgb(read, false, pixels);
        }
        break;
    }
    case still_format::tiff: {
        picture::picture_rgba read;
        if ((loaded = picture::load_tiff(path, read))) {
            width = read.width();
            height = read.height();
            still_take_rows(read, false, pixels);
        }
        break;
    }
    case still_format::exr: {
        picture::picture_rgba_half read;
        if ((loaded = picture::load_exr(path, read))) {
            width = read.width();
            height = read.height();
            half_float = true;
            still_take_rows(read, false, pixels);
        }
        break;
    }
    case still_format::ppm: {
        picture::picture_rgb read;
        if ((loaded = picture::ppm::load(path, read))) {
            width = read.width();
            height = read.height();
            still_expand_rgb(read, true, pixels);
        }
        break;
    }
    case still_format::none:
        VESK_LOG_EVERY(20000, log_level::warning, "show.player",
                       "Cannot play \"" + path +
                           "\": only still pictures (PNG, JPEG, TIFF, EXR, PPM) can be played until video "
                           "decoding is installed.");
        return false;
    }
    if (!loaded || width < 1 || height < 1)
        return false;
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    half_float_ = half_float;
    file_name_ = path;
    frame_ = 0;
    open_ = true;
    return true;
}

void still_picture_player::close()
{
    open_ = false;
    file_name_.clear();
    pixels_.clear();
    pixels_.shrink_to_fit();
    width_ = height_ = 0;
    frame_ = 0;
    if (uploaded_) {
        // The storage goes with its last holder (a layer may still show it this frame).
        texture_.reset();
        uploaded_ = false;
    }
    upload_count_ = 0;
}

void still_picture_player::play() {}

void still_picture_player::pause() {}

int64_t still_picture_player::get_frame(bool) const
{
    return open_ ? frame_ : 0;
}

int64_t still_picture_player::get_frame_position(int32_t) const
{
    return open_ ? frame_ : -1;
}

void still_picture_player::set_frame(int64_t frame, bool)
{
    if (open_)
        frame_ = frame;
}

double still_picture_player::get_media_frame_rate() const
{
    return open_ ? static_cast<double>(timing::get_frame_rate_or_default()) / 1000.0 : 0.0;
}

decoded_region still_picture_player::get_decoded_region() const
{
    if (!open_)
        return {};
    return {width_, height_, width_, height_, 0, 0};
}

bool still_picture_player::upload()
{
    if (!open_)
        return false;
    if (uploaded_)
        return true;
    if (half_float_)
        texture_.put_data(width_, height_, pixels_.data(), GL_RGBA, GL_RGBA16F, GL_HALF_FLOAT);
    else
        texture_.put_data(width_, height_, pixels_.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    if (!texture_.is_valid())
        return false;
    uploaded_ = true;
    ++upload_count_;
    // The picture now lives in GL; the copy in memory is not needed again.
    pixels_.clear();
    pixels_.shrink_to_fit();
    return true;
}

bool still_picture_player::render_current_frame(gl::texture_rectangle& target)
{
    if (!upload())
        return false;
    target = texture_;
    return true;
}

bool still_picture_player::render_frame(gl::texture_rectangle& target, double, double)
{
    return render_current_frame(target);
}

bool still_picture_player::get_frame_texture(gl::texture_rectangle& target, int64_t)
{
    return render_current_frame(target);
}

void install_still_picture_player()
{
    set_player_factory([] { return std::make_unique<still_picture_player>(); });
}

} // namespace vesk::show
