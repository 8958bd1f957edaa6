// Object drawing (object_render.h).

#include "vesk/sg/object_render.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gfx_profile_scope.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/gl/shaders/cg_vertex_program.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/sg/deformation.h"
#include "vesk/sg/gl_support.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive_render.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace vesk::sg {

namespace {

constexpr const char* default_vertex_tracking_text = R"(
out gl_PerVertex {
    vec4 gl_Position;
    vec4 gl_FrontColor;
    vec4 gl_TexCoord[4];
};
uniform float4x4 modelview;
uniform float4x4 projection;
uniform float4x4 object2world;
uniform float4 params;
uniform float4 ori_trackers_pos[100];
uniform float4 trans_trackers_pos[100];

void vertex_tracking_vp()
{
    float4 p = mul(object2world, float4(gl_Vertex.xyz, 1.));
    p = p / p.w;
    float total = 0.;
    float3 displacement = float3(0., 0., 0.);
    for (int i = 0; i < 100; i++) {
        if (float(i) >= params.x)
            break;
        float4 rest = ori_trackers_pos[i];
        if (rest.w >= 0.) {
            float4 q = mul(object2world, float4(rest.xyz, 1.));
            q = q / q.w;
            float d = distance(p.xyz, q.xyz);
            if (d < params.z) {
                float g = pow(2.71, -(d * d) / (2. * params.y * params.y));
                total += g;
                displacement += (trans_trackers_pos[i].xyz - rest.xyz) * g * rest.w;
            }
        }
    }
    if (params.w >= 0.5 && total > 0.)
        displacement = displacement / total;
    float4 position = float4(gl_Vertex.xyz + displacement, 1.);
    float4 clip = mul(projection, mul(modelview, position));
    gl_Position = clip;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    float4 screen = clip / clip.w;
    gl_TexCoord[1] = float4(screen.x / 2. + 0.5, screen.y / 2. + 0.5, screen.z, screen.w);
    gl_TexCoord[2] = float4(normalize(gl_Normal), 0.);
    gl_TexCoord[3] = position;
    gl_FrontColor = gl_Color;
}
)";

std::atomic<const char*> vertex_tracking_text{default_vertex_tracking_text};
std::atomic<bool> vertex_tracking_failure_reported{false};

enum vertex_tracking_parameter : int32_t {
    modelview_parameter = 0,
    projection_parameter = 1,
    object2world_parameter = 2,
    params_parameter = 3,
    ori_trackers_parameter = 4,
    trans_trackers_parameter = 5,
};

// One program per drawing thread's context: loaded on the first tracked draw there.
struct vertex_tracking_program {
    gl::context_handle context = nullptr;
    const char* text = nullptr;
    std::unique_ptr<gl::cg::vertex_program> program;
};

gl::cg::vertex_program* get_vertex_tracking_program()
{
    thread_local vertex_tracking_program cache;
    const gl::context_handle context = gl::gl_context::current_native_context();
    const char* text = vertex_tracking_text.load();
    if (cache.program && cache.context == context && cache.text == text)
        return cache.program->is_loaded() ? cache.program.get() : nullptr;
    cache.program = std::make_unique<gl::cg::vertex_program>();
    cache.context = context;
    cache.text = text;
    cache.program->init();
    cache.program->load(gl::cg::with_prelude({text}), "vertex_tracking_vp");
    if (cache.program->is_loaded())
        return cache.program.get();
    if (!vertex_tracking_failure_reported.exchange(true))
        log_error << log_module("sg") << "The vertex program \"vertex_tracking_vp\" did not load: tracked meshes "
                  << "are drawn undeformed. Check that the GL driver offers GLSL 4.5 with 100 uniform vec4 pairs "
                  << "for the vertex stage." << log_end();
    return nullptr;
}

void draw_model_list(model_3d& model, bool use_display_lists)
{
    if (use_display_lists)
        model.draw_list();
    else
        model.draw(nullptr);
}

} // namespace

const char* vertex_tracking_vp_source()
{
    return vertex_tracking_text.load();
}

void set_vertex_tracking_vp_source_for_test(const char* text)
{
    vertex_tracking_text.store(text != nullptr ? text : default_vertex_tracking_text);
    vertex_tracking_failure_reported.store(false);
}

