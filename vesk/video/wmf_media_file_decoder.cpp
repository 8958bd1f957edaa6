#include "vesk/video/wmf_media_file_decoder.h"

#include "vesk/color/primaries.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/media/wmf_media_file.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/video/frame_unpack.h"
#include "vesk/video/mp4_probe.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::video {

namespace {

const char* const log_name = "video.wmf";
constexpr double fallback_frame_rate = 29.97;
constexpr int32_t max_size = static_cast<int32_t>(wmf_source_reader::max_picture_size);

using media::pixel_format;

int id(pixel_format format)
{
    return static_cast<int>(format);
}

} // namespace

wmf_media_file_decoder::wmf_media_file_decoder() : texture_(true)
{
    media::wmf::startup();
}

wmf_media_file_decoder::~wmf_media_file_decoder()
{
    release();
    media::wmf::shutdown();
}

void wmf_media_file_decoder::release()
{
    if (is_playing_)
        set_speed(0.0);
    rgba_picture_.resize(0, 0);
    rgb_picture_.resize(0, 0);
    rgba16_picture_.resize(0, 0);
    fourcc_.clear();
    file_name_.clear();
    frame_rate_ = duration_ = current_time_ = speed_ = 0.0;
    pixel_format_ = id(pixel_format::rgb);
    bits_per_pixel_ = 32;
    decode_path_ = wmf_decode_path::none;
    has_alpha_ = is_playing_ = seek_pending_ = false;
    if (texture_.is_valid())
        texture_.reset();
    frames_read_ = 0;
    frame_width_ = frame_height_ = 0;
    reader_.close();
    sample_ = wmf_sample();
    scratch_ = std::vector<uint8_t>();
}

bool wmf_media_file_decoder::open_file(const std::string& path)
{
    log_info << log_module(log_name) << "wmf_media_file_decoder::open_file() - trying to open : " << path << log_end();
    release();

    // Frame size and alpha from the MP4 sample description; any other file simply gives nothing here.
    if (const std::optional<mp4_atoms> atoms = read_mp4_atoms(path)) {
        const sample_description description = parse_sample_description(sample_description_text(*atoms));
        if (description.width > 0 && description.height > 0) {
            frame_width_ = description.width;
            frame_height_ = description.height;
            log_info << log_module(log_name) << "Parsed MP4 resolution :  " << frame_width_ << " x " << frame_height_
                     << log_end();
        }
        has_alpha_ = description.bit_depth == 32;
    }

    std::string error;
    if (!reader_.open(path, error)) {
        log_error << log_module(log_name) << "wmf_media_file_decoder::open_file : cannot read " << path << " : "
                  << error << ". Check that the file exists and is a movie." << log_end();
        release();
        return false;
    }
    file_name_ = path;
    audio_module_.reset();
    if (reader_.info().has_audio) {
        // A movie whose sound cannot be read still plays its pictures.
        auto module = std::make_unique<audio::wmf_audio_reader_module>(path);
        if (module->open_file())
            audio_module_ = std::move(module);
    }
    if (!configure_decoder(error)) {
        log_error << log_module(log_name) << "wmf_media_file_decoder::open_file : cannot decode " << path << " : "
                  << error << ". Convert the movie to a supported codec." << log_end();
        release();
        return false;
    }
    log_info << log_module(log_name) << "WMF - successfully opened  : " << path << log_end();
    // A clip whose first frame cannot be decoded would show nothing ever: refuse it now rather than open an
    // empty clip.
    if (!process_next_frame() || !is_open()) {
        log_error << log_module(log_name) << "wmf_media_file_decoder::open_file : the first frame of " << path
                  << " cannot be decoded. The file may be damaged or truncated." << log_end();
        release();
        return false;
    }
    return true;
}

