#include "vesk/sg/projection_study.h"

#include "vesk/core/assert.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/sg/gl_support.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/object.h"
#include "vesk/sg/sg_renderer.h"
#include "vesk/sg/virtual_camera.h"
#include "vesk/timing/timing.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vesk::sg {

namespace projection_study_detail {

bool same_bits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool is_scene_light(const primitive& p)
{
    const std::string& name = p.get_name();
    return name.find("Light") != std::string::npos && name.find("Moving Light") == std::string::npos;
}

// The beam clock: milliseconds since the first beam frame, restarting after 2^24 ms.
double beam_seconds()
{
    static std::atomic<uint64_t> start{0};
    const uint64_t now = timing::get_milliseconds64();
    uint64_t first = start.load();
    if (first == 0 || now - first > 16777216u) {
        start.store(now);
        first = now;
    }
    return static_cast<double>(now - first) / 1000.0;
}

// Whether `uploaded` (both pictures' texels in turn, as last put into the study's textures) is these pictures,
// bit for bit.
bool holds_pictures(const std::vector<float>& uploaded, const depth_pictures& pictures)
{
    const std::vector<float>& view = pictures.view_matrices.data;
    const std::vector<float>& parameters = pictures.parameters.data;
    return uploaded.size() == view.size() + parameters.size() &&
           std::equal(view.begin(), view.end(), uploaded.begin(), same_bits) &&
           std::equal(parameters.begin(), parameters.end(), uploaded.begin() + std::ssize(view), same_bits);
}

void set_colour(gl::cg::fragment_program& fp, int32_t id, const vector3& c)
{
    fp.set_parameter4f(id, static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), 1.f);
}

} // namespace projection_study_detail

using namespace projection_study_detail;

int sg_renderer::set_scene_lights(const std::vector<primitive*>& list)
{
    sg_renderer_programs& p = programs();
    p.program_state = study_program_state::shading;
    std::vector<const primitive*> lights;
    for (const primitive* candidate : list)
        if (candidate && is_scene_light(*candidate))
            lights.push_back(candidate);
    size_t count = lights.size();
    if (count > static_cast<size_t>(p.bounds.lights)) {
        report_beyond_bound(bound_kind::lights, count, p.bounds.lights);
        count = static_cast<size_t>(p.bounds.lights);
    }
    // Without lights the count is written too: a scene that lost its last light must not keep lighting.
    if (count > 0) {
        std::vector<float> positions(count * 4);
        std::vector<float> colours(count * 4);
        for (size_t i = 0; i < count; ++i) {
            const vector3 position = lights[i]->get_world_position(vector3{{0, 0, 0}}, true);
            positions[i * 4 + 0] = static_cast<float>(position[0]);
            positions[i * 4 + 1] = static_cast<float>(position[1]);
            positions[i * 4 + 2] = static_cast<float>(position[2]);
            positions[i * 4 + 3] = static_cast<float>(lights[i]->get_opacity());
            colours[i * 4 + 0] = static_cast<float>(lights[i]->ambiant_c[0]);
            colours[i * 4 + 1] = static_cast<float>(lights[i]->ambiant_c[1]);
            colours[i * 4 + 2] = static_cast<float>(lights[i]->ambiant_c[2]);
            colours[i * 4 + 3] = 1.f;
        }
        const auto n = static_cast<int32_t>(count);
        p.shading_gl_fp.set_parameter_array4f(shading_gl_fp_id::light_pos, 0, n, positions.data());
        p.shading_gl_fp.set_parameter_array4f(shading_gl_fp_id::light_color, 0, n, colours.data());
    }
    p.shading_gl_fp.set_parameter4f(shading_gl_fp_id::light_params, 1, 1, 1, static_cast<float>(count));
    return static_cast<int>(count);
}

void sg_renderer::set_vertex_matrices(const matrix4x4& view, const matrix3x4& object_matrix)
{
    sg_renderer_programs& p = programs();
    const matrix4x4 world = to_matrix4(object_matrix);
    const matrix4x4 mvp = view * world;
    switch (p.program_state) {
    case study_program_state::shading:
    case study_program_state::beams:
    case study_program_state::led:
        p.shading_gl_vp.set_matrix_parameter(shading_gl_vp_id::mvp, mvp.data());
        p.shading_gl_vp.set_matrix_parameter(shading_gl_vp_id::object, world.data());
        break;
    case study_program_state::lit:
        p.shadow_gl_vp.set_matrix_parameter(shadow_gl_vp_id::mvp, mvp.data());
        p.shadow_gl_vp.set_matrix_parameter(shadow_gl_vp_id::object, world.data());
        break;
    }
}

