// The scene renderer's frame (scene_renderer_frame.h): the entry that chooses the frame, and the general
// frame for the editor's views and a projector's output image.

#include "vesk/sg/scene_renderer_frame.h"

#include "vesk/blending/blending_interface.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/calibration_overlay.h"
#include "vesk/sg/drawing_passes.h"
#include "vesk/sg/gl_support.h"
#include "vesk/sg/object.h"
#include "vesk/sg/object_manipulator.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/sg_renderer.h"
#include "vesk/sg/sg_ui.h"
#include "vesk/sg/view_control.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::sg {

namespace {

using matrix4 = math::matrix<4, 4, double>;

// Menu settings: "Silhouette Soft-edge (V-WIP)" and "SG - Hidden Line Wireframe".
constexpr int soft_silhouette_setting = 35;
constexpr int hidden_line_setting = 68;

bool projector_like(const primitive* p)
{
    return p != nullptr && (p->type() == projector_type || p->type() == moving_light_type || p->type() == camera_type);
}

bool is_blocker(const primitive& p, const frame_inputs& in)
{
    const auto* o = dynamic_cast<const object*>(&p);
    if (o == nullptr)
        return false;
    return o->blend_mode == 3 || o->blend_mode == 5 || in.blocker_ids.count(p.id) != 0;
}

// The layer blend of an object's compositing mode and opacity.
void set_layer_blend(const primitive& p)
{
    const auto* o = dynamic_cast<const object*>(&p);
    int mode = 1;
    if (o != nullptr) {
        mode = o->comp_blend_mode;
        const double t = o->get_opacity();
        if (mode == 0 && t > 0.0 && t < 1.0)
            mode = 1;
    }
    glBlendEquation(GL_FUNC_ADD);
    switch (mode) {
    case 0: glBlendFunc(GL_ONE, GL_ZERO); break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 13: glBlendFunc(GL_ONE, GL_ONE); break;
    default: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    }
}

render_parameters pass_parameters(int32_t id, bool custom, bool full_transform, bool fourth, bool smooth,
                                  const render_color& color)
{
    render_parameters r;
    r.id = id;
    r.use_callback = custom;
    r.use_display_lists = true;
    r.world_transform = full_transform;
    r.translucent = fourth;
    r.outline_pass = smooth;
    r.color[0] = color[0];
    r.color[1] = color[1];
    r.color[2] = color[2];
    r.color[3] = color[3];
    return r;
}

// The content texture of an object as a rectangle handle (size read from GL); invalid when none.
gl::texture_rectangle content_texture(const object& o)
{
    const uint32_t name = o.get_texture();
    const rectangle_texture_level level = rectangle_texture_size(name);
    if (level.width <= 0 || level.height <= 0)
        return gl::texture_rectangle(false);
    return gl::texture_rectangle(level.internal_format, name, level.width, level.height, 1);
}

// Shadow boxes of objects in blend mode 4 or 5: eight world corners each.
std::vector<std::array<float, 4>> shadow_box_corners(const std::vector<primitive*>& list)
{
    std::vector<std::array<float, 4>> corners;
    for (const primitive* p : list) {
        const auto* o = dynamic_cast<const object*>(p);
        if (o == nullptr || !(o->get_opacity() > 0.0) || (o->blend_mode != 4 && o->blend_mode != 5))
            continue;
        const auto a = o->get_model_bbox_min(true);
        const auto b = o->get_model_bbox_max(true);
        double lo[3];
        double hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(a[k], b[k]);
            hi[k] = std::max(a[k], b[k]);
        }
        for (int c = 0; c < 8; ++c)
            corners.push_back(
                {float(c & 1 ? hi[0] : lo[0]), float(c & 2 ? hi[1] : lo[1]), float(c & 4 ? hi[2] : lo[2]), 1.0f});
    }
    return corners;
}

// Whether the mask-blending cache holds views for the object in the owner's blend channel.
bool has_blend_entry(const frame_inputs& in, const primitive* owner, const object& o)
{
    const auto* camera = dynamic_cast<const virtual_camera*>(owner);
    if (in.references == nullptr || camera == nullptr)
        return false;
    const auto channel = in.references->find(int(camera->blend_channel));
    if (channel == in.references->end())
        return false;
    const auto entry = channel->second.find(o.id);
    return entry != channel->second.end() && !entry->second.blending_quads.empty();
}