double tracked_point_weight(double fade_ms, int64_t now, int64_t first_seen, int64_t last_seen)
{
    if (!(fade_ms > 0.0))
        return 1.0;
    const double fade_in = std::min(1.0, static_cast<double>(now - first_seen) / fade_ms);
    const double keep = 1.0 - std::min(fade_ms, static_cast<double>(now - last_seen)) / fade_ms;
    const double m = keep * fade_in;
    return 3.0 * m * m - 2.0 * m * m * m;
}

void object::render(const render_parameters& parameters)
{
    gl::gfx_profile_scope scope("object::render");
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_line_smooth(gl::graphic_state::line_smooth);
    gl::state_keeper keep_multisample(gl::graphic_state::multisample);
    const double opacity = get_opacity();
    if (draw_callback) {
        if (parameters.use_callback) {
            glColor4d(1.0, 1.0, 1.0, opacity * parameters.color[3]);
            draw_callback(parameters.id);
        }
        return;
    }
    const auto model = get_model();
    if (!model)
        return;
    if (parameters.color[0] >= 0.0)
        glColor4d(parameters.color[0], parameters.color[1], parameters.color[2], opacity * parameters.color[3]);
    if (get_silh_aa()) {
        if (parameters.outline_pass) {
            glEnable(GL_BLEND);
            glEnable(GL_LINE_SMOOTH);
        } else {
            glEnable(GL_MULTISAMPLE);
        }
    }
    glCullFace(get_front_face_culling() ? GL_FRONT : GL_BACK);
    if (get_model_culling())
        glEnable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    apply_standard_transform(*this, parameters);

    const math::quad& rect = model->texcoord_rect;
    const vector2 corner = rect.vertex(0);
    const vector2 extent = rect.extent();
    const double w = extent[0];
    const double h = extent[1];
    const bool texture_normalised = get_normalize_tex() && w > 0.0 && h > 0.0;
    if (texture_normalised) {
        glMatrixMode(GL_TEXTURE);
        glScaled(1.0 / w, 1.0 / h, 1.0);
        glTranslated(-corner[0], -corner[1], 0.0);
        glMatrixMode(GL_MODELVIEW);
    }
    // The y / z exchange of swap_zy is part of the primitive's matrices (primitive.h), not applied again here.

    quick_render(parameters.use_display_lists);

    {
        gl::gfx_profile_scope normals_scope("object::render_normals");
        if (opacity > 0.0 && show_normals_)
            model->draw_normals(normals_color_, normals_length_);
    }

    const vector3& to = get_translation_offset();
    const vector3& ro = get_rotation_offset();
    if (parameters.show_offset_ghost && (to.dot(to) > 0.0 || ro.dot(ro) > 0.0)) {
        // The ghost stands where the object would be without its offsets: the matrices without offsets, so
        // the object itself is never written while it is drawn.
        glPopMatrix();
        glPushMatrix();
        multiply_gl_matrix(parameters.world_transform ? get_world_matrix(false) : get_local_matrix(false));
        glColor4d(0.4, 0.4, 0.4, 0.5 * parameters.color[3]);
        draw_model_list(*model, parameters.use_display_lists);
    }

    if (texture_normalised) {
        glMatrixMode(GL_TEXTURE);
        glTranslated(corner[0], corner[1], 0.0);
        glScaled(w, h, 1.0);
        glMatrixMode(GL_MODELVIEW);
    }
    if (get_model_culling())
        glDisable(GL_CULL_FACE);
    glPopMatrix();
}

void object::render_overlay(const render_parameters&)
{
    render_bbox(*this, false);
}

void render_bbox(const object& o, bool world)
{
    if (!o.display_bbox)
        return;
    const auto model = o.get_model();
    if (!model)
        return;
    const double alpha = o.get_opacity() * o.bbox_alpha;
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_colour(gl::graphic_state::current_color);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    if (o.sel)
        glColor4d(0.96, 0.61, 0.17, alpha);
    else
        glColor4d(0.5, 0.5, 0.5, alpha);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (world)
        multiply_gl_matrix(o.get_world_matrix(false));
    const vector3& lo = model->bounding_box.min;
    const vector3& hi = model->bounding_box.max;
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis)
        for (int corner = 0; corner < 4; ++corner) {
            vector3 a = lo;
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            a[u] = corner & 1 ? hi[u] : lo[u];
            a[v] = corner & 2 ? hi[v] : lo[v];
            vector3 b = a;
            b[axis] = hi[axis];
            glVertex3dv(a.data());
            glVertex3dv(b.data());
        }
    glEnd();
    glPopMatrix();
}

