#include "vesk/show/media_player_adapter.h"

#include <cmath>

namespace vesk::show {

media_player_adapter::media_player_adapter() = default;

media_player_adapter::~media_player_adapter()
{
    close();
}

bool media_player_adapter::open(const std::string& path, bool /*flag*/, bool frame_accurate)
{
    close();
    set_frame_accurate(frame_accurate);
    if (media_.open(path, false, true))
        return true;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || !still_picture_player::reads_extension(path.substr(dot)))
        return false;
    // No installed decoder opened the picture: the still-picture player reads it.
    media_.close();
    auto still = std::make_unique<still_picture_player>();
    if (!still->open(path, false, frame_accurate))
        return false;
    still_ = std::move(still);
    return true;
}

void media_player_adapter::close()
{
    if (still_) {
        still_->close();
        still_.reset();
    }
    media_.close();
}

bool media_player_adapter::is_open() const
{
    return still_ ? still_->is_open() : media_.is_open();
}

bool media_player_adapter::is_playing() const
{
    return still_ ? still_->is_playing() : media_.is_playing();
}

void media_player_adapter::play()
{
    if (still_)
        still_->play();
    else
        media_.play();
}

void media_player_adapter::pause()
{
    if (still_)
        still_->pause();
    else
        media_.pause();
}

std::string media_player_adapter::get_file_name() const
{
    return still_ ? still_->get_file_name() : media_.get_file_name(true);
}

int32_t media_player_adapter::get_decoder_type() const
{
    return still_ ? still_->get_decoder_type() : media_.get_decoder_type();
}

int64_t media_player_adapter::get_frame(bool exact) const
{
    return still_ ? still_->get_frame(exact) : media_.get_frame(exact);
}

int64_t media_player_adapter::get_frame_position(int32_t kind) const
{
    if (still_)
        return still_->get_frame_position(kind);
    return media_.is_open() ? media_.get_frame(false) : -1;
}

void media_player_adapter::set_frame(int64_t frame, bool force)
{
    if (still_)
        still_->set_frame(frame, force);
    else
        media_.set_frame(frame, force);
}

double media_player_adapter::get_media_frame_rate() const
{
    return still_ ? still_->get_media_frame_rate() : media_.get_frame_rate();
}

void media_player_adapter::set_in_point(int64_t frame)
{
    if (!still_)
        media_.set_in_point(static_cast<int>(frame));
}

void media_player_adapter::set_out_point(int64_t frame)
{
    if (!still_)
        media_.set_out_point(static_cast<int>(frame));
}

void media_player_adapter::set_play_mode(int32_t mode)
{
    if (!still_)
        media_.set_play_mode(mode);
}

double media_player_adapter::get_speed() const
{
    return still_ ? still_->get_speed() : media_.get_speed();
}

void media_player_adapter::set_speed(double speed)
{
    if (still_)
        still_->set_speed(speed);
    else
        media_.set_speed(speed);
}

double media_player_adapter::get_volume() const
{
    return still_ ? still_->get_volume() : media_.get_volume();
}

void media_player_adapter::set_volume(double volume)
{
    if (still_)
        still_->set_volume(volume);
    else
        media_.set_volume(volume);
}

int32_t media_player_adapter::get_width() const
{
    return still_ ? still_->get_width() : media_.get_width();
}

int32_t media_player_adapter::get_height() const
{
    return still_ ? still_->get_height() : media_.get_height();
}

bool media_player_adapter::has_audio() const
{
    return still_ ? false : media_.has_audio();
}

void media_player_adapter::set_audio_channel_map(const std::map<int32_t, int32_t>& map)
{
    if (!still_)
        media_.set_audio_channel_map(media::channel_map(map.begin(), map.end()));
}

void media_player_adapter::set_audio_sync_tolerance(double seconds)
{
    if (!still_)
        media_.set_audio_sync_tolerance(seconds);
}

void media_player_adapter::set_frame_blending(bool on)
{
    media_.set_frame_blending(on);
}

void media_player_adapter::set_decode_region(double x0, double y0, double x1, double y1)
{
    if (!still_)
        media_.set_visible_area(x0, y0, x1, y1);
}

decoded_region media_player_adapter::get_decoded_region() const
{
    if (still_)
        return still_->get_decoded_region();
    if (!media_.is_open())
        return {};
    if (media_.has_stream_window()) {
        const media::stream_window window = media_.get_stream_window();
        return {window.window_width, window.window_height, window.frame_width,
                window.frame_height, window.offset_x,      window.offset_y};
    }
    const int32_t width = media_.get_width();
    const int32_t height = media_.get_height();
    return {width, height, width, height, 0, 0};
}

bool media_player_adapter::has_picture() const
{
    return still_ ? still_->has_picture() : media_.is_open() && media_.has_video();
}

bool media_player_adapter::render_current_frame(gl::texture_rectangle& target)
{
    if (still_)
        return still_->render_current_frame(target);
    if (!media_.is_open())
        return false;
    return media_.render_current_frame(target);
}

bool media_player_adapter::render_frame(gl::texture_rectangle& target, double frame, double phase)
{
    if (still_)
        return still_->render_frame(target, frame, phase);
    if (!media_.is_open())
        return false;
    // The show passes the position as a fractional frame; the media player takes whole frame and phase.
    const auto whole = static_cast<int64_t>(frame);
    return media_.render_frame(target, whole, std::fabs(phase));
}

bool media_player_adapter::get_frame_texture(gl::texture_rectangle& target, int64_t frame)
{
    if (still_)
        return still_->get_frame_texture(target, frame);
    return media_.get_frame_texture(target, frame, false);
}

std::unique_ptr<player> make_media_player()
{
    return std::make_unique<media_player_adapter>();
}

void install_media_player()
{
    set_player_factory(make_media_player);
}

} // namespace vesk::show
