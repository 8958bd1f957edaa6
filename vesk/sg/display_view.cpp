// The settings table and view lists of a display's view (display_view.h).

#include "vesk/sg/display_view.h"

#include "vesk/sg/animation_key.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_ui.h"

#include <algorithm>

namespace vesk::sg {

namespace {

render_color with_alpha(const rgb_color& c, double alpha)
{
    return {c[0], c[1], c[2], alpha};
}

} // namespace

sg_render_settings display_view_settings(const output_settings& s, const display_view_case& view)
{
    const calibration_display_options& h = s.display_options;
    sg_render_settings r;
    r.sg_tm = s.sg_tm;
    r.gizmo_option = s.gizmo_option;
    r.width = s.view_width;
    r.height = s.view_height;
    r.opacity = s.intensity;
    r.heat_map_mode = 1;
    r.min_full_brightness = 10;
    r.max_brightness = 500;
    if (view.kind == display_view_kind::virtual_camera) {
        r.show_grid = s.show_grid;
        r.show_axis = s.show_axis;
        r.show_calibration = s.task_mode == 1;
        r.projector_output = view.projection_from_calibration;
        r.show_background = !view.linked_image_drawn;
        r.task_mode = s.task_mode;
        r.rendering_mode = s.rendering_mode;
        r.use_stock_pattern = 1;
        r.aspect_ratio = view.view_aspect;
        return r; // the remaining fields keep the record's defaults: the editor's grey tones
    }

    const bool enable = h.enable;
    const bool editor_view = !s.in_output;
    const bool calibration_case = s.task_mode == 1 && (enable || editor_view);
    const bool silent = enable && h.silent_calibration;
    // Shared by every display column.
    r.show_gizmo = false;
    r.show_calibration_points = false;
    r.projector_output = true;
    r.calibration_option_a = h.display_calib_line && s.task_mode == 1;
    r.show_content_in_calibration = silent;
    r.calibration_option_b = h.display_calib_cross && s.task_mode == 1;
    r.show_background = !view.linked_image_drawn && view.view_index == 0;
    r.use_blending = s.enable_blending; // the caller only asks for displays of the projector kind
    r.test_pattern_subdivisions = h.test_pattern_subdivisions ? 1 : 0;
    r.use_stock_pattern = s.use_stock_pattern;
    r.aspect_ratio = view.view_aspect;
    r.point_size = h.p3d_size;
    r.marker_size = h.p2d_size;
    r.marker_width = h.line_width;
    r.zoom = 1.0;
    r.output_flip = view.warp_active ? 0 : s.output_flip;
    r.output_rotation = view.warp_active ? 0 : s.output_rotation;

    if (calibration_case) {
        r.show_grid = false;
        r.show_axis = false;
        r.show_calibration = true;
        r.task_mode = s.task_mode;
        r.rendering_mode = h.display_grid || silent ? 3 : 0;
        if (editor_view && !view.warp_active)
            r.zoom = h.window_zoom;
        r.background_color =
            s.is_calibration_display && !silent ? with_alpha(h.bg_color, s.intensity) : render_color{0, 0, 0, 1};
        r.selection_color = with_alpha(h.mesh_color, s.intensity);
        r.reference_color = with_alpha(h.mesh_color, s.intensity);
        r.visible_color = with_alpha(h.mesh_color, s.intensity);
        r.calibration_color_a = with_alpha(h.cross_color, 1.0);
        r.calibration_color_b = with_alpha(h.sel_cross_color, 1.0);
    } else if (s.in_output) {
        r.show_grid = false;
        r.show_axis = false;
        r.show_calibration = false;
        r.task_mode = enable ? s.task_mode : 0;
        r.rendering_mode = 3;
        r.output_flip = 0;
        r.output_rotation = 0;
        r.background_color = {0, 0, 0, 1};
        r.selection_color = {1, 1, 1, 1};
        r.reference_color = {1, 1, 1, 1};
        r.visible_color = {1, 1, 1, 1};
    } else {
        r.show_grid = s.show_grid && s.task_mode != 1;
        r.show_axis = s.show_axis && s.task_mode != 1;
        r.show_calibration = true;
        r.task_mode = s.task_mode;
        r.rendering_mode = s.rendering_mode;
    }
    if (s.in_output && !calibration_case) {
        r.output_flip = 0;
        r.output_rotation = 0;
    }
    return r;
}

view_primitives select_view_primitives(const scene_graph& scene, const projector_animation_key& key, int view_index,
                                       bool static_pass)
{
    view_primitives out;
    const std::vector<visibility_item>* entries = nullptr;
    if (key.cur_fd >= 0) {
        if (const fixture_preset* preset = key.get_current_fixture_preset())
            entries = &preset->items;
    } else if (view_index >= 0 && view_index < key.get_view_control_count()) {
        entries = &key.view_controls[size_t(view_index)].get_fixture_preset().items;
    }
    if (entries != nullptr)
        for (const visibility_item& item : *entries) {
            if (item.id < 0)
                continue;
            if (primitive* prim = scene.get_primitive(item.id))
                out.list.push_back(prim);
        }
    if (out.list.empty() && key.cur_fd < 0)
        for (primitive* prim : scene.get_primitive_list())
            if (prim != nullptr && prim->is_type_of(default_object_type))
                out.list.push_back(prim);
    if (static_pass)
        std::erase_if(out.list, [](const primitive* prim) { return prim->has_active_automation(); });
    // A view's blocker entry marks that object as a blocker of this view only.
    if (entries != nullptr)
        for (const primitive* prim : out.list)
            for (const visibility_item& item : *entries)
                if (item.id == prim->id && item.blocker && prim->is_type_of(default_object_type)) {
                    out.blocker_ids.insert(prim->id);
                    break;
                }
    return out;
}

} // namespace vesk::sg
