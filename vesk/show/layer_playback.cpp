// Layer playback and clip preloading: each frame every layer of the current sequence finds the clip under
// the play head, starts and stops what that clip needs and keeps its players in step; the next clip's media
// is opened ahead on the layer's preload thread.

#include "vesk/show/layer_playback.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/string_utils.h"
#include "vesk/media/media_library.h"
#include "vesk/media/media_system.h"
#include "vesk/show/fixture_values.h"
#include "vesk/show/layer.h"
#include "vesk/show/sequence.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/show_outside_services.h"
#include "vesk/show/sub_sequence.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace vesk::show {

namespace {

constexpr int64_t playback_opacity_parameter = 5;

struct playback_clock_state {
    std::mutex mutex;
    std::function<uint64_t()> clock;
};

playback_clock_state& playback_clock()
{
    static playback_clock_state state;
    return state;
}

media::media_library* playback_library()
{
    media::media_system* system = get_media_system();
    return system ? &system->get_library() : nullptr;
}

// The media a clip plays: the converted clip of the name (the version in use while versioning is on), else
// the media of that very name (pictures and other files that are played as they are).
media::media playback_find_media(const media::media_library& library, const std::string& name)
{
    media::media found = library.find_media(name, library.is_versioning_enabled());
    if (found.get_media_type() == -1)
        found = library.get_media(name);
    return found;
}

void playback_report_missing(const std::string& name)
{
    VESK_LOG_EVERY(missing_media_report_period_ms, log_level::warning, "show.playback",
                   "Could not find media file : " + name);
}

bool playback_same_name(const std::string& a, const std::string& b)
{
    return string_utils::to_lower(a) == string_utils::to_lower(b);
}

} // namespace

void set_playback_clock(std::function<uint64_t()> clock)
{
    auto& state = playback_clock();
    std::lock_guard lock(state.mutex);
    state.clock = std::move(clock);
}

uint64_t playback_clock_ms()
{
    auto& state = playback_clock();
    std::function<uint64_t()> clock;
    {
        std::lock_guard lock(state.mutex);
        clock = state.clock;
    }
    return clock ? clock() : timing::get_milliseconds64();
}

// --- Clip keyframes at the layer time ------------------------------------------------------------------

void layer_container::apply_keyframe_parameters(const timing::time& t)
{
    for (const auto& [parameter_id, parameter] : parameters)
        apply_keyframe_parameter(parameter, t);
}

void layer_container::apply_keyframe_parameter_by_id(int64_t parameter_id, const timing::time& t)
{
    if (const keyframe_parameter* parameter = find_keyframe_parameter(parameter_id))
        apply_keyframe_parameter(*parameter, t);
}

// --- Layer ---------------------------------------------------------------------------------------------

