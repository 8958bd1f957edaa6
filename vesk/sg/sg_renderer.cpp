#include "vesk/sg/sg_renderer.h"

#include "vesk/blending/blending_interface.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/texture.h"
#include "vesk/sg/object.h"
#include "vesk/sg/virtual_camera.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::sg {

namespace sg_renderer_detail {

// Row-major 4x4 from a GL-order (column-major) array.
matrix4x4 from_gl_order(const double* gl)
{
    matrix4x4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = gl[c * 4 + r];
    return m;
}

bool has_custom_bbox(const primitive& p)
{
    const math::quad& q = p.csbbm;
    const vector2 corner = q.vertex(0);
    const vector2 extent = q.extent();
    return std::abs(corner[0]) > 1e-5 || std::abs(corner[1]) > 1e-5 || std::abs(extent[0] - 1.0) > 1e-5 ||
           std::abs(extent[1] - 1.0) > 1e-5;
}

} // namespace sg_renderer_detail

using namespace sg_renderer_detail;

void report_beyond_bound(bound_kind kind, size_t count, int bound)
{
    static std::atomic<bool> reported[static_cast<int>(bound_kind::count)] = {};
    static const char* const names[] = {"lights", "trackers", "projector views", "shadow boxes", "projectors"};
    const int k = static_cast<int>(kind);
    if (reported[k].exchange(true))
        return;
    log_warning << log_module("sg_renderer") << "The scene has " << count << " " << names[k]
                << " for one draw, beyond the shader's bound of " << bound
                << ": the rest is left out (keep at most that many in one view)" << log_end();
}

sg_renderer::sg_renderer() : test_patterns_(std::make_unique<test_pattern_generator>(test_patterns)) {}

sg_renderer::~sg_renderer() = default;

// --- Programs ---------------------------------------------------------------------------------------------------

program_bounds sg_renderer::fitted_bounds(const uniform_limits& limits)
{
    if (!bounds_fitted_) {
        std::vector<std::string> messages;
        bounds_ = fit_program_bounds(limits, &messages);
        for (const std::string& message : messages)
            log_warning << log_module("sg_renderer") << message << log_end();
        bounds_fitted_ = true;
    }
    return bounds_;
}

sg_renderer_programs& sg_renderer::load_programs()
{
    {
        std::lock_guard lock(programs_mutex_);
        const auto it = programs_.find(std::this_thread::get_id());
        if (it != programs_.end() && it->second->loaded)
            return *it->second;
    }
    return load_programs(query_uniform_limits());
}

sg_renderer_programs& sg_renderer::load_programs(const uniform_limits& limits)
{
    sg_renderer_programs* set = nullptr;
    program_bounds bounds;
    {
        std::lock_guard lock(programs_mutex_);
        std::unique_ptr<sg_renderer_programs>& slot = programs_[std::this_thread::get_id()];
        if (!slot)
            slot = std::make_unique<sg_renderer_programs>();
        set = slot.get();
        if (set->loaded)
            return *set;
        bounds = fitted_bounds(limits);
    }
    // The set is this thread's alone: compiled outside the lock.
    set->load(bounds);
    return *set;
}

bool sg_renderer::programs_loaded() const
{
    std::lock_guard lock(programs_mutex_);
    const auto it = programs_.find(std::this_thread::get_id());
    return it != programs_.end() && it->second->loaded;
}

program_bounds sg_renderer::get_program_bounds() const
{
    std::lock_guard lock(programs_mutex_);
    return bounds_fitted_ ? bounds_ : program_bounds{};
}

// --- Projector pass parameters -------------------------------------------------------------------------------------

void sg_renderer::set_shader_object_parameters(const object* o, bool blending, const matrix3x4& view_adjust,
                                               bool canvas_splitting)
{
    if (!o)
        return;
    sg_renderer_programs& p = programs();
    const matrix4x4 transform = to_matrix4(o->get_world_matrix(true)) * to_matrix4(view_adjust);
    p.projector_render_vp.set_matrix_parameter(projector_render_vp_id::obj_transform, transform.data());
    p.projector_render_fp.set_matrix_parameter(projector_render_fp_id::object_transform, transform.data());

    p.projector_render_fp.set_parameter4f(projector_render_fp_id::blend_params, static_cast<float>(o->get_opacity()),
                                          static_cast<float>(o->convergence), o->normal_based_blending ? 1.f : 0.f,
                                          static_cast<float>(o->blending_threshold));
    p.projector_render_fp.set_parameter4f(projector_render_fp_id::blend_params_2, o->normal_culling ? 1.f : 0.f,
                                          o->normal_invert ? 1.f : 0.f, o->comp_blend_mode != 0 ? 1.f : 0.f, 0.f);

    if (!o->takes_part_in_blending() || o->ignore_blending)
        blending = false;

    float split = 0.f;
    if (o->ucsx || o->ucsy || has_custom_bbox(*o)) {
        split = 2.f;
        const math::quad q = o->get_custom_bbox_quad();
        const vector2 extent = q.extent();
        const vector2 corner = q.vertex(0);
        p.projector_render_fp.set_parameter4f(projector_render_fp_id::split_params, static_cast<float>(extent[0]),
                                              static_cast<float>(extent[1]), static_cast<float>(corner[0]),
                                              static_cast<float>(corner[1]));
    } else if (o->splitting && canvas_splitting) {
        split = 1.f;
    }
    p.projector_render_fp.set_parameter4f(projector_render_fp_id::projection_params, blending ? 1.f : 0.f,
                                          o->blend_mode == 3 ? 1.f : 0.f, o->tex_repeat ? 1.f : 0.f, split);
}

