// sg_ui::render_display_view and its companions: the key warp over the finished image, the static-blending
// pre-render of a projector, and the camera background and overlay.

#include "vesk/blending/blending_interface.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/display_view.h"
#include "vesk/sg/gl_support.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/object.h"
#include "vesk/sg/output_render_state.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/sg_renderer.h"
#include "vesk/sg/sg_ui.h"
#include "vesk/sg/virtual_camera.h"

#include <GL/glew.h>

#include <thread>

namespace vesk::sg {

namespace {

void unit_quad()
{
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
}

void push_unit_ortho()
{
    gl::engine::instance()->push_ortho(0, 1, 0, 1, -1, 1);
}

void pop_matrices()
{
    gl::engine::instance()->pop_ortho();
}

// A row-major 4x4 as the column-major floats GL loads.
void load_row_major(const math::matrix<4, 4, double>& m)
{
    float gl_matrix[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            gl_matrix[c * 4 + r] = float(m(r, c));
    glLoadMatrixf(gl_matrix);
}

projector_animation_key* current_projector_key(primitive& display)
{
    return dynamic_cast<projector_animation_key*>(display.get_keys().get_current_key());
}

mask_correction correction_of(const blending::blending_parameters_data& bpd, const output_settings& s)
{
    mask_correction c;
    c.gain = bpd.alpha_contrast;
    c.gamma = s.override_alpha_gamma ? s.alpha_gamma_override : bpd.alpha_gamma_new;
    c.curve = bpd.alpha_blend_1;
    c.black_level = bpd.black_level;
    c.black_level_projector_limit = bpd.black_level_gamma;
    return c;
}

// The UV preview: the primitive's mesh laid out in its texture coordinates over the unit square, its faces
// showing its texture (when it has one) with the opacity as alpha, their edges as white lines of width 1.
void draw_uv_layout(const primitive* shown, double opacity)
{
    if (shown == nullptr)
        return;
    const std::shared_ptr<model_3d> model = shown->get_model();
    if (!model)
        return;
    const auto* obj = dynamic_cast<const object*>(shown);
    const uint32_t name = obj != nullptr ? obj->get_texture() : 0;
    const rectangle_texture_level level = rectangle_texture_size(name);
    const GLint width = level.width;
    const GLint height = level.height;
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_rectangle(gl::graphic_state::texture_rectangle);
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    push_unit_ortho();
    const auto corners = [&](int32_t face, const auto& emit) {
        for (const int32_t h : model->face_halfedges(face))
            if (model->has_texcoord(h))
                emit(model->get_wedge_uv(h));
    };
    if (width > 0 && height > 0) {
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, name);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4d(1.0, 1.0, 1.0, opacity);
        for (int32_t f = 0; f < model->get_face_count(); ++f) {
            glBegin(GL_POLYGON);
            corners(f, [&](const vector3& uv) {
                glTexCoord2d(uv[0] * width, uv[1] * height);
                glVertex2d(uv[0], uv[1]);
            });
            glEnd();
        }
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    glLineWidth(1.0f);
    glColor4d(1.0, 1.0, 1.0, opacity);
    for (int32_t f = 0; f < model->get_face_count(); ++f) {
        glBegin(GL_LINE_LOOP);
        corners(f, [](const vector3& uv) { glVertex2d(uv[0], uv[1]); });
        glEnd();
    }
    pop_matrices();
}

} // namespace

void sg_ui::render_display_view(primitive* display, const output_settings& s)
{
    if (display == nullptr || scene_ == nullptr)
        return;
    // 1. Calibration filter: with "Enable" in the calibration task, an output shows only the solo display, or
    // without one the projectors whose calibration view is on.
    if (s.in_output && s.task_mode == 1 && s.display_options.enable && display->is_type_of(projector_type)) {
        const auto* pj = dynamic_cast<const projector*>(display);
        if (s.solo_display_id != -1 && s.solo_display_id != display->id)
            return;
        if (s.solo_display_id == -1 && pj != nullptr && !pj->calib_view)
            return;
    }
    gl::state_keeper keep_color(gl::graphic_state::current_color);

    // 3. Anything outside the virtual-camera family shows its texture.
    if (!display->is_type_of(virtual_camera_type)) {
        glColor4d(1, 1, 1, s.intensity);
        if (s.preview_mode == 1)
            draw_uv_layout(s.selected_id >= 0 ? scene_->get_primitive(s.selected_id) : nullptr, s.intensity);
        if (s.preview_mode != 0)
            return;
        glClear(GL_DEPTH_BUFFER_BIT);
        const auto* obj = dynamic_cast<const object*>(display);
        const uint32_t name = obj != nullptr ? obj->get_texture() : 0;
        const rectangle_texture_level level = rectangle_texture_size(name);
        if (level.width <= 0 || level.height <= 0)
            return;
        gl::texture_rectangle shown(GL_RGBA8, name, level.width, level.height, 1);
        push_unit_ortho();
        shown.draw(0, 0, 1, 1, false);
        pop_matrices();
        return;
    }

    auto* camera = dynamic_cast<virtual_camera*>(display);
    auto* pj = dynamic_cast<projector*>(display);
    sg_renderer& renderer = scene_->get_renderer();

    const blending::blending_interface& blending = scene_->get_animation_key_interface().get_blending_interface();
    // This call's blending options: the pre-render of static blending computes the real-time blend.
    blending::blending_options options = blending.options;
    options.enable_blending = s.enable_blending;
    // Kept real-time weights are read as a stored mask.
    const gl::texture_rectangle* kept =
        s.kept_weights != nullptr && s.kept_weights->is_valid() ? s.kept_weights : nullptr;
    options.blending_type = kept != nullptr ? int(blending::blending_static) : s.blending_type;
    // 4.3 Blending inputs of a projector.
    const gl::texture_rectangle* blend_mask = nullptr;
    mask_correction correction;
    bool have_correction = false;
    if (s.enable_blending && display->is_type_of(projector_type)) {
        if (const auto* bpd = scene_->get_animation_key_interface().get_blending_parameters(display->id)) {
            correction = correction_of(*bpd, s);
            have_correction = true;
        }
        if (s.blending_type != blending::blending_real_time && pj != nullptr && pj->static_blend_texture.is_valid())
            blend_mask = &pj->static_blend_texture;
        if (blend_mask != nullptr && s.show_blending_debug) {
            glClear(GL_DEPTH_BUFFER_BIT);
            glColor4d(1, 1, 1, 1);
            auto& program = renderer.programs().display_float_tex_fp;
            program.bind();
            program.set_texture_parameter(display_float_tex_fp_id::texture, blend_mask->get_id());
            push_unit_ortho();
            const_cast<gl::texture_rectangle*>(blend_mask)->draw(0, 0, 1, 1, false);
            pop_matrices();
            program.disable();
            return;
        }
    }

    // 4.4 The linked input device's picture behind cameras and moving lights.
    const bool image_drawn = draw_camera_background(display, s);

    const auto& all = scene_->get_primitive_list();
    if (display->type() == virtual_camera_type && camera != nullptr) {
        frame_inputs in;
        in.primitives = &all;
        in.selected = display;
        in.view_owner = display;
        in.view = &camera->get_view_control();
        in.parent = display->get_parent_world_matrix();
        display_view_case view;
        view.kind = display_view_kind::virtual_camera;
        view.linked_image_drawn = image_drawn;
        view.view_aspect = camera->get_view_control().view_aspect_ratio;
        view.projection_from_calibration = camera->get_view_control().use_custom_matrix;
        in.settings = display_view_settings(s, view);
        render_primitives(renderer, in, nullptr);
    } else if (display->is_type_of(projector_type) || display->is_type_of(moving_light_type) ||
               display->is_type_of(camera_type)) {
        projector_animation_key* key = current_projector_key(*display);
        const bool warp_active = key != nullptr && s.use_key_warp && key->twister.is_active;
        const bool draw_views =
            key != nullptr && (!display->is_type_of(camera_type) || s.display_options.display_preview);
        if (draw_views && camera != nullptr) {
            for (int i = 0; i < key->get_view_control_count(); ++i) {
                view_primitives chosen = select_view_primitives(*scene_, *key, i, s.static_pass);
                frame_inputs in;
                in.primitives = &chosen.list;
                in.selected = display;
                in.view_owner = display;
                in.view = &key->view_controls[size_t(i)];
                in.parent = display->get_parent_world_matrix();
                display_view_case view;
                view.kind = display_view_kind::display;
                view.view_index = i;
                view.linked_image_drawn = image_drawn;
                view.warp_active = warp_active;
                view.view_aspect = key->view_controls[size_t(i)].view_aspect_ratio;
                in.settings = display_view_settings(s, view);
                in.settings.use_blending = in.settings.use_blending && display->is_type_of(projector_type);
                in.blend_mask = kept != nullptr ? kept : blend_mask;
                in.correction = have_correction ? &correction : nullptr;
                in.references = &blending.gpu_cache;
                in.blend_options = &options;
                in.blocker_ids = std::move(chosen.blocker_ids);
                in.blocker_ids.insert(s.blocker_ids.begin(), s.blocker_ids.end());
                in.real_time_blending =
                    kept == nullptr && (s.blending_type == blending::blending_real_time || s.static_pass);
                in.weights_kept = kept != nullptr;
                in.owner_brightness = pj != nullptr ? (s.use_display_brightness ? pj->brightness : 1.0) : 0.0;
                in.owner_contrast = pj != nullptr ? pj->contrast : 1.0;
                render_primitives(renderer, in, nullptr);
            }
        }
        if (warp_active) {
            math::matrix<4, 4, double> m = math::matrix<4, 4, double>::identity();
            if (!s.in_output && s.task_mode == 1 && pj != nullptr)
                m = get_output_orientation(pj->view_flip, pj->view_rotation, s.display_options.window_zoom);
            const bool handles =
                s.is_calibration_display && (s.display_options.enable || (!s.in_output && s.task_mode == 1));
            draw_output_warp(display, handles, m, s);
        }
    }
    if (display->is_type_of(camera_type))
        draw_camera_overlay(display, s.view_width, s.view_height, s.intensity);
}

void sg_ui::draw_output_warp(primitive* display, bool show_handles, const math::matrix<4, 4, double>& matrix,
                             const output_settings& s)
{
    projector_animation_key* key = display != nullptr ? current_projector_key(*display) : nullptr;
    if (key == nullptr)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    sg_ui_lazy_state::thread_targets* own = nullptr;
    {
        std::lock_guard lock(lazy_mutex_);
        own = &lazy_->targets[std::this_thread::get_id()];
    }
    gl::texture_rectangle& capture = own->warp_capture;
    capture.read_gl_buffer(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_point_smooth(gl::graphic_state::point_smooth);
    glDisable(GL_DEPTH_TEST);
    push_unit_ortho();
    glColor4d(0, 0, 0, 1);
    unit_quad();
    glColor4d(1, 1, 1, 1);
    glPointSize(float(2.0 * s.display_options.p2d_size));
    glEnable(GL_POINT_SMOOTH);
    gl::state_keeper keep_rectangle(gl::graphic_state::texture_rectangle);
    capture.bind();
    capture.enable();
    capture.load_texture_matrix(false);
    glMatrixMode(GL_PROJECTION);
    load_row_major(matrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    key->twister.render(s.twister_sigma);
    capture.reset_texture_matrix();
    capture.unbind();
    if (show_handles) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(0.5, 0.5, 0);
        float gl_matrix[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                gl_matrix[c * 4 + r] = float(matrix(r, c));
        glMultMatrixf(gl_matrix);
        glTranslated(-0.5, -0.5, 0);
        key->twister.draw(s.twister_sigma, false);
    }
    pop_matrices();
}

namespace {

// The settings of a weights pre-render: the display's view as the output sees it, with its brightness at 1,
// outside calibration, without the key's warp, the blend computed per fragment and written as weights.
output_settings weights_settings(const output_settings& s)
{
    output_settings pre = s;
    pre.in_output = true;
    pre.is_calibration_display = false;
    pre.intensity = 1.0;
    pre.use_display_brightness = false;
    pre.display_options.enable = false;
    pre.blending_type = blending::blending_real_time;
    pre.override_alpha_gamma = true;
    pre.alpha_gamma_override = -1.0;
    pre.use_key_warp = false;
    pre.keep_weights = false;
    pre.kept_weights = nullptr;
    return pre;
}

} // namespace

void sg_ui::render_static_blend_texture(primitive* display, int width, int height, const output_settings& s)
{
    auto* pj = dynamic_cast<projector*>(display);
    if (pj == nullptr || scene_ == nullptr || s.blending_type != blending::blending_static || !pj->static_blend_dirty ||
        width <= 0 || height <= 0)
        return;
    // The overrides of the pre-render travel in its own settings; nothing of the display or scene changes.
    render_weights(display, width, height, s, pj->static_blend_texture, true, true);
    pj->static_blend_dirty = false;
}

void sg_ui::render_weights(primitive* display, int width, int height, const output_settings& s,
                           gl::texture_rectangle& target, bool multisample, bool static_pass)
{
    output_settings pre = weights_settings(s);
    pre.static_pass = static_pass;
    GLint previous_draw = 0;
    GLint previous_read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous_draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_read);
    sg_ui_lazy_state::thread_targets* own = nullptr;
    {
        std::lock_guard lock(lazy_mutex_);
        own = &lazy_->targets[std::this_thread::get_id()];
    }
    sg_ui_lazy_state::thread_targets& lazy = *own;
    target.ensure_size(width, height, GL_RGB32F);
    // The framebuffers are kept for every pre-render of this thread; the multisampled storage follows the size.
    if (lazy.static_msaa_framebuffer == 0) {
        glGenFramebuffers(1, &lazy.static_msaa_framebuffer);
        glGenRenderbuffers(1, &lazy.static_msaa_color);
        glGenRenderbuffers(1, &lazy.static_depth);
        glGenFramebuffers(1, &lazy.static_framebuffer);
        glGenRenderbuffers(1, &lazy.plain_depth);
    }
    if (lazy.static_width != width || lazy.static_height != height) {
        glBindRenderbuffer(GL_RENDERBUFFER, lazy.static_msaa_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGB32F, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, lazy.static_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, lazy.plain_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, lazy.static_msaa_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, lazy.static_msaa_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, lazy.static_depth);
        lazy.static_width = width;
        lazy.static_height = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, lazy.static_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, target.get_id(), 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, multisample ? 0 : lazy.plain_depth);
    if (multisample)
        glBindFramebuffer(GL_FRAMEBUFFER, lazy.static_msaa_framebuffer);
    gl::state_keeper keep_viewport(gl::graphic_state::viewport);
    gl::state_keeper keep_multisample(gl::graphic_state::multisample);
    gl::state_keeper keep_clear(gl::graphic_state::clear_color);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (multisample)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    push_unit_ortho();
    render_display_view(display, pre);
    pop_matrices();
    if (multisample) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, lazy.static_msaa_framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, lazy.static_framebuffer);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previous_draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous_read));
}