void layer::set_time(const timing::time& t, bool force)
{
    if (!force && !time_invalid && t == time)
        return;
    time_invalid = false;
    time = t;

    if (containers.size() == 1 && containers.front()->get_clip_type() == clip_type_base) {
        layer_container& link = *containers.front();
        previous_container_id = current_container_id;
        current_container_id = link.id;
        if (link.state.media_layer_play)
            link.apply_keyframe_parameter_by_id(playback_opacity_parameter, t);
        return;
    }

    const int32_t count = static_cast<int32_t>(containers.size());
    int32_t index = 0;
    if (container_index_hint >= 0 && container_index_hint < count && containers[container_index_hint]->start < t)
        index = container_index_hint;
    const timing::time no_end = data ? data->max_show_time : timing::time();
    int32_t found = -1;
    for (; index < count; ++index) {
        const layer_container& clip = *containers[index];
        if (clip.start > t)
            break;
        const timing::time end = clip.duration.is_zero() ? no_end : clip.end();
        if (index == count - 1 && t >= end)
            break;
        if (t < clip.start || t >= end)
            continue;
        // A later clip wins an overlap.
        if (index + 1 < count && containers[index + 1]->start < end && containers[index + 1]->start <= t)
            continue;
        found = index;
        break;
    }

    if (found >= 0) {
        const auto clip = containers[found];
        previous_container_id = current_container_id;
        container_index_hint = found;
        if (clip->id != current_container_id) {
            const auto left = find_container(current_container_id);
            release_textures();
            free_run_offset_ms = static_cast<double>(timing::get_milliseconds64());
            current_container_id = clip->id;
            paused = false;
            // The players stay open from one Media clip to the next: its open decides (cross mix).
            const bool next_plays_media = clip->get_clip_type() == clip_type_media && !clip->state.media_name.empty();
            if ((!left || left->get_clip_type() == clip_type_media) && !next_plays_media) {
                players[0]->close();
                players[1]->close();
            }
            if (clip->get_clip_type() == clip_type_cue)
                execute_cue(clip->state.cue_id);
        }
        clip->apply_keyframe_parameter_by_id(playback_opacity_parameter, t);
        update_fade(*clip);
        apply_fixture_values(*this, *clip);
    } else if (current_container_id != -1) {
        stop_playback();
        current_container_id = -1;
    }

    // Preload: the clip reached and the one after it.
    media::media_library* library = playback_library();
    const int32_t from = found >= 0 ? found : std::min(index, count - 1);
    for (int32_t look = std::max(from, 0); look < count && look <= from + 1; ++look) {
        const layer_container& next = *containers[look];
        if (next.state.preload < 0.001)
            continue;
        const media::media next_media = library ? playback_find_media(*library, next.state.media_name) : media::media();
        // Preloaded already (and still the media the clip names).
        if (preload->holds(next.id, next.name) && preload->file_name() == next_media.get_file_path())
            break;
        const timing::time lead(std::max(next.start.microseconds() - next.state.preload * 1e6, 0.0));
        if (lead <= t && t < next.start) {
            // A preload still running keeps its player: asked again next frame.
            if (!preload->is_idle())
                break;
            if (players[2]->is_open())
                players[2]->close();
            if (!library || library->is_media_locked(next.state.media_name) || next_media.get_media_type() == -1)
                break;
            preload->request(next.id, next.name, players[2].get(), next_media.get_file_path());
            break;
        }
    }
}

void layer::update_current_clip()
{
    const auto clip = current_container();
    if (!clip)
        return;
    const bool is_media = clip->get_clip_type() == clip_type_media;
    const bool media_changed = is_media && clip->state.media_name != played_media_name;
    const bool mov_changed = std::exchange(clip->play_mov_changed, false);

    if (previous_container_id != clip->id) {
        if (is_media)
            open_current_clip();
        // Handled: a paused show (set_time unchanged) must not start the clip again next frame.
        previous_container_id = clip->id;
    } else if (media_changed || mov_changed) {
        release_textures();
        free_run_offset_ms = static_cast<double>(timing::get_milliseconds64());
        if (is_media)
            open_current_clip();
        else
            close_players();
    } else if (is_media && !players[0]->is_open()) {
        open_current_clip();
    }
    pending_seek_container_id = -1;
    pending_seek_frame = 0;

    if (clip->get_clip_type() == clip_type_base && !clip->state.media_layer_play)
        return;
    clip->apply_keyframe_parameters(time);
    if (is_media && clip->state.auto_scroll > 0.0)
        advance_slide_show();
}

