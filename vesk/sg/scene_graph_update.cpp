#include "vesk/sg/scene_graph_update.h"

#include "vesk/core/observer_manager.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/tracking_hub.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cmath>

namespace vesk::sg {

namespace {

// The degree-to-radian factor of the rotations about the model's centre (kept as the stored scenes expect).
constexpr double update_degrees_to_radians = 3.1416 / 180.0;

double update_bezier(double p0, double p1, double p2, double p3, double t)
{
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

// The camera-tracking system's reconstructed points become the vertices of its primitive's model.
void update_tracking_point_model(scene_graph& scene)
{
    const std::shared_ptr<varnix_corvax_device> device = varnix_interface::instance().get_running_corvax_device();
    if (!device)
        return;
    const primitive* tracking = scene.get_corvax_primitive();
    if (tracking == nullptr)
        return;
    const std::shared_ptr<model_3d> model = model_library::instance()->find_model(tracking->get_model_name());
    if (!model)
        return;
    const std::vector<math::vector<3, double>> positions = device->get_tracked_positions();
    if (positions.empty())
        return;
    model->clear();
    for (const auto& position : positions)
        model->add_vertex(position);
}

} // namespace

double map_automation_value(const automation_data& entry, double value)
{
    if (entry.clamp_enable)
        value = std::clamp(value, std::min(entry.src_v1, entry.src_v2), std::max(entry.src_v1, entry.src_v2));
    double d = entry.src_v1 == entry.src_v2 ? 0.0 : (value - entry.src_v1) / (entry.src_v2 - entry.src_v1);
    if (entry.curve_interpolation_enable) {
        for (size_t i = 0; i + 1 < entry.curve.size(); ++i) {
            const automation_curve_point& a = entry.curve[i];
            const automation_curve_point& b = entry.curve[i + 1];
            if (!(a.position[0] <= d && d <= b.position[0]))
                continue;
            const double span = b.position[0] - a.position[0];
            const double e = span == 0.0 ? 0.0 : (d - a.position[0]) / span;
            d = std::clamp(update_bezier(a.position[1], a.handle_out[1], b.handle_in[1], b.position[1], e), 0.0, 1.0);
            break;
        }
    }
    return entry.axis_v1 + (entry.axis_v2 - entry.axis_v1) * d;
}

void apply_automation_data(primitive* prim, const automation_frame& frame, int64_t now_ms)
{
    if (prim == nullptr || prim->get_automation_data_list().empty())
        return;
    for (automation_data& entry : prim->get_automation_data_list()) {
        if (!entry.active || entry.axis < 0)
            continue;
        const auto axis = frame.axes.find(entry.axis);
        if (axis == frame.axes.end())
            continue;
        entry.axis_value = axis->second.predict(frame.prediction_mode, frame.latency_ms, static_cast<double>(now_ms));

        vector3 translation = prim->get_translation_abs();
        double axis_angle = prim->get_axis_rotation_angle();
        vector3 rotation = prim->get_rotation_abs();
        const double t = map_automation_value(entry, entry.axis_value);
        const auto rotate_about_centre = [&](int a, int b) {
            const double w = t * update_degrees_to_radians;
            const std::shared_ptr<model_3d> model = prim->get_model();
            vector3 centre = model ? model->bounding_center : vector3{{0.0, 0.0, 0.0}};
            const vector3& tco = prim->get_tco();
            const double da = centre[a] - tco[a];
            const double db = centre[b] - tco[b];
            translation[a] = std::cos(w) * da - std::sin(w) * db - da;
            translation[b] = std::sin(w) * da + std::cos(w) * db - db;
        };
        switch (entry.id) {
        case 0:
        case 1:
        case 2: translation[entry.id] = t; break;
        case 3: axis_angle = t; break;
        case 4:
        case 5:
        case 6: rotation[entry.id - 4] = t; break;
        case 7: rotate_about_centre(1, 2); break;
        case 8: rotate_about_centre(0, 2); break;
        case 9: rotate_about_centre(0, 1); break;
        case 10:
        case 11: {
            const math::vector<2, double> first = prim->csbbm.vertex(0);
            const math::vector<2, double> extent = prim->csbbm.extent();
            const double x0 = entry.id == 10 ? t : first[0];
            const double y0 = entry.id == 11 ? t : first[1];
            math::quad moved; // has no points: the box is placed, not measured
            moved.set_vertex(0, {{x0, y0}});
            moved.set_vertex(1, {{x0, y0 + extent[1]}});
            moved.set_vertex(2, {{x0 + extent[0], y0 + extent[1]}});
            moved.set_vertex(3, {{x0 + extent[0], y0}});
            prim->csbbm = moved;
            break;
        }
        default: break;
        }
        prim->set_translation_abs(translation, false);
        prim->set_rotation_abs(rotation, false);
        prim->set_axis_rotation_angle(axis_angle, false);
    }
}

void request_mask_blending(scene_graph& scene)
{
    scene.mask_blending_pending = true;
}

void clear_calibration_selection(scene_graph& scene)
{
    for (primitive* prim : scene.get_primitive_list())
        prim->sel_anim = false;
}

void clear_changed_flags(primitive& prim)
{
    prim.changed = false;
    for (const std::shared_ptr<primitive>& child : prim.get_shared_children())
        clear_changed_flags(*child);
}

void update_scene(scene_graph& scene, const scene_update_options& options)
{
    const auto now = [&options]() -> int64_t {
        return options.clock ? options.clock() : static_cast<int64_t>(timing::get_milliseconds64());
    };
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    if (options.clock) {
        const std::function<int64_t()> clock = options.clock;
        presets.get_transitions().set_clock([clock] { return static_cast<double>(clock()); });
    }
    {
        monitoring::profile_scope scope("scene_graph::update() - sg_animation_key_interface_.update()");
        presets.update();
    }
    {
        monitoring::profile_scope scope("scene_graph::update() - dynamic_blending()");
        if (options.dynamic_blending)
            options.dynamic_blending(scene);
    }
    null_primitive& root = scene.get_root();
    {
        monitoring::profile_scope scope("scene_graph::update() - update primitives");
        if (root.update_tree(now()))
            scene.get_renderer().depth_maps_dirty = true;
    }
    {
        monitoring::profile_scope scope("scene_graph::update() - update_varnix_automation");
        if (options.tracking_automation)
            options.tracking_automation(scene);
    }
    {
        monitoring::profile_scope scope("scene_graph::update() - update_automation");
        // One lock for the frame: every entry of every primitive sees the same mode, latency and axes.
        const automation_frame frame = scene.get_automation().get_frame();
        if (frame.enabled) {
            const std::vector<primitive*>& list = scene.get_primitive_list();
            const int64_t at = now();
            for (primitive* prim : list)
                apply_automation_data(prim, frame, at);
        }
    }
    if (root.changed) {
        observer_manager::instance()->notify(&scene, "DIRTY_NOTIFICATION_MESSAGE");
        scene.mask_blending_pending = true;
    }
    if (scene.mask_blending_pending && options.mask_blending)
        options.mask_blending(scene);
    root.changed = false;
    for (const std::shared_ptr<primitive>& child : root.get_shared_children())
        clear_changed_flags(*child);
    update_tracking_point_model(scene);
}

} // namespace vesk::sg