// Whether one of the owner's views has the object as its reference.
bool is_reference_of_views(const primitive& owner, int32_t id)
{
    const auto* key = dynamic_cast<const projector_animation_key*>(owner.get_keys().get_current_key());
    if (key == nullptr)
        return false;
    return std::any_of(key->view_controls.begin(), key->view_controls.end(),
                       [id](const view_control& v) { return v.prim_ref_id == id; });
}

// Whether the object is in the visibility list of the owner's current key.
bool owner_sees(const primitive& owner, int32_t id)
{
    const auto* key = dynamic_cast<const projector_animation_key*>(owner.get_keys().get_current_key());
    if (key == nullptr)
        return false;
    const auto ids = key->get_fixture_preset_items(false);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

matrix4 output_adjustment(const sg_render_settings& s)
{
    // Only a projector's output turns and mirrors; every view zooms.
    return sg_ui::get_output_orientation(s.projector_output ? s.output_flip : 0,
                                         s.projector_output ? s.output_rotation : 0, s.zoom);
}

void render_primitives(sg_renderer& renderer, const frame_inputs& in, matrix4* projection_out)
{
    if (in.primitives == nullptr || in.view == nullptr)
        return;
    renderer.load_programs();
    renderer.update_depth_maps(*in.primitives, *in.primitives,
                               renderer.shadow_mode.load() && in.settings.rendering_mode == 2);
    const sg_render_settings& s = in.settings;
    if (s.sg_tm == 6 && !s.projector_output) {
        render_measurement_pass(in);
    } else if (s.rendering_mode == 1 || s.rendering_mode == 2) {
        projection_study_settings study;
        study.aspect_ratio = s.aspect_ratio;
        double projection[16];
        renderer.render_projection(*in.primitives, in.selected, projection, *in.view, study);
    } else {
        render_scene(renderer, in, projection_out);
    }
    if (!s.projector_output)
        draw_primitive_overlays(*in.primitives, *in.view, in.parent, s);
}

void render_scene(sg_renderer& renderer, const frame_inputs& in, matrix4* projection_out)
{
    const sg_render_settings& s = in.settings;
    view_control& view = *in.view;
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_line_smooth(gl::graphic_state::line_smooth);
    gl::state_keeper keep_polygon_smooth(gl::graphic_state::polygon_smooth);
    gl::state_keeper keep_point_smooth(gl::graphic_state::point_smooth);
    gl::state_keeper keep_color(gl::graphic_state::current_color);
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    gl::state_keeper keep_point_size(gl::graphic_state::point_size);
    gl::state_keeper keep_texture(gl::graphic_state::texture_2d);
    glEnable(GL_POINT_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glPointSize(5);

    // 2. Background. An opaque one replaces every pixel of the viewport whatever the blend does, so it is
    // cleared (a software rasteriser clears far faster than it fills a quad).
    GLboolean blending_on = GL_FALSE;
    GLint blend_source = GL_ONE;
    GLint blend_destination = GL_ZERO;
    glGetBooleanv(GL_BLEND, &blending_on);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend_source);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend_destination);
    const bool background_replaces = s.opacity >= 1.0 && !glIsEnabled(GL_STENCIL_TEST) &&
                                     (!blending_on || (blend_destination == GL_ZERO && blend_source == GL_ONE) ||
                                      (blend_destination == GL_ONE_MINUS_SRC_ALPHA && blend_source == GL_SRC_ALPHA));
    if (s.show_background && background_replaces) {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint scissor[4] = {0, 0, 0, 0};
        GLfloat clear_color[4] = {0, 0, 0, 0};
        const GLboolean scissor_on = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
        // The quad would have been cut by a scissor box already set: the clear keeps to both.
        int box[4] = {viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3]};
        if (scissor_on) {
            box[0] = std::max(box[0], scissor[0]);
            box[1] = std::max(box[1], scissor[1]);
            box[2] = std::min(box[2], scissor[0] + scissor[2]);
            box[3] = std::min(box[3], scissor[1] + scissor[3]);
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], std::max(0, box[2] - box[0]), std::max(0, box[3] - box[1]));
        glClearColor(GLfloat(s.background_color[0]), GLfloat(s.background_color[1]), GLfloat(s.background_color[2]),
                     1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        if (!scissor_on)
            glDisable(GL_SCISSOR_TEST);
    } else if (s.show_background) {
        glDisable(GL_DEPTH_TEST);
        gl::engine::instance()->push_ortho(0, 1, 0, 1, -1, 1);
        glColor4d(s.background_color[0], s.background_color[1], s.background_color[2], s.opacity);
        glRectd(0, 0, 1, 1);
        gl::engine::instance()->pop_ortho();
        glEnable(GL_DEPTH_TEST);
    }

    // 3. The view.
    primitive* owner = in.view_owner;
    const bool owner_projector_like = projector_like(owner);
    const auto& list = *in.primitives;
    const auto in_list = [&](int32_t id) {
        return std::any_of(list.begin(), list.end(), [id](const primitive* p) { return p != nullptr && p->id == id; });
    };
    int32_t reference_id = -1;
    bool outline_selection = false;
    if (in.selected != nullptr && in.selected->type() != depth_sensor_type) {
        if (!projector_like(in.selected))
            outline_selection = true;
        else {
            const auto* pj = dynamic_cast<const virtual_camera*>(in.selected);
            if (pj != nullptr && in_list(pj->get_view_control().prim_ref_id))
                reference_id = pj->get_view_control().prim_ref_id;
            outline_selection = owner != nullptr && in_list(owner->id);
        }
    }

    // 4. Projector output: shadow boxes, mask and colour corrections.
    sg_renderer_programs& programs = renderer.programs();
    gl::texture_rectangle mask_handle(false);
    const bool mask_valid = in.blend_mask != nullptr && in.blend_mask->is_valid();
    if (s.projector_output) {
        renderer.set_shadow_boxes(shadow_box_corners(list));
        auto& fp = programs.projector_render_fp;
        if (mask_valid) {
            fp.set_texture_parameter(projector_render_fp_id::alpha_texture, in.blend_mask->get_id());
            fp.set_parameter2f(projector_render_fp_id::alpha_tex_ratio, float(in.blend_mask->width()),
                               float(in.blend_mask->height()));
        }
        const mask_correction c = in.correction != nullptr ? *in.correction : mask_correction{};
        fp.set_parameter4f(projector_render_fp_id::mask_color_correction, float(c.curve), float(c.gain),
                           float(c.gamma != 0.0 ? 1.0 / c.gamma : 1.0 / 2.2), float(c.black_level));
        const bool owner_projector = owner != nullptr && owner->type() == projector_type;
        const double owner_opacity = owner != nullptr ? owner->get_opacity() : 1.0;
        fp.set_parameter4f(projector_render_fp_id::video_color_correction,
                           float(owner_projector ? in.owner_brightness * owner_opacity : 0.0),
                           float(owner_projector ? in.owner_contrast * owner_opacity : 1.0), 1.0f,
                           float(in.correction != nullptr ? c.black_level_projector_limit : 2.0));
    }

    // 5. The view's projection with the output adjustment.
    const matrix4 adjustment = output_adjustment(s);
    view.compute_projection(in.parent, s.aspect_ratio, adjustment);
    if (projection_out != nullptr) {
        double projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                (*projection_out)(r, c) = projection[c * 4 + r];
    }

    // 6. Hidden-line wireframe: the scene's depth first, then the lines at less-or-equal depth.
    const bool hidden_line = config_singleton::get_menu_setting(hidden_line_setting);
    if (s.rendering_mode == 0 && hidden_line) {
        view.apply_gl_view(in.parent);
        render_depth_prepass(list);
        glDepthFunc(GL_LEQUAL);
    }

    // 7. Grid and axes.
    if (s.show_grid)
        draw_ground_grid(s.opacity);
    if (s.show_axis)
        draw_axis(s.opacity);

    // 8. Texturing by mode.
    if (s.rendering_mode == 3)
        glEnable(GL_TEXTURE_2D);
    else {
        glDisable(GL_TEXTURE_2D);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    glLineWidth(2);
    glEnable(GL_DEPTH_TEST);

    const int32_t owner_id = owner != nullptr ? owner->id : -1;
    const bool soft_silhouette = config_singleton::get_menu_setting(soft_silhouette_setting);
    GLint blend_rgb = 0;
    GLint blend_alpha = 0;
    GLint src = 0;
    GLint dst = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend_alpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    for (primitive* p : list) {
        if (p == nullptr || !(p->get_opacity() > 0.0))
            continue;
        const auto* o = dynamic_cast<object*>(p);
        // a. Colour.
        render_color color = s.default_color;
        if (owner_projector_like && s.task_mode == 1 && o != nullptr) {
            const bool reference = is_reference_of_views(*owner, p->id);
            const bool seen = owner_sees(*owner, p->id);
            if (reference && seen)
                color = s.selection_color;
            else if (reference)
                color = s.reference_color;
            else if (seen)
                color = s.visible_color;
        } else if (o != nullptr && o->get_display_mode() == 1)
            color = {o->ambiant_c[0], o->ambiant_c[1], o->ambiant_c[2], 1.0};
        else if (p->sel && (p->id == owner_id || p->id == reference_id))
            color = s.highlight_color;
        else if (p->sel)
            color = s.selection_color;
        else if (p->id == reference_id)
            color = s.highlight_color;
        glLineWidth(p->sel ? 2.0f : 1.0f);
        const bool blocker = is_blocker(*p, in);
        if (blocker)
            color = (s.rendering_mode == 0 && s.task_mode != 1) ? render_color{1, 0, 0, color[3]}
                                                                : render_color{0, 0, 0, color[3]};
        // d. Layer blend (put back to the state read before the loop at the end of each primitive).
        glEnable(GL_BLEND);
        set_layer_blend(*p);

        if (s.rendering_mode != 3 || blocker) {
            // e. Plain pass: blockers are filled (opaque black in an output), the rest drawn as lines.
            color[3] = blocker && s.projector_output ? 1.0 : s.opacity;
            if (blocker && s.projector_output)
                glBlendFunc(GL_ONE, GL_ZERO);
            const bool filled = blocker && (s.projector_output || s.rendering_mode != 0);
            glPolygonMode(GL_FRONT_AND_BACK, filled ? GL_FILL : GL_LINE);
            glColor4d(color[0], color[1], color[2], color[3]);
            // In an output an object goes through the projector's vertex program like the content does, so a
            // blocker lands on the same pixels through the lens distortion (fixed-function colour).
            const bool projected = s.projector_output && o != nullptr && programs.projector_render_vp.is_loaded();
            if (projected) {
                view.apply_gl_view(in.parent);
                renderer.set_shader_reference_parameters(o, view, false, adjustment, nullptr, in.references,
                                                         in.blend_options, owner);
                programs.projector_render_vp.bind();
            }
            p->render(pass_parameters(-1, true, true, true, !filled, color));
            auto* parent = dynamic_cast<object*>(p);
            if (projected && parent != nullptr && parent->get_hierarchy_mode() == 1)
                renderer.render_projected_children(*parent, color, false, false, !filled);
            if (projected)
                programs.projector_render_vp.disable();
            if (s.task_mode == 1 && s.sg_tm == 5 && p->sel) {
                glDisable(GL_DEPTH_TEST);
                glPointSize(float(s.point_size));
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                p->gl_apply_transformation(true);
                p->draw_tracking_points();
                glPopMatrix();
                glPointSize(5);
                glEnable(GL_DEPTH_TEST);
            }
        } else if (o != nullptr) {
            // f. Textured pass.
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            const double t = o->get_opacity();
            render_color white{1, 1, 1, t};
            if (o->comp_blend_mode == 5 || o->comp_blend_mode == 6)
                white = {t, t, t, 1};
            else if (o->comp_blend_mode == 7 || o->comp_blend_mode == 8 || o->comp_blend_mode == 9 ||
                     o->comp_blend_mode == 13)
                white = {t, t, t, t};
            glColor4d(white[0], white[1], white[2], white[3]);
            // In the calibration task every object that is not decorative shows a test pattern at its render
            // resolution (or the stock picture), outputs unless they show content in calibration.
            const bool decorative = o->get_display_mode() == 1;
            gl::texture_rectangle pattern(false);
            if (s.task_mode == 1 && !decorative) {
                test_pattern_generator& patterns = renderer.get_test_patterns();
                if (s.use_stock_pattern == 0) {
                    const auto [pattern_width, pattern_height] = o->get_render_resolution();
                    patterns.update(s.test_pattern_subdivisions != 0, o->id, {pattern_width, pattern_height});
                }
                pattern = patterns.get(s.use_stock_pattern == 0, o->id);
            }
            const bool show_pattern = pattern.is_valid() && !(s.projector_output && s.show_content_in_calibration);
            gl::texture_rectangle content = p->type() == particle_system_type ? gl::texture_rectangle(false)
                                            : show_pattern                    ? pattern
                                                                              : content_texture(*o);
            if (s.projector_output) {
                view.apply_gl_view(in.parent);
                // Blend from the stored mask, or per fragment from the views of the mask-blending cache; an
                // object the cache does not know in real-time blending is drawn unblended.
                const bool blended =
                    s.use_blending && (in.real_time_blending || in.weights_kept
                                           ? has_blend_entry(in, owner, *o) && (!in.weights_kept || mask_valid)
                                           : mask_valid);
                renderer.set_shader_reference_parameters(o, view, blended, adjustment,
                                                         content.is_valid() ? &content : nullptr, in.references,
                                                         in.blend_options, owner);
                if (blended && !in.real_time_blending) {
                    // The stored mask is read per fragment instead of the computed blend.
                    programs.projector_render_fp.set_parameter4f(projector_render_fp_id::blend_params_3, 0, 0, 0, 0);
                }
                programs.projector_render_vp.bind();
                programs.bind_projector_fp();
                p->render(pass_parameters(owner_id, true, true, true, false, white));
                if (auto* parent = dynamic_cast<object*>(p); parent != nullptr && parent->get_hierarchy_mode() == 1)
                    renderer.render_projected_children(*parent, white, false, blended, false);
                programs.disable_projector_fp();
                programs.projector_render_vp.disable();
            } else {
                gl::state_keeper keep_rectangle(gl::graphic_state::texture_rectangle);
                if (s.task_mode == 1 && decorative) {
                    content = gl::texture_rectangle(false);
                    glColor4d(0, 0, 0, 1); // decorative objects are black while calibrating
                }
                if (content.is_valid()) {
                    content.bind();
                    content.enable();
                    content.load_texture_matrix(false);
                }
                p->render(pass_parameters(-1, true, o->get_display_mode() != 3, true, false, white));
                if (content.is_valid()) {
                    content.reset_texture_matrix();
                    content.unbind();
                }
            }
        } else {
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glColor4d(color[0], color[1], color[2], color[3]);
            p->render(pass_parameters(-1, true, true, true, false, color));
        }
        // g. The soft silhouette along the open edges of the object's model.
        if (o != nullptr && soft_silhouette && o->get_silh_aa())
            if (const auto model = o->get_model()) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                o->gl_apply_transformation(true);
                draw_mesh_silhouette_strips(*model, o->get_silhouette_pj_size() / 100.0, o->get_opacity());
                glPopMatrix();
            }
        // h. Silhouette lines of the view owner, the reference object and any primitive given a silhouette
        // opacity, drawn just in front of its surface.
        const double silhouette_size = p->get_silhouette_pj_size();
        const bool owner_or_reference = p->id == owner_id || p->id == reference_id;
        if (!s.projector_output && silhouette_size > 0.0 && (owner_or_reference || p->get_silhouette_opacity() > 0.0)) {
            const render_color line{s.selection_color[0], s.selection_color[1], s.selection_color[2],
                                    owner_or_reference ? 1.0 : p->get_silhouette_opacity()};
            glColor4d(line[0], line[1], line[2], line[3]);
            glLineWidth(float(silhouette_size));
            glEnable(GL_POLYGON_OFFSET_LINE);
            glPolygonOffset(5, 4);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            p->render(pass_parameters(-1, false, true, false, true, line));
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glPolygonOffset(0, 0);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glLineWidth(1);
        }
        glBlendEquationSeparate(GLenum(blend_rgb), GLenum(blend_alpha));
        glBlendFunc(GLenum(src), GLenum(dst));
    }
    glDisable(GL_TEXTURE_2D);

    // 11. Selection outline and gizmo.
    if (outline_selection && in.selected != nullptr && !s.projector_output) {
        if (!hidden_line)
            glDisable(GL_DEPTH_TEST);
        if (s.rendering_mode != 3) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glLineWidth(2);
            glColor4d(s.selection_color[0], s.selection_color[1], s.selection_color[2], s.opacity);
            in.selected->render(pass_parameters(-1, false, true, true, true, s.selection_color));
        }
        if (s.show_gizmo && in.manipulator != nullptr) {
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            in.manipulator->draw(in.selected, s.sg_tm, s.gizmo_option != 0, s.task_mode);
        }
    }
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    // 12.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // 13. The view owner's calibration: its points, and the overlay (which a projector showing content in
    // calibration draws only when it asks for it).
    if (owner != nullptr) {
        if (s.show_calibration_points && s.sg_tm != 5) {
            glPointSize(float(s.point_size));
            draw_calibration_points(in.calibration, *owner, list, s.point_size);
        }
        const auto* owner_projector = dynamic_cast<const projector*>(owner);
        const bool overlay_asked = owner_projector != nullptr && owner_projector->calibration_selected;
        if (s.show_calibration && (!s.show_content_in_calibration || overlay_asked)) {
            calibration_overlay_style style;
            style.marker_size = s.marker_size;
            style.marker_width = s.marker_width;
            style.color_a = s.calibration_color_a;
            style.color_b = s.calibration_color_b;
            style.opacity = s.opacity;
            style.adjustment = adjustment;
            draw_calibration_overlay(*owner, list, style);
        }
    }
    // 14. The view's matrices.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace vesk::sg