bool layer::open_current_clip()
{
    const auto clip = current_container();
    if (!clip)
        return false;
    const uint64_t now = playback_clock_ms();
    const std::string& media_name = clip->state.media_name;
    const bool retry_pending = open_retry_state.container_id == clip->id && open_retry_state.media_name == media_name &&
                               now < open_retry_state.next_try_ms;
    if (retry_pending)
        return false;

    // Cross mix: the playing media goes on in the outgoing player while the new one comes in.
    if (clip->state.cmix > 0.0 && players[0]->is_open()) {
        std::swap(players[0], players[1]);
        outgoing_container = find_container(previous_container_id);
        cross_mix_start_ms = static_cast<int64_t>(now);
    }
    played_media_name = media_name;

    bool opened = false;
    bool failed_for_good = false;
    const bool indexed = container_index_hint >= 0 && container_index_hint < static_cast<int32_t>(containers.size());
    if (indexed && !preload->is_idle()) {
        // The preload thread is still opening: this clip's media is taken when it is done (a later frame);
        // another clip's preload is left alone and this one opens here.
        if (preload->holds(clip->id, clip->name)) {
            // The clip left is not shown meanwhile; the closed player makes the next frames ask again.
            players[0]->close();
            return false;
        }
    } else if (indexed) {
        // The preload is taken only while it holds the media the clip names now (not one renamed since).
        media::media_library* library = playback_library();
        const bool same_media =
            library && preload->file_name() == playback_find_media(*library, media_name).get_file_path();
        if (preload->holds(clip->id, clip->name) && players[2]->is_open() && same_media) {
            preload->reset();
            std::swap(players[2], players[0]);
            if (players[2]->is_open())
                players[2]->close();
            opened = true;
        } else {
            preload->reset();
            if (players[2]->is_open())
                players[2]->close();
        }
    }

    if (!opened && !media_name.empty()) {
        media::media_library* library = playback_library();
        const media::media found = library ? playback_find_media(*library, media_name) : media::media();
        if (found.get_media_type() == -1) {
            playback_report_missing(media_name);
            failed_for_good = true;
        } else if (!library->is_media_locked(media_name)) {
            opened = players[0]->open(found.get_file_path(), false, clip->frame_accurate);
            failed_for_good = !opened;
        }
    }

    if (opened) {
        open_retry_state = {};
        player& current = *players[0];
        if (current.get_decoder_type() != 3)
            current.set_speed(0.0);
        sync_player(data ? data->show_clock.get_speed() : 1.0);
        current.set_volume(clip->volume * player_volume * std::max(clip->state.fade_level, 0.01));
        if (clip->state.auto_scroll > 0.0)
            slide_show_start_ms = static_cast<int64_t>(now);
        if (pending_seek_container_id == clip->id) {
            current.set_frame(pending_seek_frame, true);
            log_info << log_module("show.playback") << "Cross free run seek : " << pending_seek_frame << log_end();
        }
    } else {
        players[0]->close();
        if (failed_for_good) {
            // Missing or unreadable media: try again later, each time waiting twice as long.
            if (open_retry_state.container_id != clip->id || open_retry_state.media_name != media_name)
                open_retry_state = {clip->id, media_name, 0, 0};
            open_retry_state.delay_ms = open_retry_state.delay_ms == 0
                                            ? open_retry_first_delay_ms
                                            : std::min(open_retry_state.delay_ms * 2, open_retry_longest_delay_ms);
            open_retry_state.next_try_ms = now + open_retry_state.delay_ms;
        }
    }
    pending_seek_container_id = -1;
    pending_seek_frame = 0;
    return opened;
}

void layer::stop_playback()
{
    release_textures();
    const auto clip = current_container();
    if (!clip || clip->get_clip_type() == clip_type_media)
        close_players();
    container_index_hint = -1;
}

void layer::close_players()
{
    players[0]->close();
    players[1]->close();
    paused = false;
}

void layer::release_textures()
{
    for (auto& texture : textures) {
        if (texture.is_valid())
            texture.reset();
    }
    picture_present = false;
}

void layer::update_fade(layer_container& clip) const
{
    const double c = time.microseconds() / 1000.0;
    const double s = clip.start.microseconds() / 1000.0;
    const double a = clip.state.fade_in * 1000.0;
    const double b = clip.state.fade_out * 1000.0;
    const double e = clip.duration.is_zero() ? 0.0 : clip.end().microseconds() / 1000.0;
    double level = 1.0;
    if (a != 0.0 || b != 0.0) {
        if (s <= c && c < s + a)
            level = (c - s) / a;
        else if (e > 0.0 && e - b < c && c <= e)
            level = 1.0 - (c + b - e) / b;
    }
    clip.state.fade_level = level;
}

