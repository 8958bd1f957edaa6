#include "vesk/show/layer.h"

#include "vesk/show/show_data.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/frame_rate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vesk::show {

namespace {

void layer_make_players(std::array<std::unique_ptr<player>, 3>& players)
{
    for (auto& made : players)
        made = make_player();
}

} // namespace

layer::layer(std::string layer_name, show_data* show)
    : name(layer_name.empty() ? std::string("no name") : std::move(layer_name)),
      last_render_ms(timing::get_time_ms_double()), data(show)
{
    layer_make_players(players);
}

layer::layer(const layer& source)
    : noncopyable(), name(source.name), id(source.id), visible(source.visible), or_flag(source.or_flag),
      alpha(source.alpha), last_render_ms(timing::get_time_ms_double()), data(source.data)
{
    layer_make_players(players);
    for (const auto& clip : source.containers) {
        if (clip)
            insert_container(std::make_shared<layer_container>(*clip));
    }
}

layer::~layer()
{
    // An open into the preloaded player may still be running.
    if (preload)
        preload->wait_idle();
    for (auto& closing : players) {
        if (closing)
            closing->close();
    }
}

void layer::insert_container(std::shared_ptr<layer_container> clip)
{
    if (!clip)
        return;
    containers.push_back(std::move(clip));
    sort_containers_by_time();
}

std::shared_ptr<layer_container> layer::add_container_copy(const layer_container& clip)
{
    auto copy = std::make_shared<layer_container>(clip);
    insert_container(copy);
    return copy;
}

void layer::sort_containers_by_time()
{
    // Whole frames at the global frame rate; a stable order keeps clips that start in the same frame in the
    // order they were inserted.
    std::stable_sort(containers.begin(), containers.end(),
                     [](const auto& a, const auto& b) { return a->start.total_frames() < b->start.total_frames(); });
}

bool layer::remove_container(int32_t container_id)
{
    const auto found = std::find_if(containers.begin(), containers.end(),
                                    [container_id](const auto& clip) { return clip->id == container_id; });
    if (found == containers.end())
        return false;
    containers.erase(found);
    return true;
}

std::shared_ptr<layer_container> layer::find_container(int32_t container_id) const
{
    for (const auto& clip : containers) {
        if (clip->id == container_id)
            return clip;
    }
    return {};
}

std::shared_ptr<layer_container> layer::get_container_at(const timing::time& at) const
{
    for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
        const auto& clip = *it;
        if (clip->start <= at) {
            if (at <= clip->end() || clip->duration.microseconds() == 0.0)
                return clip;
            return {};
        }
    }
    return {};
}

timing::time layer::get_container_end(const layer_container& clip) const
{
    if (!clip.duration.is_zero())
        return clip.end();
    for (const auto& later : containers) {
        if (later->start > clip.start)
            return later->start;
    }
    return data ? data->max_show_time : clip.start;
}

bool layer::is_base_layer() const
{
    return containers.size() == 1 && containers.front()->get_clip_type() == clip_type_base;
}

int64_t layer::get_player_frame(int32_t kind) const
{
    const auto* current = current_player();
    if (!current || !current->is_open())
        return -1;
    return current->get_frame_position(kind);
}

double layer::get_player_time_ms(int32_t kind) const
{
    const auto* current = current_player();
    if (!current || !current->is_open())
        return -1;
    const double rate = current->get_media_frame_rate();
    if (rate <= 0.0)
        return -1;
    return static_cast<double>(current->get_frame_position(kind)) / rate * 1000.0;
}

void layer::unselect_all()
{
    for (auto& clip : containers)
        clip->selected = false;
}

void layer::sync_player(double show_speed)
{
    const auto clip = find_container(current_container_id);
    if (!clip)
        return;
    const bool free_running = (data && data->global_free_run) || clip->free_run;
    const double clip_speed = free_running ? clip->speed : clip->speed * show_speed;
    auto* current = current_player();
    if (time_invalid || clip->get_clip_type() != clip_type_media || !current)
        return;
    const double show_rate = static_cast<double>(timing::get_frame_rate()) / 1000.0;
    const double media_rate = current->get_media_frame_rate();
    const bool media_open = current->is_open();
    if (media_open && media_rate > 0.0) {
        const auto to_media_frames = [&](const timing::time& at) {
            return static_cast<int64_t>(static_cast<double>(at.total_frames()) * media_rate / show_rate);
        };
        current->set_in_point(to_media_frames(clip->state.offset_start));
        if (!clip->state.offset_end.is_zero())
            current->set_out_point(to_media_frames(clip->state.offset_end));
    }
    current->set_play_mode(clip->play_mode);
    if (current->get_speed() != clip_speed && !paused)
        current->set_speed(clip_speed);
    if (free_running || !media_open || media_rate <= 0.0)
        return;
    const double expected = (time - clip->start).microseconds() / 1e6 * media_rate * clip->speed +
                            static_cast<double>(clip->state.offset_start.total_frames()) * media_rate / show_rate;
    const auto expected_frame = static_cast<int64_t>(expected);
    const int64_t tolerance = static_cast<int64_t>(2.0 * media_rate / show_rate);
    if (std::llabs(current->get_frame(true) - expected_frame) > tolerance)
        current->set_frame(expected_frame, true);
}

} // namespace vesk::show
