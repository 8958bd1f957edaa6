// One frame of the current sequence: its data follows the scene, a jump starts a cross fade, the layers'
// playback is brought up to date, the composition clips render their compositions, every screen renders,
// the cross fade mixes in and the own-clock screens render through their proxies.

#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/show/composition_time.h"
#include "vesk/show/show_data.h"
#include "vesk/timing/clock/clocks.h"

#include <GL/glew.h>

#include <array>
#include <set>

namespace vesk::show {

namespace {

// The configuration's menu settings read here.
constexpr int force_root_rendering_setting = 23;
constexpr int controller_render_optimisation_setting = 26;
constexpr int fp16_timeline_setting = 36;

constexpr int32_t min_canvas_side = 16;
constexpr int32_t composition_speed_parameter = 15;
constexpr int32_t composition_play_mode_parameter = 18;

// A canvas report goes through the assertion handler at most once per second for each of its places.
enum class canvas_report_place { master_missing, master_small, screen_missing, screen_small, count };

void report_canvas(canvas_report_place place, const char* text)
{
    static std::array<uint64_t, size_t(canvas_report_place::count)> last_ms{};
    uint64_t& last = last_ms[size_t(place)];
    const uint64_t now = timing::get_milliseconds64();
    if (last != 0 && now - last < 1000)
        return;
    last = now;
    assert_check(false, "false", "vesk/show/sequence_impl", __LINE__, text);
}

gl::texture_rectangle* linked_texture(const sequence& owner, const sub_sequence& target)
{
    if (target.linked_id < 0)
        return nullptr;
    sub_sequence* linked = owner.find_sub_sequence(target.linked_id);
    return linked != nullptr ? &linked->main_texture : nullptr;
}

int64_t whole_frames(const timing::time& t)
{
    return t.total_frames();
}

timing::time frames_to_time(int64_t frames)
{
    timing::time t;
    t.set_frames(frames);
    return t;
}

} // namespace

sub_sequence* sequence::get_master_sub_sequence() const
{
    for (sub_sequence* sub : sub_sequences)
        if (sub->screen_id == -1)
            return sub;
    return nullptr;
}

std::pair<int32_t, int32_t> sequence::render_canvas(int32_t screen_id, std::pair<int32_t, int32_t> fallback) const
{
    const bool master = screen_id == -1;
    std::pair<int32_t, int32_t> size = fallback;
    const auto found = resolutions.find(screen_id);
    if (found == resolutions.end()) {
        report_canvas(master ? canvas_report_place::master_missing : canvas_report_place::screen_missing,
                      "sequence::render() : sub sequence resolution not found");
    } else {
        size = {int32_t(found->second.first), int32_t(found->second.second)};
    }
    if (size.first < min_canvas_side || size.second < min_canvas_side) {
        report_canvas(master ? canvas_report_place::master_small : canvas_report_place::screen_small,
                      "sequence::render() : invalid sub sequence resolution : will use 16x16");
        size = {min_canvas_side, min_canvas_side};
    }
    return size;
}

void sequence::render(const timing::time& time, double speed, bool low_res)
{
    const int32_t format = config_singleton::get_menu_setting(fp16_timeline_setting) ? GL_RGBA16F : GL_RGB;
    sub_sequence* master = get_master_sub_sequence();
    if (master != nullptr) {
        const auto [width, height] = render_canvas(-1, {1920, 1080});
        master->render(time, low_res, width, height, speed, linked_texture(*this, *master), nullptr, false, format);
    }
    const bool only_current = config_singleton::get_menu_setting(controller_render_optimisation_setting) && low_res;
    for (sub_sequence* sub : sub_sequences) {
        if (sub == master || sub->own_clock || (only_current && sub->screen_id != current_screen_id))
            continue;
        // The screen objects of the scene (display and blend modes, split canvases, per-entry and deferred
        // renders) come with the scene; without one every screen renders plainly.
        const auto [width, height] = render_canvas(sub->screen_id, {0, 0});
        sub->render(time, low_res, width, height, speed, linked_texture(*this, *sub), master, false, format);
    }
}

void sequence::prepare_playback(const timing::time& time, bool low_res, bool preview_shown)
{
    int32_t kept_layer = -1;
    if (low_res && preview_shown) {
        for (const sub_sequence* sub : sub_sequences)
            if (sub->current_layer_id != -1) {
                kept_layer = sub->current_layer_id;
                break;
            }
    }
    const bool play_all = low_res || is_composition || config_singleton::get_menu_setting(force_root_rendering_setting);
    update_clip_mappings(time);
    update_playback(time, kept_layer, play_all);
}

sub_sequence* sequence_interface::get_current_sub_sequence() const
{
    sequence* current = find_sequence(current_sequence_id);
    return current != nullptr ? current->find_sub_sequence_by_screen(current->current_screen_id) : nullptr;
}

void sequence_interface::render(const timing::time& time, bool low_res, bool preview_shown)
{
    if (!cleared) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        cleared = true;
    }
    if (data != nullptr)
        data->show_clock.set_send_system_time(false);
    sequence* current = find_sequence(current_sequence_id);
    if (current == nullptr)
        return;
    last_update_changed = current->update_data();