void sg_renderer::set_shader_reference_parameters(const object* o, const view_control& view, bool blending,
                                                  const matrix4x4& adjustment, const gl::texture* content,
                                                  const blend_references* references,
                                                  const blending::blending_options* options, const primitive* owner,
                                                  bool radial_correction, bool canvas_splitting)
{
    if (!o)
        return;
    sg_renderer_programs& p = programs();
    gl::cg::fragment_program& fp = p.projector_render_fp;
    fp.set_parameter4f(projector_render_fp_id::blend_params_3, 0, 0, 0, 0);
    fp.set_parameter4f(projector_render_fp_id::projection_params_2, 0, 0, 0, 0);

    const auto* owner_camera = dynamic_cast<const virtual_camera*>(owner);
    if (owner_camera && references && options) {
        const auto channel = references->find(static_cast<int>(owner_camera->blend_channel));
        const blending::blending_object_entry* entry = nullptr;
        if (channel != references->end()) {
            const auto found = channel->second.find(o->id);
            if (found != channel->second.end())
                entry = &found->second;
        }
        const bool moves = o->has_active_automation() || o->get_v_tracking();
        if (entry && (options->blending_type == blending::blending_real_time || moves)) {
            blending = options->enable_blending;
            const std::vector<blending::blending_quad>& quads = entry->blending_quads;
            size_t count = quads.size();
            const int bound = p.bounds.views;
            if (count > static_cast<size_t>(bound)) {
                report_beyond_bound(bound_kind::views, count, bound);
                count = static_cast<size_t>(bound);
            }
            int local = -1;
            bool depth_check = true;
            bool any_lens = false;
            std::vector<float> centres(count * 4);
            std::vector<double> povs(count * 16);
            std::vector<double> model_views(count * 16);
            std::vector<double> projections(count * 16);
            std::vector<float> radial(count * 4);
            for (size_t i = 0; i < count; ++i) {
                const blending::blending_quad& q = quads[i];
                if (q.display_id == owner->id && local < 0)
                    local = static_cast<int>(i);
                depth_check = depth_check && q.depth_check;
                for (int k = 0; k < 3; ++k)
                    centres[i * 4 + k] = static_cast<float>(q.position[k]);
                centres[i * 4 + 3] = static_cast<float>(q.weight);
                std::copy(q.view_projection, q.view_projection + 16, povs.begin() + static_cast<long>(i * 16));
                // GL order handed as rows: the shader transposes them back.
                std::copy(q.model_view, q.model_view + 16, model_views.begin() + static_cast<long>(i * 16));
                std::copy(q.projection, q.projection + 16, projections.begin() + static_cast<long>(i * 16));
                radial[i * 4 + 0] = q.lens_distortion ? 1.f : 0.f;
                radial[i * 4 + 1] = q.fisheye ? 1.f : 0.f;
                radial[i * 4 + 2] = static_cast<float>(q.k1);
                radial[i * 4 + 3] = static_cast<float>(q.k2);
                any_lens = any_lens || q.lens_distortion;
            }
            fp.set_parameter4f(projector_render_fp_id::blend_params_3, static_cast<float>(local), 1.f,
                               static_cast<float>(count), depth_check ? 1.f : 0.f);
            if (count > 0) {
                const int n = static_cast<int>(count);
                fp.set_parameter_array4f(projector_render_fp_id::pov_center, 0, n, centres.data());
                fp.set_matrix_parameter_array(projector_render_fp_id::povs, 0, n, povs.data());
                if (radial_correction && any_lens) {
                    fp.set_parameter4f(projector_render_fp_id::projection_params_2, 1, 0, 0, 0);
                    fp.set_matrix_parameter_array(projector_render_fp_id::povs_modelview, 0, n, model_views.data());
                    fp.set_matrix_parameter_array(projector_render_fp_id::povs_projection, 0, n, projections.data());
                    fp.set_parameter_array4f(projector_render_fp_id::povs_radial_params, 0, n, radial.data());
                }
            }
            if (quads.empty())
                return;
        }
    }

    // The view's captured matrices (a calibrated view captured its calibration's).
    const matrix4x4 projection = adjustment * from_gl_order(view.projection_matrix);
    const matrix4x4 model_view = from_gl_order(view.model_view_matrix);
    p.projector_render_vp.set_matrix_parameter(projector_render_vp_id::projection, projection.data());
    p.projector_render_vp.set_matrix_parameter(projector_render_vp_id::modelview, model_view.data());
    const auto& calibration = view.get_calibration();
    float lens_type = 0.f;
    if (calibration.has_lens_distortion())
        lens_type = calibration.get_distortion_model() != 0 ? 2.f : 1.f;
    p.projector_render_vp.set_parameter1f(projector_render_vp_id::lens_type, lens_type);
    p.projector_render_vp.set_parameter2f(projector_render_vp_id::radial_params,
                                          static_cast<float>(calibration.get_distortion_k1()),
                                          static_cast<float>(calibration.get_distortion_k2()));

    if (o->type() == particle_system_type || !content || !content->is_valid()) {
        fp.set_parameter2f(projector_render_fp_id::video_tex_ratio, 0, 0);
    } else {
        fp.set_texture_parameter(projector_render_fp_id::video_texture, content->get_id());
        const float width = static_cast<float>(content->width());
        const float height = static_cast<float>(content->height());
        fp.set_parameter2f(projector_render_fp_id::video_tex_ratio, width, height);
        if (o->ucsx || o->ucsy || has_custom_bbox(*o)) {
            const math::quad q = o->get_custom_bbox_quad();
            fp.set_parameter4f(projector_render_fp_id::split_params, static_cast<float>(q.extent()[0]),
                               static_cast<float>(q.extent()[1]), static_cast<float>(q.vertex(0)[0]),
                               static_cast<float>(q.vertex(0)[1]));
        } else if (o->splitting) {
            const vector2 extent = o->mask_quad.extent();
            const float tiles_x = extent[0] > 0 ? std::trunc(static_cast<float>(1.0 / extent[0])) : 1.f;
            const float tiles_y = extent[1] > 0 ? std::trunc(static_cast<float>(1.0 / extent[1])) : 1.f;
            const vector2 corner = o->mask_quad.vertex(0);
            fp.set_parameter4f(projector_render_fp_id::split_params, tiles_x, tiles_y,
                               std::trunc(tiles_x * static_cast<float>(corner[0])),
                               std::trunc(tiles_y * static_cast<float>(corner[1])));
        }
    }

    const matrix3x4 adjust = o->display_mode == 3 ? view.frame : matrix3x4::identity();
    set_shader_object_parameters(o, blending, adjust, canvas_splitting);
}

