#include "vesk/sg/preset_transition.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/observer_manager.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_preset.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>

namespace vesk::sg {

namespace {

// Moving lights recompute their calibration from a recalled fixture preset instead of receiving its pan
// and tilt ("Moving-light preset fix").
constexpr int moving_light_preset_fix_setting = 54;

// The level a transition fades: a display's or LED processor's contrast.
double* transition_level_of(primitive& prim)
{
    if (auto* display = dynamic_cast<projector*>(&prim))
        return &display->contrast;
    if (auto* led = dynamic_cast<led_processor*>(&prim))
        return &led->contrast;
    return nullptr;
}

double transition_eased(double from, double to, double s)
{
    return from + (to - from) * s;
}

} // namespace

preset_transition_list::preset_transition_list() = default;

void preset_transition_list::set_clock(clock_function clock)
{
    clock_ = std::move(clock);
}

double preset_transition_list::now_ms() const
{
    return clock_ ? clock_() : static_cast<double>(timing::get_milliseconds64());
}

preset_transition* preset_transition_list::find(int32_t primitive_id)
{
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->primitive_id == primitive_id)
            return &*it;
    return nullptr;
}

void preset_transition_list::start(primitive* prim, const sg_animation_key_data* entry, double fade_out, double black,
                                   double fade_in)
{
    if (prim == nullptr)
        return;
    const primitive_animation_key* current = prim->get_keys().get_current_key();
    if (current == nullptr)
        return;
    const double now = now_ms();
    preset_transition* existing = find(prim->id);

    const bool display = is_display(*prim);
    const bool led = prim->is_type_of(led_processor_type) && current->type() == led_processor_key_kind;
    double* level = transition_level_of(*prim);
    if ((display || led) && level != nullptr) {
        if (prim->is_type_of(camera_type))
            fade_out = black = fade_in = 0.0; // a camera never fades
        int32_t target_key = current->id;
        int32_t target_fix = -1;
        if (entry != nullptr) {
            target_key = entry->primitive_animation_key_id;
            target_fix = entry->fix_preset_id;
        } else if (const auto* pkey = dynamic_cast<const projector_animation_key*>(current)) {
            const fixture_preset* preset = pkey->get_current_fixture_preset();
            target_fix = preset != nullptr ? preset->id : -1;
        }
        preset_transition* record = existing;
        if (record == nullptr) {
            items.emplace_back();
            record = &items.back();
            record->primitive_id = prim->id;
            record->to_level = *level;
        }
        // A restart keeps the earlier to_level: two quick recalls still end at the level from before the first.
        record->from_level = *level;
        record->fade_out = fade_out;
        record->black = black;
        record->fade_in = fade_in;
        record->start_ms = now;
        record->target_key_id = target_key;
        record->target_fix_preset_id = target_fix;
        record->switched = false;
        return;
    }
    if (display || current->type() == projector_key_kind)
        return; // a projector key without a level to fade: nothing to ease

    const primitive_animation_key* key = current;
    if (entry != nullptr)
        if (const primitive_animation_key* target = prim->get_keys().find_key(entry->primitive_animation_key_id))
            key = target;
    preset_transition* record = existing;
    if (record == nullptr) {
        items.emplace_back();
        record = &items.back();
        record->primitive_id = prim->id;
    }
    record->start_ms = now;
    record->fade_out = key->opacity_dur;
    record->black = 0.0;
    record->fade_in = 0.0;
    record->from_translation = prim->get_translation_abs();
    record->from_rotation = prim->get_rotation_abs();
    record->from_scale = prim->get_scale_abs();
    record->from_axis_angle = prim->get_axis_rotation_angle();
    record->from_level = prim->get_opacity_at(static_cast<int64_t>(now));
    record->to_translation = key->translate;
    record->to_rotation = key->rotate;
    record->to_scale = key->scale;
    record->to_axis_angle = key->axis_rotate_angle;
    record->to_level = key->opacity;
    record->target_key_id = key->id;
    record->target_fix_preset_id = -1;
    record->switched = true;
}