bool wmf_media_file_decoder::configure_decoder(std::string& error)
{
    const wmf_stream_info& info = reader_.info();
    if (info.width > 0 && info.height > 0) {
        frame_width_ = info.width;
        frame_height_ = info.height;
    }
    log_info << log_module(log_name) << "resolution : " << frame_width_ << "x" << frame_height_ << log_end();
    if (VESK_ASSERT(info.duration_seconds >= 0.))
        duration_ = info.duration_seconds;
    fourcc_ = info.fourcc;
    log_info << log_module(log_name) << "FOURCC : " << fourcc_ << log_end();

    wmf_output output = wmf_output::compressed;
    if (info.codec_name == "prores") {
        log_info << log_module(log_name) << "Apple ProRes detected" << log_end();
        decode_path_ = wmf_decode_path::prores;
        pixel_format_ = id(pixel_format::argb64);
        output = wmf_output::argb64_be;
    } else if (info.codec_name == "cfhd") {
        log_info << log_module(log_name) << "Cineform detected" << log_end();
        decode_path_ = wmf_decode_path::cineform;
        pixel_format_ = id(pixel_format::argb64);
        output = wmf_output::argb64_be;
    } else {
        bits_per_pixel_ = has_alpha_ ? 32 : 24;
        if (fourcc_.find("raw") != std::string::npos) {
            decode_path_ = wmf_decode_path::uncompressed;
            pixel_format_ = id(has_alpha_ ? pixel_format::argb : pixel_format::rgb);
        } else if (fourcc_.find("rle") != std::string::npos) {
            decode_path_ = wmf_decode_path::animation;
            pixel_format_ = id(has_alpha_ ? pixel_format::bgra : pixel_format::bgr);
        } else {
            // P010 keeps 10-bit YUV sources whole; RGB and alpha-carrying sources, and sizes 4:2:0 cannot hold,
            // go to RGB32 instead.
            pixel_format_ = -1;
            std::string p010_error = "an RGB source";
            if (!info.rgb_source && reader_.set_output(wmf_output::p010, p010_error)) {
                decode_path_ = wmf_decode_path::decoded;
                pixel_format_ = id(pixel_format::p016);
            } else {
                log_info << log_module(log_name) << "wmf_media_file_decoder - no P010 conversion : " << p010_error
                         << "; trying RGB32" << log_end();
                if (!reader_.set_output(wmf_output::rgb32, error))
                    return false;
                decode_path_ = wmf_decode_path::decoded;
                pixel_format_ = id(pixel_format::bgr32);
            }
        }
    }
    if (decode_path_ != wmf_decode_path::decoded && !reader_.set_output(output, error))
        return false;
    log_info << log_module(log_name) << "Pixel Format : " << media::pixel_format_name(pixel_format_)
             << " Has Alpha : " << (has_alpha_ ? 1 : 0) << log_end();
    return true;
}

