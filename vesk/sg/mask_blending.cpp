#include "vesk/sg/mask_blending.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_stream.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/timing/timing.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vesk::sg {

namespace mask_blending_detail {

// The longest time one step may account for: after a stall the weights do not jump.
constexpr double longest_step_s = 0.25;
constexpr double frame_s = 1.0 / 60.0;

} // namespace mask_blending_detail

using namespace mask_blending_detail;

void blend_bbox::extend(double x, double y)
{
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
    valid = true;
}

double blend_bbox::area() const
{
    return valid ? (max_x - min_x) * (max_y - min_y) : 0.0;
}

bool blend_bbox::intersects(const blend_bbox& other) const
{
    return valid && other.valid && min_x <= other.max_x && other.min_x <= max_x && min_y <= other.max_y &&
           other.min_y <= max_y;
}

blend_bbox blend_bbox::intersection(const blend_bbox& other) const
{
    blend_bbox box;
    if (!intersects(other))
        return box;
    box.min_x = std::max(min_x, other.min_x);
    box.min_y = std::max(min_y, other.min_y);
    box.max_x = std::min(max_x, other.max_x);
    box.max_y = std::min(max_y, other.max_y);
    box.valid = true;
    return box;
}

void mask_blending::prepare_gpu_cache(scene_graph* scene, const scene_preset* preset)
{
    if (!scene)
        return;
    auto& cache = scene->get_animation_key_interface().get_blending_interface().gpu_cache;
    if (!preset) {
        cache.clear();
        return;
    }
    std::vector<primitive*> kept;
    for (primitive* display : scene->get_displays(true, true))
        if (scene_graph::has_mask_blending_targets(scene, &display->get_keys()))
            kept.push_back(display);

    std::map<int, std::map<int, blending::blending_object_entry>> old_cache;
    old_cache.swap(cache);
    for (size_t n = 0; n < kept.size(); ++n) {
        auto* display = dynamic_cast<projector*>(kept[n]);
        projector_animation_key* key = display ? get_current_projector_key(*display) : nullptr;
        if (!key)
            continue;
        const bool has_preset_index = key->cur_fd >= 0;
        std::vector<int32_t> ids;
        if (has_preset_index)
            ids = key->get_fixture_preset_items(true);
        for (int v = 0; v < key->get_view_control_count(); ++v) {
            view_control* view = key->get_view_control(v);
            if (!view)
                continue;
            const fixture_preset* items =
                has_preset_index ? key->get_current_fixture_preset() : &view->get_fixture_preset();
            if (!has_preset_index)
                ids = view->get_visibility_ids(true);
            for (int32_t id : ids) {
                if (id < 0)
                    continue;
                auto* o = dynamic_cast<object*>(scene->get_primitive(id));
                if (!o || o->type() != default_object_type)
                    continue;
                bool blocked = o->blend_mode == 3;
                if (items)
                    for (const visibility_item& item : items->items)
                        if (item.id == o->id && item.blocker)
                            blocked = true;
                if (!o->takes_part_in_blending() || blocked)
                    continue;
                blending::blending_quad quad;
                quad.display_id = display->id;
                quad.display_index = static_cast<int>(n);
                const matrix3x4 parent = display->get_parent_world_matrix();
                view->capture_view(parent);
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        quad.view_projection[r * 4 + c] = view->view_projection_matrix(r, c);
                const vector3 eye = view->get_position();
                const vector3 forward = view->get_forward();
                for (int k = 0; k < 3; ++k) {
                    quad.position[k] =
                        parent(k, 0) * eye[0] + parent(k, 1) * eye[1] + parent(k, 2) * eye[2] + parent(k, 3);
                    quad.direction[k] =
                        parent(k, 0) * forward[0] + parent(k, 1) * forward[1] + parent(k, 2) * forward[2];
                }
                const auto& calibration = view->get_calibration();
                quad.depth_check = !calibration.has_enough_points() || calibration.has_projection_calibration();
                quad.weight = display->contrast;
                if (config_singleton::get_menu_setting(70) && calibration.has_lens_distortion()) {
                    quad.lens_distortion = true;
                    quad.k1 = calibration.get_distortion_k1();
                    quad.k2 = calibration.get_distortion_k2();
                    quad.fisheye = calibration.get_distortion_model() == 1;
                    std::copy(view->model_view_matrix, view->model_view_matrix + 16, quad.model_view);
                    std::copy(view->projection_matrix, view->projection_matrix + 16, quad.projection);
                }
                const int channel = static_cast<int>(display->blend_channel);
                blending::blending_object_entry& entry = cache[channel][o->id];
                const blending::blending_object_entry& previous = old_cache[channel][o->id];
                if (entry.blending_quads.size() < previous.blending_quads.size())
                    quad.weight = previous.blending_quads[entry.blending_quads.size()].weight;
                entry.blending_quads.push_back(quad);
                entry.selected_quad = previous.selected_quad;
            }
        }
    }
}