void sg_renderer::set_study_object_parameters(const vector3& camera_centre, const primitive* prim)
{
    if (!prim)
        return;
    sg_renderer_programs& p = programs();
    const float cx = static_cast<float>(camera_centre[0]);
    const float cy = static_cast<float>(camera_centre[1]);
    const float cz = static_cast<float>(camera_centre[2]);
    if (p.program_state == study_program_state::beams) {
        const auto* camera = dynamic_cast<const virtual_camera*>(prim);
        if (!VESK_ASSERT(camera && (prim->type() == projector_type || prim->type() == moving_light_type),
                         "p->type() == ::vesk::sg::projector_type || p->type() == ::vesk::sg::moving_light_type"))
            return;
        gl::cg::fragment_program& fp = p.light_beam_fp;
        const view_control& view = camera->get_view_control();
        const vector3 centre = prim->get_world_position(vector3{{0, 0, 0}}, true);
        fp.set_parameter4f(light_beam_fp_id::eye_center, cx, cy, cz, 1);
        fp.set_parameter4f(light_beam_fp_id::PJ_center, static_cast<float>(centre[0]), static_cast<float>(centre[1]),
                           static_cast<float>(centre[2]), static_cast<float>(camera->beam_noise_scale));
        fp.set_parameter4f(light_beam_fp_id::light_params, static_cast<float>(camera->projector_power * 1000.0),
                           static_cast<float>(view.view_fovy / 180.0 * M_PI),
                           static_cast<float>(view.view_aspect_ratio),
                           static_cast<float>(prim->get_opacity() * camera->beam_opacity));
        std::lock_guard lock(depth_mutex_);
        const auto record = depth_records_.find(prim->id);
        const gl::texture_3d& slices = depth_renderer_.get_depth_tex_3d();
        if (record != depth_records_.end() && record->second.slice >= 0 && slices.is_valid()) {
            fp.set_matrix_parameter(light_beam_fp_id::pj0_mvp, record->second.view_projection.data());
            fp.set_texture_parameter(light_beam_fp_id::pj0_depth_map, slices.get_id());
            fp.set_parameter4f(light_beam_fp_id::shadow_params, static_cast<float>(slices.width()),
                               static_cast<float>(slices.height()), static_cast<float>(camera->shadow_map_z_offset),
                               static_cast<float>((record->second.slice + 0.5) / slices.depth()));
        } else {
            fp.set_parameter4f(light_beam_fp_id::shadow_params, 0, 0, 0, 0);
        }
        fp.set_parameter4f(light_beam_fp_id::anim_params, static_cast<float>(beam_seconds()), 0, 0, 0);
        return;
    }
    if (p.program_state == study_program_state::led) {
        const auto* o = dynamic_cast<const object*>(prim);
        if (!VESK_ASSERT(o != nullptr, "p->type() == ::vesk::sg::default_object_type"))
            return;
        gl::cg::fragment_program& fp = p.led_gl_fp;
        const auto [width, height, format] = rectangle_texture_size(o->get_texture());
        if (width > 0 && height > 0) {
            fp.set_texture_parameter(led_gl_fp_id::video_tex, o->get_texture());
            fp.set_parameter4f(led_gl_fp_id::video_tex_params, static_cast<float>(width), static_cast<float>(height), 1,
                               0);
        } else {
            fp.set_parameter4f(led_gl_fp_id::video_tex_params, 0, 0, 0, 0);
        }
        const auto [render_width, render_height] = o->get_render_resolution();
        const double pixel_diagonal =
            std::sqrt(double(render_width) * render_width + double(render_height) * render_height);
        double diagonal = (o->get_model_bbox_max(true) - o->get_model_bbox_min(true)).length();
        if (diagonal <= 0)
            diagonal = 1;
        const double pitch = pixel_diagonal > 0 ? diagonal / pixel_diagonal : 0.1;
        fp.set_parameter4f(led_gl_fp_id::processor_param, static_cast<float>(render_width),
                           static_cast<float>(render_height), static_cast<float>(pitch), 0);
        fp.set_parameter4f(led_gl_fp_id::cam_center, cx, cy, cz, 1);
        return;
    }
    gl::cg::fragment_program& fp = p.shading_gl_fp;
    fp.set_parameter4f(shading_gl_fp_id::camera_center, cx, cy, cz, 1);
    set_colour(fp, shading_gl_fp_id::ambient_color, prim->ambiant_c);
    set_colour(fp, shading_gl_fp_id::diffuse_color, prim->diffuse_c);
    fp.set_parameter4f(shading_gl_fp_id::specular_color, static_cast<float>(prim->specular_c[0]),
                       static_cast<float>(prim->specular_c[1]), static_cast<float>(prim->specular_c[2]),
                       static_cast<float>(prim->specular_decay));
    const auto* o = dynamic_cast<const object*>(prim);
    fp.set_parameter4f(shading_gl_fp_id::object_params, o && o->normal_invert ? 1.f : 0.f, 0, 0, 0);
}