bool wmf_media_file_decoder::process_next_frame()
{
    if (!VESK_ASSERT(reader_.is_open()))
        return false;
    // ProRes and CineForm pictures are decoded straight into the 16-bit picture when its size is known.
    sample_.destination = nullptr;
    if ((decode_path_ == wmf_decode_path::prores || decode_path_ == wmf_decode_path::cineform) && frame_width_ != 0 &&
        frame_height_ != 0) {
        const auto width = std::min(static_cast<int32_t>(frame_width_), max_size);
        const auto height = std::min(static_cast<int32_t>(frame_height_), max_size);
        if ((rgba16_picture_.width() == width && rgba16_picture_.height() == height) ||
            rgba16_picture_.resize(width, height)) {
            sample_.destination = reinterpret_cast<uint8_t*>(rgba16_picture_.data());
            sample_.destination_size = rgba16_picture_.size() * sizeof(uint16_t);
        }
    }
    std::string error;
    const wmf_source_reader::read_result result = reader_.read_sample(sample_, error);
    seek_pending_ = false;
    if (result == wmf_source_reader::read_result::end_of_stream) {
        set_speed(0.0); // the clip stops at its end, its last frame kept
        return true;
    }
    if (result == wmf_source_reader::read_result::failed) {
        VESK_LOG_EVERY(1000, 0, log_name,
                       "wmf_media_file_decoder::process_next_frame() - failed to read frame sample of " + file_name_ +
                           " : " + error + "; the previous frame stays");
        return false;
    }
    current_time_ = static_cast<double>(sample_.timestamp) / 10'000'000.0;
    const uint8_t* bytes = sample_.bytes.data();
    const size_t length = sample_.size;
    bool filled = true;
    switch (decode_path_) {
    case wmf_decode_path::prores:
    case wmf_decode_path::cineform:
        if (sample_.delivered_to_destination)
            break;
        if (!rgba16_picture_.resize(static_cast<int32_t>(sample_.width), static_cast<int32_t>(sample_.height)) ||
            rgba16_picture_.size() * 2 != length)
            filled = false;
        else
            std::memcpy(rgba16_picture_.data(), bytes, length);
        if (decode_path_ == wmf_decode_path::cineform) {
            frame_width_ = sample_.width;
            frame_height_ = sample_.height;
        }
        break;
    case wmf_decode_path::decoded:
        filled = fill_from_buffer(rgba_picture_, bytes, length, static_cast<int32_t>(sample_.width),
                                  static_cast<int32_t>(sample_.height), 16) ||
                 fill_from_buffer(rgb_picture_, bytes, length, static_cast<int32_t>(sample_.width),
                                  static_cast<int32_t>(sample_.height), 16);
        break;
    case wmf_decode_path::uncompressed:
    case wmf_decode_path::animation:
        if (frame_width_ == 0 || frame_height_ == 0)
            return true; // size unknown: the sample cannot be placed
        if (decode_path_ == wmf_decode_path::animation) {
            // A sample too short to update anything is an unchanged frame.
            const auto width = static_cast<int32_t>(frame_width_);
            const auto height = static_cast<int32_t>(frame_height_);
            if (bits_per_pixel_ == 32)
                decode_animation_frame(bytes, length, rgba_picture_, width, height);
            else
                decode_animation_frame(bytes, length, rgb_picture_, width, height);
            filled = true;
        } else {
            filled = fill_from_buffer(rgba_picture_, bytes, length, static_cast<int32_t>(frame_width_),
                                      static_cast<int32_t>(frame_height_), 16) ||
                     fill_from_buffer(rgb_picture_, bytes, length, static_cast<int32_t>(frame_width_),
                                      static_cast<int32_t>(frame_height_), 16);
        }
        break;
    case wmf_decode_path::none: filled = false; break;
    }
    if (!filled) {
        VESK_LOG_EVERY(1000, 0, log_name,
                       "ERROR : Could not validate that buffer size correlates with frame dimensions in " + file_name_ +
                           "\ntotal_length = " + std::to_string(length) + " frame_width_ = " +
                           std::to_string(frame_width_) + " frame_height_ = " + std::to_string(frame_height_));
        return false;
    }
    limit_picture_size();
    ++frames_read_;
    return true;
}

void wmf_media_file_decoder::limit_picture_size()
{
    // Decoded pictures arrive within the limit; unpacked ones are resampled here, whichever picture holds them.
    auto limit = [this](auto& picture, int32_t bytes_per_pixel) {
        if (picture.empty() || (picture.width() <= max_size && picture.height() <= max_size))
            return;
        const int32_t width = std::min(picture.width(), max_size);
        const int32_t height = std::min(picture.height(), max_size);
        if (resample_packed(picture.data(), picture.width(), picture.height(), bytes_per_pixel, scratch_, width,
                            height) &&
            picture.resize(width, height)) {
            std::memcpy(picture.data(), scratch_.data(), picture.size());
        } else {
            picture.resize(0, 0);
        }
    };
    limit(rgb_picture_, 3);
    limit(rgba_picture_, 4);
}

bool wmf_media_file_decoder::extract_audio_tracks(const std::string& info_path, const std::string& data_path,
                                                  media::extraction_progress& progress)
{
    return audio_module_ != nullptr && audio_module_->extract_audio_tracks_uncompressed(info_path, data_path, progress);
}

bool wmf_media_file_decoder::is_open() const
{
    return !rgba16_picture_.empty() || !rgba_picture_.empty() || !rgb_picture_.empty();
}

void wmf_media_file_decoder::step_forward(int frames)
{
    for (int i = 0; i < frames; ++i)
        process_next_frame();
}

void wmf_media_file_decoder::set_speed(double rate)
{
    // FFmpeg has no rate control: the rate only says whether texture requests advance the clip.
    speed_ = rate;
    is_playing_ = rate != 0.0;
}

