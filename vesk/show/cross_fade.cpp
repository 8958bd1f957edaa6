// Cross fades and own-clock screens work on render copies of a sequence. A jump of the show time does not cut
// the picture: a snapshot copy keeps playing from where the show was and every screen mixes from it to the
// new picture. A screen that runs its own clock renders through a copy of {master, that screen} at its own
// time and is copied into the real screen.

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/show/layer_proxy.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_proxy.h"
#include "vesk/show/show_data.h"
#include "vesk/show/show_interface.h"
#include "vesk/show/sub_sequence_proxy.h"
#include "vesk/show/time_code_data.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/timing/frame_rate.h"

#include <GL/glew.h>

#include <atomic>
#include <cmath>

namespace vesk::show {

namespace {

// The configuration's menu setting "Cross Fade Optimize (WIP)": the snapshot is refreshed in place.
constexpr int cross_fade_optimize_setting = 41;
// More whole frames than this between two renders is a jump.
constexpr int64_t jump_frames = 120;
// Time-code chase: frames a time code may move between two frames and still relocate; frames a
// running or still time code must hold before the transport follows.
constexpr int64_t relocate_max_step = 30;
constexpr int32_t transport_follow_frames = 5;

bool cross_fade_optimized()
{
    return config_singleton::get_menu_setting(cross_fade_optimize_setting);
}

std::atomic<int64_t (*)()> cross_fade_clock{nullptr};

int64_t clock_ms()
{
    const auto clock = cross_fade_clock.load();
    return clock != nullptr ? clock() : int64_t(timing::get_milliseconds64());
}

timing::time clock_time(time_engine& clock)
{
    return timing::time(clock.get_current_time());
}

void set_clock(time_engine& clock, const timing::time& t, double speed)
{
    time_engine_lock lock(clock.mutex());
    clock.set_current_time(t.microseconds());
    clock.set_speed(speed);
}

// Draws a texture over the whole bound target.
void fill_with(gl::texture_rectangle& picture)
{
    picture.draw(0.0f, 0.0f, 1.0f, 1.0f, true);
}

bool cross_texture_valid(const gl::texture_rectangle& cross)
{
    return assert_check(cross.is_valid(), "cross_tex.is_valid()", "vesk/show/sub_sequence_impl", __LINE__, nullptr);
}

// What a render copy takes from its screen on every refresh: names, ids, flags, regions' counter, data and
// the clock (rate, time and speed).
void copy_screen_settings(sub_sequence& to, sub_sequence& from)
{
    to.name = from.name;
    to.id = from.id;
    to.screen_id = from.screen_id;
    to.current_layer_id = from.current_layer_id;
    to.current_region_id = from.current_region_id;
    to.enabled = from.enabled;
    to.visible = from.visible;
    to.minimized = from.minimized;
    to.on_screen = from.on_screen;
    to.linked = from.linked;
    to.linked_id = from.linked_id;
    to.own_clock = from.own_clock;
    to.next_region_id = from.next_region_id;
    to.data = from.data;
    to.clock.set_frame_rate(from.clock.get_frame_rate());
    set_clock(to.clock, clock_time(from.clock), from.clock.get_speed());
}

} // namespace

// --- Screens ------------------------------------------------------------------------------------------------

void sub_sequence::mix_cross_texture(gl::texture_rectangle& cross, double x)
{
    if (x < 0.0 || !cross_texture_valid(cross))
        return;
    if (!frame_buffer)
        frame_buffer = std::make_unique<gl::framebuffer>(0, true);
    const int32_t width = cross.width();
    const int32_t height = cross.height();
    const int32_t format = cross.get_internal_format();
    frame_buffer->bind();
    frame_buffer->push_viewport(0, 0, width, height);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    if (x != 0.0) {
        second_texture.ensure_size(width, height, format);
        frame_buffer->attach(second_texture, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
        glBlendColor(1, 1, 1, float(1.0 - x));
        fill_with(cross);
        glBlendColor(1, 1, 1, float(x));
        fill_with(main_texture);
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendColor(1, 1, 1, 1);
    }
    main_texture.ensure_size(width, height, format);
    frame_buffer->attach(main_texture, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    fill_with(x != 0.0 ? second_texture : cross);
    glPopAttrib();
    frame_buffer->pop_viewport();
    frame_buffer->unbind();
}

void sub_sequence::mix_cross_textures(std::map<int32_t, gl::texture_rectangle>& cross, double x)
{
    if (x < 0.0)
        return;
    if (!frame_buffer)
        frame_buffer = std::make_unique<gl::framebuffer>(0, true);
    for (auto& [entry, cross_texture] : cross) {
        gl::texture_rectangle& own = entry_textures[entry];
        if (!cross_texture_valid(cross_texture))
            continue;
        const int32_t width = cross_texture.width();
        const int32_t height = cross_texture.height();
        const int32_t format = cross_texture.get_internal_format();
        frame_buffer->bind();
        frame_buffer->push_viewport(0, 0, width, height);
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glColor4f(1, 1, 1, 1);
        if (x != 0.0) {
            second_texture.ensure_size(width, height, format);
            frame_buffer->attach(second_texture, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            fill_with(cross_texture);
            if (own.is_valid()) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
                glBlendColor(1, 1, 1, float(x));
                fill_with(own);
                glDisable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glBlendColor(1, 1, 1, 1);
            }
        }
        own.ensure_size(width, height, format);
        frame_buffer->attach(own, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        fill_with(x != 0.0 ? second_texture : cross_texture);
        glPopAttrib();
        frame_buffer->pop_viewport();
        frame_buffer->unbind();
    }
}

void sub_sequence::release_playback()
{
    for (layer* item : layers) {
        if (item->preload)
            item->preload->wait_idle();
        const auto clip = item->current_container();
        if (!clip || clip->get_clip_type() == clip_type_media)
            item->close_players();
        else if (clip->get_clip_type() == clip_type_fx_stack && clip->state.fx_stack)
            item->stop_playback();
        item->current_container_id = -1;
    }
}

void sub_sequence::chase_time_code(const std::shared_ptr<type::time_code_data>& time_codes)
{
    if (!itc_enabled || !time_codes)
        return;
    const type::time_code_parameters* source = time_codes->find(itc_id);
    if (source == nullptr || !source->enable || !source->receiving)
        return;
    timing::time code;
    code.set_from_timecode_number(source->last_time_code);
    timing::time last;
    last.set_from_timecode_number(itc_last_time);
    const timing::time own = clock_time(clock);

    const int64_t step = code.total_frames() - last.total_frames();
    const double max_offset_frames = data != nullptr ? data->time_code_sync_max_frame_offset : 2.0;
    const double frame_ms = 1000.0 / double(timing::get_frame_rate_or_default()) * 1000.0;
    const bool far = std::fabs(double(own.milliseconds() - code.milliseconds())) > max_offset_frames * frame_ms;
    if (far && std::llabs(step) <= relocate_max_step && code.microseconds() >= 0.0 && step != 0) {
        time_engine_lock lock(clock.mutex());
        clock.set_current_time(code.microseconds());
    }

    const double speed = clock.get_speed();
    if (time_code_play_callback && itc_auto_play && speed == 0.0 && itc_running_frames == transport_follow_frames)
        time_code_play_callback();
    else if (time_code_pause_callback && itc_auto_pause && speed != 0.0 && itc_still_frames == transport_follow_frames)
        time_code_pause_callback();

    if (step >= 1 && step <= 3) {
        ++itc_running_frames;
        itc_still_frames = 0;
    } else if (step == 0) {
        ++itc_still_frames;
    } else {
        itc_running_frames = 0;
    }
    itc_last_time = source->last_time_code;
}

// --- Layers -------------------------------------------------------------------------------------------------

void layer::take_over(layer& source)
{
    name = source.name;
    id = source.id;
    lock = source.lock;
    visible = source.visible;
    or_flag = source.or_flag;
    alpha = source.alpha;
    cross_mix_start_ms = source.cross_mix_start_ms;
    slide_show_start_ms = source.slide_show_start_ms;
    free_run_offset_ms = source.free_run_offset_ms;
    paused = source.paused;
    active = source.active;
    time = source.time;
    time_invalid = source.time_invalid;
    data = source.data;
    outgoing_container = source.outgoing_container;
    std::swap(current_container_id, source.current_container_id);
    std::swap(previous_container_id, source.previous_container_id);
    std::swap(container_index_hint, source.container_index_hint);
    // The tree's layer looks its clip up again at its next time, also when the show stands still.
    source.time_invalid = true;
    rendered = false;
    premixed = false;
    picture_present = false;
    last_render_ms = timing::get_time_ms_double();
    // The copy draws the clip being played; the tree's layer goes on with a private copy of it, so an edit
    // cannot change a clip in the middle of its cross fade (media clips are shared with their players).
    containers = source.containers;
    for (auto& clip : source.containers) {
        if (clip && clip->id == current_container_id && clip->get_clip_type() != clip_type_media) {
            clip = std::make_shared<layer_container>(*clip);
            break;
        }
    }
    player* shown = source.players[0].get();
    if (players[0] && shown != nullptr && shown->is_open()) {
        // The tree's layer opens the same media again in the copy's former player, at the same frame.
        source.pending_seek_container_id = current_container_id;
        source.pending_seek_frame = shown->get_frame(true);
        std::swap(players[0], source.players[0]);
        std::swap(player_volume, source.player_volume);
        for (size_t i = 0; i < textures.size(); ++i)
            textures[i].swap(source.textures[i]);
        return;
    }
    for (auto& picture : textures)
        picture.reset();
    for (auto& picture : source.textures)
        picture.reset();
}

// --- Proxies ------------------------------------------------------------------------------------------------

void set_cross_fade_clock(int64_t (*clock)())
{
    cross_fade_clock.store(clock);
}

double sub_sequence_proxy::cross_fade_progress()
{
    const int64_t elapsed = clock_ms() - cross_fade_start_ms;
    const double duration = double(cross_fade_duration.milliseconds());
    if (elapsed >= 0 && double(elapsed) < duration && duration != 0.0)
        return double(elapsed) / duration;
    if (cross_fading) {
        cross_fade_start = timing::time();
        cross_fade_duration = timing::time();
        clock.set_speed(0.0);
        cross_fade_start_ms = 0;
        release_playback();
    }
    cross_fading = false;
    return -1.0;
}

void sub_sequence_proxy::refresh_from(sub_sequence* source)
{
    if (source == nullptr)
        return;
    const bool optimized = cross_fade_optimized();
    if (!optimized) {
        for (layer* item : layers)
            delete item;
        layers.clear();
        regions.clear();
        current_layer_id = -1;
    }
    copy_screen_settings(*this, *source);
    rename_layers_start = source->rename_layers_start;
    current_entry = source->current_entry;
    itc_enabled = source->itc_enabled;
    itc_id = source->itc_id;
    itc_auto_play = source->itc_auto_play;
    itc_auto_pause = source->itc_auto_pause;
    itc_running_frames = source->itc_running_frames;
    itc_still_frames = source->itc_still_frames;
    itc_last_time = source->itc_last_time;
    dmx_fixture_id = source->dmx_fixture_id;
    const int32_t kept_current_layer = current_layer_id;
    if (optimized) {
        if (layers.size() != source->layers.size()) {
            for (layer* item : layers)
                delete item;
            layers.clear();
            for (layer* from : source->layers)
                add_layer_copy(*from, -1, false);
        }
        for (size_t i = 0; i < layers.size(); ++i)
            layers[i]->take_over(*source->layers[i]);
    } else {
        for (layer* from : source->layers)
            add_layer_copy(*from, -1, false);
    }
    current_layer_id = kept_current_layer;
    regions = source->regions;
}

void sub_sequence_proxy::update_from(sub_sequence* source)
{
    if (source == nullptr)
        return;
    if (layers.size() != source->layers.size()) {
        refresh_from(source);
        return;
    }
    copy_screen_settings(*this, *source);
    for (size_t i = 0; i < layers.size(); ++i) {
        layer& to = *layers[i];
        const layer& from = *source->layers[i];
        to.lock = from.lock;
        to.visible = from.visible;
        to.or_flag = from.or_flag;
        to.alpha = from.alpha;
        if (to.containers.size() == from.containers.size()) {
            for (size_t c = 0; c < to.containers.size(); ++c)
                to.containers[c] = from.containers[c];
        } else {
            to.containers = from.containers;
        }
    }
}

void sequence_proxy::start_cross_fade(const timing::time& from, const timing::time& duration, double speed,
                                      sequence* source)
{
    const bool optimized = cross_fade_optimized();
    // (Refreshed in place instead when the optimisation is on and the copy already holds that sequence.)
    if (source != nullptr)
        copy(source);
    set_clock(clock, from, speed);
    const bool same_count =
        source == nullptr || !optimized ||
        assert_check(source->sub_sequences.size() == sub_sequences.size(),
                     "s->sub_sequences_.size() == sub_sequences_.size()", __FILE__, __LINE__, nullptr);
    for (size_t i = 0; i < sub_sequences.size(); ++i) {
        auto* proxy = static_cast<sub_sequence_proxy*>(sub_sequences[i]);
        if (optimized && same_count && source != nullptr)
            proxy->refresh_from(source->sub_sequences[i]);
        proxy->cross_fade_start = from;
        proxy->cross_fade_duration = duration;
        proxy->cross_fading = true;
        proxy->cross_fade_start_ms = clock_ms();
    }
}

bool sequence_proxy::is_cross_fading()
{
    for (sub_sequence* sub : sub_sequences)
        if (static_cast<sub_sequence_proxy*>(sub)->cross_fade_progress() != -1.0)
            return true;
    return false;
}

void sequence_proxy::render_cross_fade(const std::vector<sub_sequence*>& targets, bool low_res, bool preview_shown)
{
    const timing::time t = clock_time(clock);
    const double speed = clock.get_speed();
    prepare_playback(t, low_res, preview_shown);
    render(t, speed, low_res);
    for (sub_sequence* sub : sub_sequences) {
        auto* outgoing = static_cast<sub_sequence_proxy*>(sub);
        sub_sequence* target = nullptr;
        for (sub_sequence* candidate : targets)
            if (candidate->screen_id == outgoing->screen_id) {
                target = candidate;
                break;
            }
        if (target == nullptr || !outgoing->enabled)
            continue;
        const double progress = outgoing->cross_fade_progress();
        const double incoming = progress == -1.0 ? 1.0 : progress;
        for (layer* item : target->layers)
            item->player_volume = incoming;
        for (layer* item : outgoing->layers)
            item->player_volume = 1.0 - incoming;
        target->mix_cross_texture(outgoing->main_texture, progress);
        // Screens in per-entry display mode come with the scene's screen objects.
    }
    last_time = t;
}

// --- Sequences ----------------------------------------------------------------------------------------------

void sequence::take_back_clips(const std::vector<sub_sequence*>& subs)
{
    for (sub_sequence* to : subs) {
        sub_sequence* from = nullptr;
        for (sub_sequence* candidate : sub_sequences)
            if (candidate->screen_id == to->screen_id) {
                from = candidate;
                break;
            }
        if (from == nullptr || from->layers.size() != to->layers.size())
            continue;
        for (size_t i = 0; i < to->layers.size(); ++i) {
            layer& target = *to->layers[i];
            const layer& proxy = *from->layers[i];
            if (target.containers.size() != proxy.containers.size())
                continue;
            for (size_t c = 0; c < target.containers.size(); ++c)
                target.containers[c] = proxy.containers[c];
        }
    }
}

void sequence::release_playback()
{
    for (sub_sequence* sub : sub_sequences)
        sub->release_playback();
    screen_proxies.clear();
}

void sequence::render_own_clock_screens(bool low_res, bool preview_shown, const timing::time& cross_fade_duration,
                                        const std::shared_ptr<type::time_code_data>& time_codes)
{
    sub_sequence* master = get_master_sub_sequence();
    for (sub_sequence* screen : sub_sequences) {
        if (!screen->own_clock) {
            screen_proxies.erase(screen->screen_id);
            continue;
        }
        screen->chase_time_code(time_codes);
        screen->own_clock = false;
        std::vector<sub_sequence*> list;
        if (master != nullptr)
            list.push_back(master);
        list.push_back(screen);

        auto& pair = screen_proxies[screen->screen_id];
        if (!pair) {
            pair = std::make_unique<std::pair<sequence_proxy, sequence_proxy>>();
            pair->first.name = pair->second.name = name;
            pair->first.id = pair->second.id = id;
            pair->first.data = pair->second.data = data;
            pair->first.resolutions = pair->second.resolutions = resolutions;
            pair->first.last_time = clock_time(screen->clock);
        }
        sequence_proxy& proxy = pair->first;
        sequence_proxy& fade = pair->second;
        proxy.resolutions = resolutions;
        fade.resolutions = resolutions;

        const timing::time own_time = clock_time(screen->clock);
        const double own_speed = screen->clock.get_speed();
        if (std::llabs(own_time.total_frames() - proxy.last_time.total_frames()) > jump_frames &&
            cross_fade_duration.total_frames() > 0)
            fade.start_cross_fade(proxy.last_time, cross_fade_duration, own_speed, &proxy);

        if (!fade.is_cross_fading()) {
            if (proxy.sub_sequences.size() != list.size()) {
                static_cast<sequence&>(proxy).delete_sub_sequences();
                for (sub_sequence* from : list) {
                    auto* made = new sub_sequence_proxy(from->name, from->id, from->screen_id, data);
                    made->refresh_from(from);
                    proxy.sub_sequences.push_back(made);
                }
            } else {
                for (size_t i = 0; i < list.size(); ++i)
                    static_cast<sub_sequence_proxy*>(proxy.sub_sequences[i])->update_from(list[i]);
            }
        }
        proxy.prepare_playback(own_time, low_res, preview_shown);
        proxy.render(own_time, own_speed, low_res);
        for (sub_sequence* rendered : proxy.sub_sequences) {
            if (rendered->screen_id == -1 || rendered->screen_id != screen->screen_id || !rendered->enabled)
                continue;
            screen->mix_cross_texture(rendered->main_texture, 0.0);
        }
        proxy.last_time = own_time;
        if (fade.is_cross_fading()) {
            // Only this screen mixes: the master and the other screens follow the show's clock.
            if (screen->enabled && screen->on_screen)
                fade.render_cross_fade({screen}, low_res, preview_shown);
            proxy.take_back_clips({screen});
        }
        screen->own_clock = true;
    }
}

} // namespace vesk::show