void sg_renderer::set_lit_surface_parameters(const object* o)
{
    if (!VESK_ASSERT(o != nullptr, "o != 0"))
        return;
    sg_renderer_programs& p = programs();
    p.shadow_gl_vp.set_parameter4f(shadow_gl_vp_id::params, o->normal_invert ? 1.f : 0.f, 0, 0, 0);
    gl::cg::fragment_program& fp = p.single_pass_fp;
    const auto [width, height, format] = rectangle_texture_size(o->get_texture());
    if (width > 0 && height > 0) {
        fp.set_texture_parameter(single_pass_fp_id::video_tex, o->get_texture());
        fp.set_parameter4f(single_pass_fp_id::video_tex_params, static_cast<float>(width), static_cast<float>(height),
                           1, 0);
    } else {
        fp.set_parameter4f(single_pass_fp_id::video_tex_params, 0, 0, 0, 0);
    }
    const math::quad q = o->get_custom_bbox_quad();
    fp.set_parameter4f(single_pass_fp_id::uv_resize_params, static_cast<float>(q.extent()[0]),
                       static_cast<float>(q.extent()[1]), static_cast<float>(q.vertex(0)[0]),
                       static_cast<float>(q.vertex(0)[1]));
    set_colour(fp, single_pass_fp_id::ambient_color, o->ambiant_c);
    set_colour(fp, single_pass_fp_id::diffuse_color, o->diffuse_c);
    fp.set_parameter4f(single_pass_fp_id::specular_color, static_cast<float>(o->specular_c[0]),
                       static_cast<float>(o->specular_c[1]), static_cast<float>(o->specular_c[2]),
                       static_cast<float>(o->specular_decay));
    const bool participates = o->takes_part_in_blending() && !o->ignore_blending;
    fp.set_parameter4f(single_pass_fp_id::blend_params, participates ? 1.f : 0.f,
                       static_cast<float>(o->blending_threshold), o->normal_based_blending ? 1.f : 0.f,
                       static_cast<float>(o->convergence));
}

void sg_renderer::set_study_global_parameters(const view_control& view, const projection_study_settings& settings)
{
    sg_renderer_programs& p = programs();
    gl::cg::fragment_program& fp = p.single_pass_fp;
    const vector3 eye = view.get_position();
    fp.set_parameter4f(single_pass_fp_id::cam_center, static_cast<float>(eye[0]), static_cast<float>(eye[1]),
                       static_cast<float>(eye[2]), 1);
    int rows = 0;
    {
        std::lock_guard lock(depth_mutex_);
        rows = pictures_.parameters.height;
        if (rows > 0) {
            const gl::texture_3d& slices = depth_renderer_.get_depth_tex_3d();
            if (VESK_ASSERT(slices.is_valid(), "depth_renderer_.get_depth_tex().is_valid()"))
                fp.set_texture_parameter(single_pass_fp_id::pj_depth_map_3d, slices.get_id());
            // The two pictures travel as float textures of this thread's set. They change only when the depth
            // maps are updated, so they are uploaded only when they differ from what the textures hold.
            gl::texture_rectangle& view_texture = p.study_view_texture;
            gl::texture_rectangle& parameter_texture = p.study_parameter_texture;
            if (!view_texture.is_valid() || !parameter_texture.is_valid() ||
                !holds_pictures(p.study_uploaded_pictures, pictures_)) {
                view_texture.put_data(pictures_.view_matrices.width, rows, pictures_.view_matrices.data.data(), GL_RGBA,
                                      GL_RGBA32F, GL_FLOAT, true);
                parameter_texture.put_data(pictures_.parameters.width, rows, pictures_.parameters.data.data(), GL_RGBA,
                                           GL_RGBA32F, GL_FLOAT, true);
                p.study_uploaded_pictures = pictures_.view_matrices.data;
                p.study_uploaded_pictures.insert(p.study_uploaded_pictures.end(), pictures_.parameters.data.begin(),
                                                 pictures_.parameters.data.end());
            }
            fp.set_texture_parameter(single_pass_fp_id::pj_pov_tex, view_texture.get_id());
            fp.set_texture_parameter(single_pass_fp_id::pj_params_tex, parameter_texture.get_id());
        }
    }
    const float heat_map =
        settings.task_mode == 2 && !settings.projector_output ? static_cast<float>(settings.heat_map_mode) : 0.f;
    fp.set_parameter4f(single_pass_fp_id::global_params, static_cast<float>(rows), heat_map,
                       settings.rendering_mode == 2 ? 1.f : 0.f, settings.use_blending ? 1.f : 0.f);
    fp.set_parameter4f(single_pass_fp_id::study_params, static_cast<float>(settings.min_full_brightness),
                       static_cast<float>(settings.max_brightness), 0, 0);
}