void wmf_media_file_decoder::set_frame(int64_t frame, bool /*force*/)
{
    if (!VESK_ASSERT(reader_.is_open()) || !reader_.info().can_seek)
        return;
    const double rate = get_frame_rate();
    const auto position = static_cast<int64_t>(static_cast<double>(frame) / rate * 10'000'000.0);
    std::string error;
    if (reader_.seek(position, error))
        seek_pending_ = true;
    else
        log_error << log_module(log_name) << "wmf_media_file_decoder::set_frame : cannot seek in " << file_name_
                  << " : " << error << log_end();
}

int64_t wmf_media_file_decoder::get_frame(bool /*exact*/) const
{
    return static_cast<int64_t>(get_frame_rate() * current_time_);
}

double wmf_media_file_decoder::get_frame_rate() const
{
    if (!reader_.is_open())
        return 0.0;
    if (frame_rate_override_ > 0.0)
        return frame_rate_override_;
    if (frame_rate_ > 0.0)
        return frame_rate_;
    frame_rate_ = reader_.info().frame_rate;
    if (frame_rate_ <= 0.0) {
        frame_rate_ = find_mp4_frame_rate(file_name_, "vide", "CFHD").value_or(0.0);
        log_info << log_module(log_name) << "Frame-rate : " << frame_rate_ << log_end();
    }
    if (frame_rate_ <= 0.0) {
        frame_rate_ = fallback_frame_rate;
        log_info << log_module(log_name) << "forcing frame_rate : " << fallback_frame_rate << log_end();
    }
    return frame_rate_;
}

int wmf_media_file_decoder::get_frame_count() const
{
    return static_cast<int>(get_duration() * get_frame_rate() + 0.5);
}

bool wmf_media_file_decoder::has_alpha() const
{
    return media::pixel_format_has_alpha(get_pixel_format()) && has_alpha_;
}

int wmf_media_file_decoder::get_width() const
{
    if (decode_path_ == wmf_decode_path::prores && frame_width_ != 0)
        return std::min(static_cast<int32_t>(frame_width_), max_size);
    if (!rgba16_picture_.empty())
        return rgba16_picture_.width();
    if (!rgba_picture_.empty())
        return rgba_picture_.width();
    return rgb_picture_.width();
}

int wmf_media_file_decoder::get_height() const
{
    if (decode_path_ == wmf_decode_path::prores && frame_height_ != 0)
        return std::min(static_cast<int32_t>(frame_height_), max_size);
    if (!rgba16_picture_.empty())
        return rgba16_picture_.height();
    if (!rgba_picture_.empty())
        return rgba_picture_.height();
    return rgb_picture_.height();
}

int wmf_media_file_decoder::get_codec() const
{
    using media::video_codec;
    switch (decode_path_) {
    case wmf_decode_path::uncompressed: return static_cast<int>(video_codec::uncompressed);
    case wmf_decode_path::animation: return static_cast<int>(video_codec::animation);
    case wmf_decode_path::prores: return static_cast<int>(video_codec::prores);
    case wmf_decode_path::decoded: return static_cast<int>(video_codec::h264);
    case wmf_decode_path::cineform: return static_cast<int>(video_codec::cineform);
    case wmf_decode_path::none: break;
    }
    return -1;
}

bool wmf_media_file_decoder::get_current_frame_texture(gl::texture_rectangle& target)
{
    monitoring::profile_scope scope("wmf::get_texture");
    if (is_playing() || seek_pending_)
        process_next_frame();
    return upload(target);
}