bool sg_ui::draw_camera_background(primitive* display, const output_settings&)
{
    // Only virtual cameras, cameras and moving lights with a linked input device show its picture; this
    // server has no input device manager yet, so a linked id finds no picture and nothing is drawn.
    const auto* camera = dynamic_cast<const virtual_camera*>(display);
    if (camera == nullptr || camera->linked_camera_data_id == -1)
        return false;
    return false;
}

void sg_ui::draw_camera_overlay(primitive* display, int width, int height, double alpha)
{
    // Without input devices there are no markers or detected lights; the calibration pixels of the camera's
    // view still show, in yellow.
    if (display == nullptr || display->type() != camera_type || width <= 0 || height <= 0)
        return;
    projector_animation_key* key = current_projector_key(*display);
    const view_control* view = key != nullptr ? key->get_current_view_control() : nullptr;
    if (view == nullptr)
        return;
    const auto pixels = view->calib_interface.get_pixels();
    if (pixels.empty())
        return;
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_point_size(gl::graphic_state::point_size);
    glDisable(GL_DEPTH_TEST);
    glPointSize(4);
    gl::engine::instance()->push_ortho(0, float(width), float(height), 0, -1, 1);
    glColor4d(1, 1, 0, alpha);
    glBegin(GL_POINTS);
    for (const auto& p : pixels)
        glVertex2d(p[0] * width, p[1] * height);
    glEnd();
    pop_matrices();
}

} // namespace vesk::sg
