#include "vesk/show/player.h"

#include "vesk/show/media_player_adapter.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"

namespace vesk::show {

namespace {

void player_report_missing()
{
    VESK_LOG_ONCE(log_level::warning, "show.player",
                  "Media player not available: media clips show no picture until media decoding "
                  "is installed.");
}

player_factory& player_installed_factory()
{
    static player_factory factory;
    return factory;
}

} // namespace

bool player::open(const std::string&, bool, bool)
{
    player_report_missing();
    return false;
}

int64_t player::get_frame(bool) const
{
    return 0;
}

int64_t player::get_frame_position(int32_t) const
{
    return -1;
}

void player::set_frame(int64_t, bool)
{
    player_report_missing();
}

void player::set_in_point(int64_t) {}

void player::set_out_point(int64_t) {}

void player::set_play_mode(int32_t) {}

void player::set_speed(double) {}

void player::set_volume(double) {}

void player::set_audio_channel_map(const std::map<int32_t, int32_t>&) {}

void player::set_audio_sync_tolerance(double) {}

void player::set_frame_blending(bool) {}

void player::set_decode_region(double, double, double, double) {}

bool player::render_current_frame(gl::texture_rectangle&)
{
    return false;
}

bool player::render_frame(gl::texture_rectangle&, double, double)
{
    return false;
}

bool player::get_frame_texture(gl::texture_rectangle&, int64_t)
{
    return false;
}

void set_player_factory(player_factory factory)
{
    player_installed_factory() = std::move(factory);
}

std::unique_ptr<player> make_player()
{
    if (auto& factory = player_installed_factory()) {
        if (auto made = factory())
            return made;
    }
    // The media player plays what the installed decoders open; stills play through the still-picture
    // player inside it until an image decoder is installed.
    return make_media_player();
}

} // namespace vesk::show
