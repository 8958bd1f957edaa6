#include "vesk/video/image_media_file_decoder.h"

#include "vesk/color/exr_chromaticities.h"
#include "vesk/media/media_file_type.h"
#include "vesk/media/media_record.h"
#include "vesk/media/picture_resampling.h"
#include "vesk/picture/jpeg_io.h"
#include "vesk/picture/png_io.h"
#include "vesk/picture/tiff_io.h"
#include "vesk/timing/frame_rate.h"
#include "vesk/video/image_sequence_media_file_decoder.h"
#include "vesk/video/tga_file.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

namespace vesk::video {
namespace {

constexpr int pixel_format_rgb = 9;
constexpr int pixel_format_rgba = 12;
constexpr int pixel_format_rgba64f = 37;

} // namespace

image_media_file_decoder::image_media_file_decoder() = default;
image_media_file_decoder::~image_media_file_decoder() = default;

bool image_media_file_decoder::is_open() const
{
    return (half_float_ && hdr_image_.width() > 0 && hdr_image_.height() > 0) ||
           (image_.width() > 0 && image_.height() > 0);
}

double image_media_file_decoder::get_frame_rate() const
{
    if (frame_rate_override_ > 0.0)
        return frame_rate_override_;
    return static_cast<double>(timing::get_frame_rate_or_default()) / 1000.0;
}

double image_media_file_decoder::get_duration() const
{
    const double rate = get_frame_rate();
    return rate > 0.0 ? get_frame_count() / rate : 0.0;
}

int image_media_file_decoder::get_width() const
{
    return half_float_ ? hdr_image_.width() : image_.width();
}
int image_media_file_decoder::get_height() const
{
    return half_float_ ? hdr_image_.height() : image_.height();
}

int image_media_file_decoder::get_pixel_format() const
{
    if (!has_alpha_)
        return pixel_format_rgb;
    return hdr_image_.width() > 0 && hdr_image_.height() > 0 ? pixel_format_rgba64f : pixel_format_rgba;
}

void image_media_file_decoder::reset()
{
    image_ = picture::picture_rgba();
    hdr_image_ = picture::picture_rgba_half();
    half_float_ = half_float_companion_ = false;
    has_alpha_ = false;
    codec_ = -1;
    image_texture_ = gl::texture_rectangle();
}

bool image_media_file_decoder::load(const std::string& path, bool keep_full_size)
{
    reset();
    bool loaded = false;
    switch (media::media::get_file_type(path)) {
    case media::media_file_type_exr:
        // The file's own primaries travel with the picture, so colour management converts from them.
        loaded = color::load_exr(path, hdr_image_, chromaticities_);
        has_alpha_ = true;
        half_float_ = half_float_companion_ = loaded;
        if (!loaded)
            return false;
        break;
    case media::media_file_type_jpg: {
        picture::picture_rgb rgb;
        if (picture::load_jpeg(path, rgb) && image_.resize(rgb.width(), rgb.height()))
            for (size_t p = 0, n = static_cast<size_t>(rgb.width()) * rgb.height(); p < n; ++p) {
                std::copy(rgb.data() + p * 3, rgb.data() + p * 3 + 3, image_.data() + p * 4);
                image_.data()[p * 4 + 3] = 255;
            }
        has_alpha_ = false;
        break;
    }
    case media::media_file_type_png: {
        picture::png_header header;
        has_alpha_ = picture::read_png_info(path, header) && header.channels == 4;
        picture::load_png(path, image_, true);
        break;
    }
    case media::media_file_type_tga: {
        tga_header_info header;
        has_alpha_ = read_tga_header(path, header) && header.bytes_per_pixel == 4;
        if (!load_tga(path, image_))
            image_ = picture::picture_rgba();
        break;
    }
    case media::media_file_type_tif:
        picture::load_tiff(path, image_);
        has_alpha_ = true;
        break;
    default: return false;
    }
    if (!half_float_ && (image_.width() <= 0 || image_.height() <= 0)) {
        reset();
        return false;
    }
    if (!keep_full_size) {
        if (half_float_ && (hdr_image_.width() > max_side || hdr_image_.height() > max_side))
            media::shrink_in_place(hdr_image_, std::min(hdr_image_.width(), max_side),
                                   std::min(hdr_image_.height(), max_side));
        else if (!half_float_ && (image_.width() > max_side || image_.height() > max_side)) {
            picture::picture_rgba smaller;
            media::resample(image_, smaller, std::min(image_.width(), max_side), std::min(image_.height(), max_side),
                            media::resample_mode::local_average);
            image_ = std::move(smaller);
        }
    }
    codec_ = codec_still_image;
    return true;
}

bool image_media_file_decoder::get_current_frame_texture(gl::texture_rectangle& target)
{
    if (!is_open())
        return false;
    if (!image_texture_.is_valid()) {
        if (half_float_)
            image_texture_.put_data(hdr_image_.width(), hdr_image_.height(), hdr_image_.data(), GL_RGBA, GL_RGBA16F,
                                    GL_HALF_FLOAT);
        else
            image_texture_.put_data(image_.width(), image_.height(), image_.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    }
    target = image_texture_;
    return true;
}

bool image_media_file_decoder::get_rgba_picture(picture::picture_rgba& target)
{
    if (image_.empty())
        return false;
    target = image_;
    return true;
}

bool image_media_file_decoder::get_rgb_picture(picture::picture_rgb& target)
{
    if (image_.empty() || !target.resize(image_.width(), image_.height()))
        return false;
    for (size_t p = 0, n = static_cast<size_t>(image_.width()) * image_.height(); p < n; ++p)
        std::copy(image_.data() + p * 4, image_.data() + p * 4 + 3, target.data() + p * 3);
    return true;
}

void add_image_decoder_makers(media::decoder_makers& makers)
{
    makers.image = [] { return std::make_shared<image_media_file_decoder>(); };
    makers.open_image = [](media::media_file_decoder& decoder, const std::string& path, bool keep_full_size) {
        auto* image = dynamic_cast<image_media_file_decoder*>(&decoder);
        return image != nullptr && image->load(path, keep_full_size);
    };
    makers.image_sequence = [] { return std::make_shared<image_sequence_media_file_decoder>(); };
}

} // namespace vesk::video