blend_bbox mask_blending::compute_rigid_points_bbox(const blending::blending_quad& quad, const primitive& o, bool clip)
{
    blend_bbox box;
    std::vector<ps_item> points = const_cast<primitive&>(o).get_world_points(false, false);
    if (points.empty()) {
        VESK_LOG_EVERY(1000, log_level::warning, "",
                       "Dynamic Blending - no rigid-points for object : " + o.get_name() + repeated_report_note);
        return box;
    }
    const double* m = quad.view_projection;
    for (const ps_item& point : points) {
        if (point.id <= 0)
            continue;
        const double x = point.position[0];
        const double y = point.position[1];
        const double z = point.position[2];
        const double X = m[0] * x + m[1] * y + m[2] * z + m[3];
        const double Y = m[4] * x + m[5] * y + m[6] * z + m[7];
        const double W = m[12] * x + m[13] * y + m[14] * z + m[15];
        // Behind the eye the division mirrors the point to the other side of the image.
        if (W <= 0)
            continue;
        box.extend(X / W * 0.5 + 0.5, Y / W * 0.5 + 0.5);
    }
    if (!clip || !box.valid)
        return box;
    blend_bbox unit;
    unit.extend(0, 0);
    unit.extend(1, 1);
    return box.intersection(unit);
}

double mask_blending::weight_step(double transition_time_s, double elapsed_s)
{
    return transition_time_s > 0 ? elapsed_s / transition_time_s : elapsed_s;
}

void mask_blending::dynamic_blending(scene_graph& scene, int64_t now_ms)
{
    blending::blending_interface& blending = scene.get_animation_key_interface().get_blending_interface();
    // The weights move with the time that passed since the last step (the first step counts one frame).
    double elapsed_s = frame_s;
    if (blending.dynamic_blending_time_ms >= 0)
        elapsed_s =
            std::clamp(static_cast<double>(now_ms - blending.dynamic_blending_time_ms) / 1000.0, 0.0, longest_step_s);
    blending.dynamic_blending_time_ms = now_ms;

    const bool verbose = config_singleton::get_menu_setting(56);
    for (auto& [channel, entries] : blending.gpu_cache) {
        for (auto& [id, entry] : entries) {
            if (id < 0)
                continue;
            auto* o = dynamic_cast<object*>(scene.get_primitive(id));
            if (!o || o->type() != default_object_type)
                continue;
            if (o->get_opacity() <= 0 || o->blend_mode != 6) {
                for (blending::blending_quad& q : entry.blending_quads)
                    q.weight = 1;
                continue;
            }
            const matrix3x4 world = o->get_world_matrix(true);
            const vector3 normal = vector3_normalized(vector3{{world(0, 2), world(1, 2), world(2, 2)}});
            const double bonus = o->blending_transition_threshold / 100.0;
            double best = -1;
            int winner = -1;
            for (size_t i = 0; i < entry.blending_quads.size(); ++i) {
                const blending::blending_quad& q = entry.blending_quads[i];
                const vector3 direction = vector3_normalized(vector3{{q.direction[0], q.direction[1], q.direction[2]}});
                double orientation = -normal.dot(direction);
                if (orientation < 0)
                    orientation = 0;
                const blend_bbox whole = compute_rigid_points_bbox(q, *o, false);
                const blend_bbox visible = compute_rigid_points_bbox(q, *o, true);
                double occlusion = 0;
                if (whole.valid && visible.valid && whole.area() > 0) {
                    occlusion = visible.area() / whole.area();
                    const vector3 position{{q.position[0], q.position[1], q.position[2]}};
                    const vector3 to_object = o->get_model_centre(true) - position;
                    for (auto& [other_id, other_entry] : entries) {
                        (void)other_entry;
                        if (other_id == id)
                            continue;
                        auto* other = dynamic_cast<object*>(scene.get_primitive(other_id));
                        if (!VESK_ASSERT(other != nullptr, "o2 != 0"))
                            continue;
                        if (other->get_opacity() <= 0 || other->blend_mode != 6)
                            continue;
                        const blend_bbox shade = compute_rigid_points_bbox(q, *other, true);
                        const vector3 to_other = other->get_model_centre(true) - position;
                        if (shade.valid && visible.intersects(shade) && to_other.length() < to_object.length() &&
                            to_other.dot(to_object) > 0)
                            occlusion = std::min(occlusion,
                                                 (visible.area() - visible.intersection(shade).area()) / whole.area());
                    }
                } else if (verbose) {
                    log_info << log_module("") << "Obj : \"" << o->get_name()
                             << "\" not visible in PJ : " << q.display_id << " - quad : " << visible.min_x << " "
                             << visible.min_y << " / " << visible.max_x << " " << visible.max_y << log_end();
                }
                if (static_cast<int>(i) == entry.selected_quad && orientation > 0)
                    orientation += bonus;
                const double score = occlusion * 10 + orientation;
                if (score > best) {
                    best = score;
                    winner = static_cast<int>(i);
                }
            }
            entry.selected_quad = winner;
            const double step = weight_step(o->blending_transition_time, elapsed_s);
            for (size_t i = 0; i < entry.blending_quads.size(); ++i) {
                double& weight = entry.blending_quads[i].weight;
                weight += static_cast<int>(i) == winner ? step : -step;
                weight = std::clamp(weight, 0.0, 1.0);
            }
        }
    }
}

} // namespace vesk::sg