void sg_renderer::render_projection(const std::vector<primitive*>& list, const primitive* selected,
                                    double* projection_out, view_control& view,
                                    const projection_study_settings& settings)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_COLOR_BUFFER_BIT);
    glEnable(GL_POINT_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glPointSize(5);
    glLineWidth(1);
    const int selection_id = selected && selected->type() != measurement_type ? selected->id : -1;

    sg_renderer_programs& p = load_programs();
    set_scene_lights(list);
    glEnable(GL_DEPTH_TEST);
    const matrix3x4 identity = matrix3x4::identity();
    view.compute_projection(identity, settings.aspect_ratio, matrix4x4::identity());
    view.apply_gl_view(identity);
    if (projection_out)
        std::copy(view.projection_matrix, view.projection_matrix + 16, projection_out);
    if (settings.draw_background)
        settings.draw_background();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const matrix4x4 view_matrix = view.view_projection_matrix;
    const vector3 eye = view.get_position();

    render_parameters call;
    call.use_callback = true;
    call.world_transform = true;
    call.color[0] = call.color[1] = call.color[2] = 1.0;
    call.color[3] = settings.opacity;

    std::vector<object*> led_surfaces;
    std::vector<object*> lit_surfaces;
    p.bind_study_pair(study_program_state::shading);
    for (primitive* prim : list) {
        auto* o = dynamic_cast<object*>(prim);
        if (!o || o->type() != default_object_type || o->get_opacity() <= 0 || o->display_mode == 3 ||
            o->display_mode == 4)
            continue;
        if (o->display_mode == 2)
            led_surfaces.push_back(o);
        if (o->display_mode == 0)
            lit_surfaces.push_back(o);
        set_study_object_parameters(eye, o);
        set_vertex_matrices(view_matrix, o->get_world_matrix(true));
        o->render(call);
    }
    p.disable_study_pair();

    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    p.bind_study_pair(study_program_state::led);
    for (object* o : led_surfaces) {
        set_study_object_parameters(eye, o);
        set_vertex_matrices(view_matrix, o->get_world_matrix(true));
        o->render(call);
    }
    p.disable_study_pair();
    p.bind_study_pair(study_program_state::lit);
    set_study_global_parameters(view, settings);
    for (object* o : lit_surfaces) {
        if (o->blend_mode == 3 || o->blend_mode == 5)
            continue;
        set_vertex_matrices(view_matrix, o->get_world_matrix(true));
        set_lit_surface_parameters(o);
        o->render(call);
    }
    p.disable_study_pair();
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);

    // Beams.
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    p.bind_study_pair(study_program_state::beams);
    for (primitive* prim : list) {
        if (!prim || prim->get_opacity() <= 0 || (prim->type() != projector_type && prim->type() != moving_light_type))
            continue;
        set_study_object_parameters(eye, prim);
        set_vertex_matrices(view_matrix, identity);
        if (settings.draw_beam)
            settings.draw_beam(*prim);
    }
    p.disable_study_pair();
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);

    // Silhouettes.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (primitive* prim : list) {
        if (!prim || prim->get_opacity() <= 0 || prim->type() == measurement_type)
            continue;
        const bool highlighted = prim->sel || prim->id == selection_id;
        if (prim->get_silhouette_opacity() <= 0 && !highlighted)
            continue;
        const auto* o = dynamic_cast<const object*>(prim);
        if (o && o->display_mode == 3)
            continue;
        const float* colour = settings.default_color;
        if (prim->sel)
            colour = prim->id == selection_id ? settings.highlight_color : settings.selection_color;
        static const float black[4] = {0, 0, 0, 1};
        if (o && (o->blend_mode == 3 || o->blend_mode == 5))
            colour = black;
        const double size = prim->get_silhouette_pj_size();
        glLineWidth(static_cast<float>(size > 0 ? size : (prim->sel ? 4.0 : 1.0)));
        glPolygonOffset(5, 4);
        render_parameters line = call;
        line.outline_pass = true;
        line.color[0] = colour[0];
        line.color[1] = colour[1];
        line.color[2] = colour[2];
        line.color[3] = settings.opacity * (highlighted ? 1.0 : prim->get_silhouette_opacity());
        prim->render(line);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1);
    glPolygonOffset(0, 0);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDepthMask(GL_TRUE);

    glDisable(GL_BLEND);
    if (settings.draw_manipulator)
        settings.draw_manipulator();
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

} // namespace vesk::sg