void preset_transition_list::update()
{
    if (sg == nullptr)
        return;
    const double now = now_ms();
    if (last_update_ms < 0.0)
        last_update_ms = now;

    std::vector<int32_t> finished;
    const size_t count = items.size();
    for (size_t i = 0; i < count; ++i) {
        preset_transition& tr = items[i];
        primitive* prim = tr.primitive_id >= 0 ? sg->get_root().find_by_id(tr.primitive_id) : nullptr;
        if (prim == nullptr) {
            finished.push_back(tr.primitive_id);
            continue;
        }
        const double t = (now - tr.start_ms) / 1000.0;
        const double f = tr.fade_out;
        const double g = tr.black;
        const double e = tr.fade_in;
        const bool display = is_display(*prim);
        const bool led = prim->is_type_of(led_processor_type);
        if (display || led) {
            double* level = transition_level_of(*prim);
            if (level == nullptr) {
                finished.push_back(tr.primitive_id);
                continue;
            }
            // The end is reached at t = f + g + e (not only after it), so that a transition with all three
            // durations 0 shows its level on the first update instead of one dark frame.
            if (t >= f + g + e) {
                *level = tr.to_level;
                if (!tr.switched) {
                    if (led) {
                        tr.switched = true;
                        prim->get_keys().current_id = tr.target_key_id;
                    } else {
                        switch_key(prim, &tr);
                    }
                }
                finished.push_back(tr.primitive_id);
            } else if (t < f) {
                *level = (1.0 - t / f) * tr.from_level;
            } else if (t <= f + g) {
                switch_key(prim, &tr);
                *level = 0.0;
            } else {
                if (!tr.switched)
                    switch_key(prim, &tr);
                *level = (t - f - g) / e * tr.to_level;
            }
            continue;
        }

        int done = 0;
        const auto channel = [&](double duration_s, auto apply) {
            const double end = tr.start_ms + duration_s * 1000.0;
            if (now >= end) {
                apply(1.0, true);
                ++done;
                return;
            }
            const double u = end == tr.start_ms ? 1.0 : (now - tr.start_ms) / (end - tr.start_ms);
            apply(std::clamp(3.0 * u * u - 2.0 * u * u * u, 0.0, 1.0), false);
        };
        const auto blend3 = [](const vector3& a, const vector3& b, double s, bool at_end) {
            if (at_end)
                return b;
            return vector3{
                {transition_eased(a[0], b[0], s), transition_eased(a[1], b[1], s), transition_eased(a[2], b[2], s)}};
        };
        channel(prim->get_max_speed_t(), [&](double s, bool end) {
            prim->set_translation_abs(blend3(tr.from_translation, tr.to_translation, s, end), false);
        });
        channel(prim->get_max_speed_r(), [&](double s, bool end) {
            prim->set_rotation_abs(blend3(tr.from_rotation, tr.to_rotation, s, end), false);
        });
        channel(prim->get_max_speed_r(), [&](double s, bool end) {
            prim->set_axis_rotation_angle(
                end ? tr.to_axis_angle : transition_eased(tr.from_axis_angle, tr.to_axis_angle, s), false);
        });
        channel(prim->get_max_speed_s(),
                [&](double s, bool end) { prim->set_scale_abs(blend3(tr.from_scale, tr.to_scale, s, end), false); });
        channel(tr.fade_out, [&](double s, bool end) {
            prim->set_opacity(end ? tr.to_level : transition_eased(tr.from_level, tr.to_level, s), true);
        });
        if (done == 5)
            finished.push_back(tr.primitive_id);
    }

    if (!items.empty())
        observer_manager::instance()->notify(sg, "scene_graph_notification_transformation_type");
    for (const int32_t id : finished) {
        const auto it = std::find_if(items.begin(), items.end(),
                                     [id](const preset_transition& tr) { return tr.primitive_id == id; });
        if (it != items.end())
            items.erase(it);
    }
    last_update_ms = now;
}

void preset_transition_list::switch_key(primitive* prim, preset_transition* tr)
{
    if (prim == nullptr || tr == nullptr)
        return;
    tr->switched = true;
    prim->get_keys().current_id = tr->target_key_id;
    auto* display = dynamic_cast<projector*>(prim);
    auto* key = dynamic_cast<projector_animation_key*>(prim->get_keys().find_key(tr->target_key_id));
    if (key != nullptr) {
        key->cur_fd = -1;
        for (size_t i = 0; i < key->fixture_presets.size(); ++i)
            if (key->fixture_presets[i].id == tr->target_fix_preset_id) {
                key->cur_fd = static_cast<int32_t>(i);
                break;
            }
        view_control* view = key->get_current_view_control();
        fixture_preset* preset = key->cur_fd >= 0 ? &key->fixture_presets[static_cast<size_t>(key->cur_fd)]
                                                  : (view != nullptr ? &view->get_fixture_preset() : nullptr);
        if (preset == nullptr) {
            if (display != nullptr)
                display->static_blend_dirty = true;
            return;
        }
        // (The preset's pan and tilt go to the key's DMX fixture once a DMX manager drives fixtures here.)
        const bool fix =
            config_singleton::get_menu_setting(moving_light_preset_fix_setting) && prim->is_type_of(moving_light_type);
        if (view != nullptr) {
            view->get_calibration().set_pose(preset->pose);
            view->get_calibration().set_p_err(preset->pee);
            if (fix)
                view->get_calibration().compute_calibration();
            view->apply_calibration(prim->get_parent_world_matrix());
        }
    }
    if (display != nullptr && is_display(*prim))
        display->static_blend_dirty = true;
}

} // namespace vesk::sg
