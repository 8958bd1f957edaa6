#include "vesk/media/player.h"

#include "vesk/core/assert.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_file_type.h"
#include "vesk/media/media_record.h"

#include <GL/glew.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace vesk::media {

namespace {

decoder_makers& installed_makers()
{
    static decoder_makers makers;
    return makers;
}

std::string lower_extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return string_utils::to_lower(path.substr(dot));
}

} // namespace

void set_decoder_makers(decoder_makers makers)
{
    installed_makers() = std::move(makers);
}

const decoder_makers& get_decoder_makers()
{
    return installed_makers();
}

std::string decoder_kind_for(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "image_sequence";
    const std::string extension = lower_extension(path);
    // ".vc4" has no media-library file type of its own, so it is matched here.
    if (extension == ".vc4")
        return "vc4";
    switch (media::get_file_type(extension)) {
    case media_file_type_vci: return "vci";
    case media_file_type_mov:
    case media_file_type_avi:
    case media_file_type_mp4:
    case media_file_type_mpg:
    case media_file_type_m2v:
    case media_file_type_mkv:
    case media_file_type_wmv:
    case media_file_type_ts: return "movie";
    case media_file_type_exr:
    case media_file_type_jpg:
    case media_file_type_png:
    case media_file_type_tga:
    case media_file_type_tif: return "image";
    case media_file_type_mp3:
    case media_file_type_m4a:
    case media_file_type_wav: return "audio_file";
    default:
        // ".m4v", ".aif"/".aiff", ".seq" and audio clips have no decoder behind the player.
        return {};
    }
}

player::player(bool enabled) : enabled_(enabled), framebuffer_(std::make_unique<gl::framebuffer>(0, true)) {}

player::~player()
{
    close();
    framebuffer_.reset();
    newest_texture_.reset();
    previous_texture_.reset();
    file_name_.clear();
    decoder_.reset();
}

bool player::open(const std::string& path, bool keep_full_size, bool auto_start)
{
    close();
    file_name_ = path;

    std::error_code error;
    const bool directory = std::filesystem::is_directory(path, error);
    if (!directory) {
        const auto size = std::filesystem::file_size(path, error);
        if (error || size == 0)
            return false;
    }

    const decoder_makers& makers = installed_makers();
    const std::string kind = decoder_kind_for(path);
    bool opened = false;
    media_file_decoder_ptr made;
    if (kind == "image_sequence" && makers.image_sequence) {
        made = makers.image_sequence();
        opened = made && made->open_file(path);
    } else if (kind == "vci" && makers.vci) {
        made = makers.vci();
        if (made)
            opened = makers.open_vci ? makers.open_vci(*made, path, auto_start) : made->open_file(path);
    } else if (kind == "vc4" && makers.vc4) {
        made = makers.vc4();
        opened = made && made->open_file(path);
    } else if (kind == "movie" && makers.movie) {
        made = makers.movie();
        opened = made && made->open_file(path);
    } else if (kind == "image" && makers.image) {
        made = makers.image();
        if (made)
            opened = makers.open_image ? makers.open_image(*made, path, keep_full_size) : made->open_file(path);
    } else if (kind == "audio_file" && makers.audio_file) {
        made = makers.audio_file();
        opened = made && made->open_file(path);
    } else {
        close();
        return false;
    }

    decoder_ = std::move(made);
    if (!opened) {
        close();
        return false;
    }
    return true;
}

void player::close()
{
    decoder_.reset();
    reset_textures_ = true;
    file_name_.clear();
    if (enabled_) {
        newest_texture_.reset();
        previous_texture_.reset();
    }
}

bool player::is_open() const
{
    return decoder_ && decoder_->is_open();
}

std::string player::get_file_name(bool absolute) const
{
    if (absolute)
        return file_name_;
    std::error_code error;
    const std::string directory = std::filesystem::current_path(error).string();
    if (error || directory.empty() || directory.size() >= file_name_.size())
        return file_name_;
    // The working directory is compared without regard to case (projects move between machines whose
    // paths differ only in case), but the name keeps its stored case: on Linux case is part of the name.
    const std::string lower_path = string_utils::to_lower(file_name_);
    const size_t at = lower_path.find(string_utils::to_lower(directory));
    if (at == std::string::npos)
        return file_name_;
    size_t cut = at + directory.size();
    if (cut < file_name_.size())
        ++cut; // the separator after the directory
    return file_name_.substr(cut);
}

void player::set_frame_blending(bool on)
{
    if (on == frame_blending_)
        return;
    frame_blending_ = on;
    reset_textures_ = true;
}

bool player::render_current_frame(gl::texture_rectangle& target)
{
    if (!decoder_)
        return false;
    return render_frame(target, decoder_->get_frame(true), decoder_->get_frame_phase());
}

bool player::get_frame_texture(gl::texture_rectangle& target, int64_t frame, bool current)
{
    if (!enabled_ || !decoder_ || !decoder_->is_open())
        return false;
    if (current)
        return decoder_->get_current_frame_texture(target);
    return decoder_->get_frame_texture(target, static_cast<int>(frame), false);
}