bool wmf_media_file_decoder::upload(gl::texture_rectangle& target)
{
    // Rows arrive top first: the upload texture is marked flipped and drawn upright into the target.
    bool drop_alpha = false;
    if (!rgba16_picture_.empty()) {
        // Big-endian A, R, G, B samples: swap each sample's bytes, then let the texture's swizzle put the
        // channels in place.
        scratch_.resize(rgba16_picture_.size() * 2);
        const uint16_t* source = rgba16_picture_.data();
        auto* swapped = reinterpret_cast<uint16_t*>(scratch_.data());
        {
            monitoring::profile_scope swap_scope("ProRes Endian swap");
            for (size_t i = 0; i < rgba16_picture_.size(); ++i)
                swapped[i] = static_cast<uint16_t>((source[i] >> 8) | (source[i] << 8));
        }
        texture_.put_data(rgba16_picture_.width(), rgba16_picture_.height(), swapped, GL_RGBA, GL_RGBA16,
                          GL_UNSIGNED_SHORT);
        const GLint swizzle[4] = {GL_GREEN, GL_BLUE, GL_ALPHA, GL_RED};
        texture_.bind();
        glTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        texture_.unbind();
    } else if (!rgba_picture_.empty()) {
        // ARGB bytes read as one big-endian word per pixel; BGRA bytes as they lie.
        const GLenum type = pixel_format_ == id(pixel_format::argb) ? GL_UNSIGNED_INT_8_8_8_8 : GL_UNSIGNED_BYTE;
        texture_.put_data(rgba_picture_.width(), rgba_picture_.height(), rgba_picture_.data(), GL_BGRA, GL_RGBA8, type);
        drop_alpha = !has_alpha_;
    } else if (!rgb_picture_.empty()) {
        if (pixel_format_ == id(pixel_format::p016)) {
            // The converter draws the planes upright into texture_; only the copy into the caller's texture
            // remains.
            if (!yuv_converter_)
                yuv_converter_ = std::make_unique<yuv_hw_converter>();
            // The rows the stream states; a stream that states none is taken as Rec.601 below 720 lines and
            // Rec.709 from 720 up, as such material usually is.
            color::primaries primaries =
                rgb_picture_.height() >= 720 ? color::primaries::rec_709 : color::primaries::rec_601_625;
            if (sample_.matrix == wmf_matrix::rec_709)
                primaries = color::primaries::rec_709;
            else if (sample_.matrix == wmf_matrix::rec_601)
                primaries = color::primaries::rec_601_625;
            yuv_converter_->upload_and_convert(texture_, rgb_picture_.data(), rgb_picture_.width(),
                                               rgb_picture_.height(), pixel_format_, 0, static_cast<int32_t>(primaries),
                                               false);
            if (!texture_.is_valid())
                return false;
            target.cpy_from_tex(texture_);
            return true;
        }
        const GLenum format = pixel_format_ == id(pixel_format::bgr) ? GL_BGR : GL_RGB;
        texture_.put_data(rgb_picture_.width(), rgb_picture_.height(), rgb_picture_.data(), format, GL_RGB8,
                          GL_UNSIGNED_BYTE);
    } else {
        return false;
    }
    texture_.set_flipped(true);
    const int32_t internal_format = texture_.get_internal_format();
    if (drop_alpha)
        texture_.override_internal_format(GL_RGB8);
    target.cpy_from_tex(texture_);
    if (drop_alpha)
        texture_.override_internal_format(internal_format);
    return true;
}

bool wmf_media_file_decoder::get_rgba_picture(picture::picture_rgba& target)
{
    if (rgba_picture_.empty())
        return false;
    target = rgba_picture_;
    target.flip_vertical();
    return true;
}

bool wmf_media_file_decoder::get_rgb_picture(picture::picture_rgb& target)
{
    if (rgba_picture_.empty()) {
        if (rgb_picture_.empty())
            return false;
        target = rgb_picture_;
    } else {
        if (!target.resize(rgba_picture_.width(), rgba_picture_.height()))
            return false;
        const uint8_t* source = rgba_picture_.data();
        uint8_t* out = target.data();
        const size_t pixels = static_cast<size_t>(rgba_picture_.width()) * rgba_picture_.height();
        for (size_t i = 0; i < pixels; ++i)
            std::memcpy(out + i * 3, source + i * 4, 3);
    }
    target.flip_vertical();
    return true;
}

bool wmf_media_file_decoder::get_rgb_picture(picture::picture_rgb& target, int& format)
{
    const bool done = get_rgb_picture(target);
    if (done) {
        format = get_pixel_format();
        if (format == id(pixel_format::bgr32))
            format = id(pixel_format::bgr);
        else if (format == id(pixel_format::rgb32))
            format = id(pixel_format::rgb);
    }
    return done;
}

} // namespace vesk::video