bool render_vertex_tracking(object& o)
{
    const auto model = o.get_model();
    if (!model)
        return false;
    const std::vector<ps_item>& points = o.get_own_points();
    const int n = std::max(0, std::min({o.get_v_max_track(), static_cast<int>(points.size()), max_tracked_points}));

    std::vector<float> ori(static_cast<size_t>(max_tracked_points) * 4, 0.0f);
    std::vector<float> trans(static_cast<size_t>(max_tracked_points) * 4, 0.0f);
    const std::optional<corvax_snapshot> device = get_corvax_snapshot();
    if (!device || !device->running) {
        model->draw_list();
        return false;
    }
    {
        object_tracking_state& state = o.tracking_state;
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.trans_trackers.size() < static_cast<size_t>(max_tracked_points)) {
            state.trans_trackers.resize(static_cast<size_t>(max_tracked_points), {0.0f, 0.0f, 0.0f, 1.0f});
            state.first_seen.resize(static_cast<size_t>(max_tracked_points), 0);
            state.last_seen.resize(static_cast<size_t>(max_tracked_points), 0);
        }
        const double fade = o.get_v_fade_time() * 1000.0;
        const int64_t now = deformation_now_ms();
        const matrix3x4 to_local = o.get_inverse_world_matrix(false);
        for (int i = 0; i < n; ++i) {
            const ps_item& point = points[static_cast<size_t>(i)];
            float* rest = &ori[static_cast<size_t>(i) * 4];
            rest[0] = static_cast<float>(point.position[0]);
            rest[1] = static_cast<float>(point.position[1]);
            rest[2] = static_cast<float>(point.position[2]);
            if (point.id == -1) {
                rest[3] = -1.0f;
                continue;
            }
            const auto found = std::find_if(device->trackers.begin(), device->trackers.end(),
                                            [&](const corvax_tracker& t) { return t.id == point.id; });
            int64_t& first_seen = state.first_seen[static_cast<size_t>(i)];
            int64_t& last_seen = state.last_seen[static_cast<size_t>(i)];
            if (found == device->trackers.end() && first_seen == 0) {
                // Never seen yet: the point stays where it rests (no pull towards the origin).
                state.trans_trackers[static_cast<size_t>(i)] = {rest[0], rest[1], rest[2], 1.0f};
            } else if (found != device->trackers.end()) {
                const vector3 local = math::transform_point(to_local, found->position);
                state.trans_trackers[static_cast<size_t>(i)] = {
                    static_cast<float>(local[0]), static_cast<float>(local[1]), static_cast<float>(local[2]), 1.0f};
                if (first_seen == 0 || static_cast<double>(now - last_seen) > fade)
                    first_seen = now;
                last_seen = now;
            }
            rest[3] = static_cast<float>(tracked_point_weight(fade, now, first_seen, last_seen));
            std::copy(state.trans_trackers[static_cast<size_t>(i)].begin(),
                      state.trans_trackers[static_cast<size_t>(i)].end(), &trans[static_cast<size_t>(i) * 4]);
        }
    }

    gl::cg::vertex_program* program = get_vertex_tracking_program();
    if (program == nullptr) {
        model->draw_list();
        return false;
    }
    const matrix3x4 w = o.get_world_matrix(false);
    const double object2world[16] = {w(0, 0), w(0, 1), w(0, 2), w(0, 3), w(1, 0), w(1, 1), w(1, 2), w(1, 3),
                                     w(2, 0), w(2, 1), w(2, 2), w(2, 3), 0.0,     0.0,     0.0,     1.0};
    program->set_state_matrix_parameter(modelview_parameter, gl::cg::state_matrix::modelview,
                                        gl::cg::matrix_transform::identity);
    program->set_state_matrix_parameter(projection_parameter, gl::cg::state_matrix::projection,
                                        gl::cg::matrix_transform::identity);
    program->set_matrix_parameter(object2world_parameter, object2world);
    program->set_parameter4f(params_parameter, static_cast<float>(n), static_cast<float>(o.get_v_sigma()),
                             static_cast<float>(o.get_v_radius()), static_cast<float>(o.get_v_gauss_norm()));
    if (n > 0) {
        program->set_parameter_array4f(ori_trackers_parameter, 0, n, ori.data());
        program->set_parameter_array4f(trans_trackers_parameter, 0, n, trans.data());
    }
    program->bind();
    model->draw_list();
    program->disable();
    return true;
}

} // namespace vesk::sg