void sg_renderer::set_shadow_boxes(const std::vector<std::array<float, 4>>& corners)
{
    sg_renderer_programs& p = programs();
    size_t boxes = corners.size() / 8;
    if (boxes > static_cast<size_t>(p.bounds.shadow_boxes)) {
        report_beyond_bound(bound_kind::shadow_boxes, boxes, p.bounds.shadow_boxes);
        boxes = static_cast<size_t>(p.bounds.shadow_boxes);
    }
    p.projector_render_fp.set_parameter4f(projector_render_fp_id::bbox_shadows_params, static_cast<float>(boxes), 0, 0,
                                          0);
    if (boxes > 0)
        p.projector_render_fp.set_parameter_array4f(projector_render_fp_id::bbox_shadows, 0,
                                                    static_cast<int32_t>(boxes * 8), corners.front().data());
}

int sg_renderer::set_vertex_tracking_parameters(const matrix4x4& modelview, const matrix4x4& projection,
                                                const matrix4x4& object_to_world, double sigma, double radius,
                                                bool normalise, const std::vector<vertex_tracker>& trackers)
{
    sg_renderer_programs& p = programs();
    gl::cg::vertex_program& vp = p.vertex_tracking_vp;
    size_t count = trackers.size();
    if (count > static_cast<size_t>(p.bounds.trackers)) {
        report_beyond_bound(bound_kind::trackers, count, p.bounds.trackers);
        count = static_cast<size_t>(p.bounds.trackers);
    }
    vp.set_matrix_parameter(vertex_tracking_vp_id::modelview, modelview.data());
    vp.set_matrix_parameter(vertex_tracking_vp_id::projection, projection.data());
    vp.set_matrix_parameter(vertex_tracking_vp_id::object2world, object_to_world.data());
    vp.set_parameter4f(vertex_tracking_vp_id::params, static_cast<float>(count), static_cast<float>(sigma),
                       static_cast<float>(radius), normalise ? 1.f : 0.f);
    if (count > 0) {
        std::vector<float> rest(count * 4);
        std::vector<float> moved(count * 4);
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < 4; ++k) {
                rest[i * 4 + k] = trackers[i].rest[k];
                moved[i * 4 + k] = trackers[i].moved[k];
            }
        vp.set_parameter_array4f(vertex_tracking_vp_id::ori_trackers_pos, 0, static_cast<int32_t>(count), rest.data());
        vp.set_parameter_array4f(vertex_tracking_vp_id::trans_trackers_pos, 0, static_cast<int32_t>(count),
                                 moved.data());
    }
    return static_cast<int>(count);
}

} // namespace vesk::sg