    const int64_t frames = whole_frames(time);
    const bool jumped = restart_cross_fade || std::llabs(frames - last_frame) > cross_fade_jump_frames;
    if (jumped && cross_fade_time > 0.0 && cross_fade_enabled) {
        const double speed = data != nullptr ? data->show_clock.get_speed() : 0.0;
        cross_fade_snapshot.start_cross_fade(frames_to_time(last_frame), timing::time(cross_fade_time * 1e6), speed,
                                             current);
        restart_cross_fade = false;
    }

    current->prepare_playback(time, low_res, preview_shown);
    render_compositions(*current, time, low_res, preview_shown);
    const double speed = data != nullptr ? data->show_clock.get_speed() : 0.0;
    current->render(time, speed, low_res);

    if (cross_fade_snapshot.is_cross_fading()) {
        std::vector<sub_sequence*> targets;
        for (sub_sequence* sub : current->sub_sequences)
            if (sub->enabled && sub->on_screen && !sub->own_clock)
                targets.push_back(sub);
        cross_fade_snapshot.render_cross_fade(targets, low_res, preview_shown);
    }
    const timing::time duration(cross_fade_enabled ? cross_fade_time * 1e6 : 0.0);
    current->render_own_clock_screens(low_res, preview_shown, duration, time_codes);
    last_frame = frames;
}

void sequence_interface::render_compositions(sequence& current, const timing::time& time, bool low_res,
                                             bool preview_shown)
{
    for (sub_sequence* sub : current.sub_sequences) {
        for (layer* item : sub->layers) {
            const auto clip = item->current_container();
            if (!clip || clip->get_clip_type() != clip_type_composition || !item->active)
                continue;
            sequence* composition = find_sequence(clip->state.composition.id);
            if (composition == nullptr || composition == &current)
                continue;
            sub_sequence* master = composition->get_master_sub_sequence();
            if (master == nullptr)
                continue;
            auto [width, height] = composition->get_sub_sequence_resolution(-1);
            if (width <= 0 || height <= 0)
                std::tie(width, height) = std::pair<int32_t, int32_t>{1920, 1080};
            if (clip->state.composition.custom)
                std::tie(width, height) = std::pair{clip->state.composition.width, clip->state.composition.height};

            composition_timing timing;
            timing.show_time_us = time.microseconds();
            timing.clip_start_us = clip->start.microseconds();
            timing.offset_start_us = clip->state.offset_start.microseconds();
            timing.offset_end_us = clip->state.offset_end.microseconds();
            timing.default_length_us = composition->duration.microseconds();
            timing.free_run = clip->free_run;
            timing.free_run_ms = int64_t(timing::get_milliseconds64()) - int64_t(item->free_run_offset_ms);
            timing.has_speed = clip->find_keyframe_parameter(composition_speed_parameter) != nullptr;
            timing.speed = clip->get_default_keyframe_value(composition_speed_parameter);
            timing.play_mode = int32_t(clip->get_default_keyframe_value(composition_play_mode_parameter));
            const timing::time local(composition_local_time(timing));
            double speed = clip->speed;
            if (!clip->free_run && !(data != nullptr && data->global_free_run))
                speed *= data != nullptr ? data->show_clock.get_speed() : 0.0;
            else if (item->paused)
                speed = 0.0;

            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            glViewport(0, 0, width, height);
            composition->prepare_playback(local, low_res, preview_shown);
            master->render(local, low_res, width, height, speed, nullptr, nullptr, false, GL_RGBA);
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            if (master->main_texture.is_valid()) {
                item->layer_texture().cpy_from_tex(master->main_texture);
                item->picture_present = true;
            }
        }
    }
}

void sequence_interface::create_vci_cache()
{
    sequence* current = find_sequence(current_sequence_id);
    if (current == nullptr)
        return;
    const bool cross_fade_was_enabled = cross_fade_enabled;
    cross_fade_enabled = false;
    if (data != nullptr)
        data->cache_creation = true;
    std::set<double> starts;
    for (const auto& clip : current->get_containers()) {
        if (clip->get_clip_type() != clip_type_media || !starts.insert(clip->start.microseconds()).second)
            continue;
        render(clip->start, true, false);
    }
    if (!starts.empty())
        render(frames_to_time(last_frame), true, false);
    current->release_playback();
    cross_fade_enabled = cross_fade_was_enabled;
    if (data != nullptr)
        data->cache_creation = false;
}

} // namespace vesk::show