bool player::render_frame(gl::texture_rectangle& target, int64_t frame_number, double phase)
{
    if (!enabled_)
        return false;

    double previous_position = last_position_;
    if (reset_textures_) {
        reset_textures_ = false;
        newest_texture_.reset();
        previous_texture_.reset();
        newest_frame_ = previous_frame_ = -1;
        last_step_ = 0.0;
        previous_position = 0.0;
    }
    const int frame = static_cast<int>(frame_number);
    const double position = std::fabs(static_cast<double>(frame)) + phase;
    last_position_ = position;
    double step = position - previous_position;

    if (!decoder_ || !decoder_->is_open())
        return false;

    // Only VCI clips blend; every other decoder delivers its frame straight into the target.
    if (decoder_->get_type() != static_cast<int>(decoder_type::vci) || !frame_blending_ ||
        decoder_->get_frame_count() <= 1) {
        newest_texture_.reset();
        previous_texture_.reset();
        newest_frame_ = previous_frame_ = -1;
        last_step_ = 0.0;
        return decoder_->get_frame_texture(target, frame, false);
    }

    if (step == 0.0) {
        step = last_step_;
    } else {
        if (step * last_step_ < 0.0)
            newest_frame_ = previous_frame_ = -1; // the direction reversed: neither texture is a neighbour
        last_step_ = step;
    }

    const int direction = frame >= 0 ? 1 : -1;
    const int next = frame + direction;
    int load = frame;
    double weight = phase;
    bool same_frame_test = false;

    if (std::fabs(step) > 1.0) {
        newest_frame_ = -1;
        weight = 1.0;
    } else if (step > 0.0) {
        if (frame == newest_frame_) {
            load = next;
            same_frame_test = true;
        } else if (frame != previous_frame_) {
            weight = 1.0;
        }
    } else if (step < 0.0) {
        if (next == newest_frame_ || (next == previous_frame_ && frame == newest_frame_)) {
            weight = 1.0 - weight;
        } else {
            load = next;
            weight = 1.0;
            same_frame_test = true;
        }
    }
    if (same_frame_test && decoder_->get_display_frame(frame, false) == decoder_->get_display_frame(next, false))
        return decoder_->get_frame_texture(target, frame, false);

    if (load != newest_frame_ && load != previous_frame_) {
        if (decoder_->get_frame_texture(previous_texture_, load, false)) {
            previous_frame_ = newest_frame_;
            newest_frame_ = load;
            newest_texture_.swap(previous_texture_);
        }
    }

    VESK_ASSERT(static_cast<bool>(decoder_), "(bool)media_file_decoder_");
    glDisable(GL_BLEND);
    const bool alpha = decoder_->has_alpha();
    const int32_t internal_format = alpha ? GL_RGBA : GL_RGB8;
    const bool has_newest = newest_texture_.is_valid() && newest_texture_.is_allocated();
    const bool has_previous = previous_texture_.is_valid() && previous_texture_.is_allocated();
    const int32_t width = has_newest ? newest_texture_.width() : previous_texture_.width();
    const int32_t height = has_newest ? newest_texture_.height() : previous_texture_.height();

    framebuffer_->bind();
    framebuffer_->push_viewport(0, 0, width, height);
    if (has_previous && has_newest && weight > 0.0 && weight < 1.0) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        target.ensure_size(previous_texture_.width(), previous_texture_.height(), internal_format);
        framebuffer_->attach(target, 0);
        previous_texture_.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
        glEnable(GL_BLEND);
        const float w = static_cast<float>(weight);
        if (alpha) {
            glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
            glBlendColor(1.0f, 1.0f, 1.0f, w);
        } else {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(1.0f, 1.0f, 1.0f, w);
        }
        newest_texture_.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
        if (alpha) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
        glDisable(GL_BLEND);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        gl::texture_rectangle* source = nullptr;
        if (has_previous && weight == 0.0)
            source = &previous_texture_;
        else if (has_newest)
            source = &newest_texture_;
        if (source != nullptr) {
            framebuffer_->attach(*source, 0);
            target.read_gl_buffer(0, 0, source->width(), source->height(), internal_format, GL_RGBA, GL_UNSIGNED_BYTE);
        }
    }
    framebuffer_->pop_viewport();
    framebuffer_->unbind();
    return true;
}

void player::play()
{
    if (decoder_)
        decoder_->play();
}

void player::pause()
{
    if (decoder_)
        decoder_->pause();
}

void player::set_speed(double speed)
{
    if (decoder_)
        decoder_->set_speed(speed);
}

void player::seek(double position)
{
    if (decoder_)
        decoder_->seek(position);
}

void player::set_frame(int64_t frame, bool force)
{
    if (decoder_)
        decoder_->set_frame(frame, force);
}

void player::set_in_point(int frame)
{
    if (decoder_)
        decoder_->set_in_point(frame);
}

void player::set_out_point(int frame)
{
    if (decoder_)
        decoder_->set_out_point(frame);
}

void player::set_pixel_format(int format)
{
    if (decoder_)
        decoder_->set_pixel_format(format);
}

void player::set_play_mode(int mode)
{
    if (decoder_)
        decoder_->set_play_mode(mode);
}

void player::set_auto_start(bool on)
{
    if (decoder_)
        decoder_->set_auto_start(on);
}

void player::set_visible_area(double x0, double y0, double x1, double y1)
{
    if (decoder_)
        decoder_->set_visible_area(x0, y0, x1, y1);
}

void player::set_volume(double volume)
{
    if (decoder_)
        decoder_->set_volume(volume);
}

void player::set_audio_channel_map(const channel_map& map)
{
    if (decoder_)
        decoder_->set_output_channel_map(map);
}

void player::set_channel_gain_map(const channel_map& map)
{
    if (decoder_)
        decoder_->set_channel_gain_map(map);
}

void player::set_audio_sync_tolerance(double seconds)
{
    if (decoder_)
        decoder_->set_audio_sync_tolerance(seconds);
}

} // namespace vesk::media