void layer::advance_slide_show()
{
    const auto clip = current_container();
    if (!clip || clip->get_clip_type() != clip_type_media || clip->state.auto_scroll <= 0.0)
        return;
    media::media_library* library = playback_library();
    if (!library)
        return;
    const uint64_t now = playback_clock_ms();
    if (static_cast<double>(static_cast<int64_t>(now) - slide_show_start_ms) <= clip->state.auto_scroll * 1000.0)
        return;
    const auto items = library->get_playlist_medias(clip->state.playlist_name);
    if (items.size() > 1) {
        for (size_t at = 0; at < items.size(); ++at) {
            if (playback_same_name(items[at].get_name(), clip->state.media_name)) {
                // The next frame sees the new name and opens it (with the clip's cross mix).
                clip->state.media_name = items[(at + 1) % items.size()].get_name();
                break;
            }
        }
    }
    slide_show_start_ms = static_cast<int64_t>(now);
}

// --- Sequence ------------------------------------------------------------------------------------------

void sequence::update_playback(const timing::time& t, int32_t kept_layer_id, bool play_all)
{
    std::vector<layer*> collected;
    for (sub_sequence* sub : sub_sequences) {
        if (sub->enabled && sub->on_screen && !sub->own_clock)
            collected.insert(collected.end(), sub->layers.begin(), sub->layers.end());
    }
    for (layer* row : collected) {
        if (row->visible)
            row->set_time(t, false);
    }
    for (layer* row : collected) {
        const auto clip = row->current_container();
        if (!clip)
            continue;
        if (play_all && row->visible && row->id == kept_layer_id)
            row->active = true;
        else
            row->active = row->visible && clip->opacity * row->alpha > 0.0 &&
                          !(clip->get_clip_type() == clip_type_proxy && clip->state.proxy_draw_only_in_composer);
    }

    sub_sequence* master = find_sub_sequence_by_screen(-1);
    // With screens, the master's layers play only where a screen shows them (as a source, or a particle
    // system of the scene); without a scene the master is the one screen and its layers play themselves.
    if (!play_all && !master_layers_kept && scene && master) {
        for (layer* row : master->layers)
            row->active = false;
    }

    std::map<int32_t, bool> needs;
    for (auto it = sub_sequences.rbegin(); it != sub_sequences.rend(); ++it) {
        sub_sequence* sub = *it;
        if (sub != master && sub->enabled && sub->linked_id == -1)
            mark_source_layers(sub->layers, needs);
    }
    if (master && master->linked_id == -1)
        mark_source_layers(master->layers, needs);

    for (layer* row : collected) {
        if (!play_all && row->or_flag)
            row->active = false;
        if (row->active)
            row->update_current_clip();
        else
            row->stop_playback();
    }
    for (sub_sequence* sub : sub_sequences) {
        if (sub->enabled && sub->on_screen)
            continue;
        for (layer* row : sub->layers) {
            row->active = false;
            row->stop_playback();
        }
    }
}

void sequence::mark_source_layers(const std::vector<layer*>& layers, std::map<int32_t, bool>& needs)
{
    const auto need = [&needs](int32_t layer_id) {
        if (layer_id >= 0)
            needs[layer_id] = true;
    };
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        layer* row = *it;
        const auto clip = row->current_container();
        if (!clip)
            continue;
        if (!row->active) {
            const auto entry = needs.find(row->id);
            if (entry != needs.end() && row->visible && (entry->second || clip->opacity * row->alpha > 0.0))
                row->active = true;
        }
        if (!row->active)
            continue;
        if (clip->state.alpha_transfer.source_layer != -1)
            need(clip->state.alpha_transfer.source_layer);
        switch (clip->get_clip_type()) {
        case clip_type_fx_stack:
            // The stack's inputs are known once effects run; until then both named sources count.
            need(clip->state.fx_src_1);
            need(clip->state.fx_src_2);
            break;
        case clip_type_proxy:
        case clip_type_virtual_projector: need(clip->state.fx_src_1); break;
        case clip_type_composer:
            for (const auto& source : clip->composer.sources) {
                if (source.alpha > 0.0)
                    need(source.id);
            }
            break;
        case clip_type_particle_system:
            for (const auto& [key, layer_id] : clip->state.particle_system.texture_sources) {
                (void)key;
                need(layer_id);
            }
            break;
        case clip_type_fx_graph:
            for (const auto& [module_id, layer_id] : clip->state.fx_graph_source.sources) {
                (void)module_id;
                need(layer_id);
            }
            break;
        default: break;
        }
    }
}

} // namespace vesk::show
