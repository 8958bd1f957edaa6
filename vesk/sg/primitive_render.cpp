// The render bodies of the other primitive kinds (primitive_render.h).

#include "vesk/sg/primitive_render.h"

#include "vesk/core/config_singleton.h"
#include "vesk/font/font_manager.h"
#include "vesk/gl/gfx_profile_scope.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/sg/corvax_grid.h"
#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/curve_path.h"
#include "vesk/sg/curve_primitive.h"
#include "vesk/sg/depth_sensor_mesher.h"
#include "vesk/sg/depth_sensor_primitive.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/particle_system_primitive.h"
#include "vesk/sg/point_overlay.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace vesk::sg {

namespace {

constexpr int measurement_mode_setting = 49;

// Keeps the model-view matrix for the length of a scope.
struct model_view_scope {
    model_view_scope()
    {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~model_view_scope()
    {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    model_view_scope(const model_view_scope&) = delete;
    model_view_scope& operator=(const model_view_scope&) = delete;
};

void capture_overlay_matrices(overlay_matrices& m)
{
    glGetDoublev(GL_MODELVIEW_MATRIX, m.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, m.projection);
    glGetIntegerv(GL_VIEWPORT, m.viewport);
}

// A dashed segment: a dash every 0.01 units (dash and gap alike).
void draw_dashed(const vector3& a, const vector3& b)
{
    const vector3 d = b - a;
    const double length = std::sqrt(d.dot(d));
    if (!(length > 0.0))
        return;
    const int dashes = static_cast<int>(std::ceil(length / 0.01));
    glBegin(GL_LINES);
    for (int i = 0; i < dashes; i += 2) {
        const double t0 = i * 0.01 / length;
        const double t1 = std::min(1.0, (i + 1) * 0.01 / length);
        const vector3 p0 = a + d * t0;
        const vector3 p1 = a + d * t1;
        glVertex3dv(p0.data());
        glVertex3dv(p1.data());
    }
    glEnd();
}

} // namespace

void apply_standard_transform(const primitive& p, const render_parameters& parameters)
{
    if (parameters.world_transform) {
        p.gl_apply_transformation(true);
        return;
    }
    if (const primitive* parent = p.get_parent())
        parent->gl_apply_transformation(false);
    p.gl_apply_transformation(false);
}

std::string null_primitive_label(int32_t lt_id)
{
    return lt_id > 0 ? std::to_string(lt_id) : std::string();
}

bool coverage_cell_colour(int32_t count, int32_t min_ray_count, double rgb[3])
{
    const double n = min_ray_count;
    const double d = n * (n - 1.0) / 2.0;
    const double m = min_ray_count < 5 ? 5.0 : n + 2.0;
    const double c = m * (m - 1.0) / 2.0;
    if (count < d)
        return false;
    const double t = (count - d) / (c - d);
    rgb[0] = 1.0 - t;
    rgb[1] = t;
    rgb[2] = 0.0;
    return true;
}

vector3 coverage_cell_position(int32_t cell, uint32_t resolution, const corvax_settings& s)
{
    const int64_t r = resolution;
    const int64_t i = cell % r;
    const int64_t j = (cell / r) % r;
    const int64_t l = cell / (r * r);
    const double rd = static_cast<double>(r);
    return vector3{{s.rec_bb_min_x + i / rd * (s.rec_bb_max_x - s.rec_bb_min_x),
                    s.rec_bb_min_y + j / rd * (s.rec_bb_max_y - s.rec_bb_min_y),
                    s.rec_bb_min_z + l / rd * (s.rec_bb_max_z - s.rec_bb_min_z)}};
}

void draw_coverage_grid(const corvax_primitive& corvax, const std::optional<corvax_snapshot>& device)
{
    if (!device || device->device_type != corvax_device_type)
        return;
    uint32_t resolution = 0;
    const coverage_map grid = coverage_grid_updater::instance().get(resolution);
    if (resolution == 0)
        return;
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_texture(gl::graphic_state::texture_2d);
    gl::state_keeper keep_smooth(gl::graphic_state::point_smooth);
    gl::state_keeper keep_size(gl::graphic_state::point_size);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(15.0f);
    const double alpha = corvax.get_opacity() * corvax.grid_opacity;
    glBegin(GL_POINTS);
    for (const auto& [cell, count] : grid) {
        double rgb[3];
        if (!coverage_cell_colour(count, static_cast<int32_t>(device->settings.rec_min_ray_count), rgb))
            continue;
        glColor4d(rgb[0], rgb[1], rgb[2], alpha);
        const vector3 p = coverage_cell_position(cell, resolution, device->settings);
        glVertex3dv(p.data());
    }
    glEnd();
}

void null_primitive::render(const render_parameters& parameters)
{
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_size(gl::graphic_state::point_size);
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    glDisable(GL_DEPTH_TEST);
    glPointSize(4.0f);
    glEnable(GL_BLEND);
    overlay_matrices placed;
    {
        model_view_scope scope;
        apply_standard_transform(*this, parameters);
        capture_overlay_matrices(placed);
        const double* c = parameters.color;
        glBegin(GL_LINES);
        glColor4dv(c);
        glVertex3d(0.0, -0.05, 0.0);
        glVertex3d(0.0, 0.05, 0.0);
        glVertex3d(-0.05, 0.0, 0.0);
        glVertex3d(0.05, 0.0, 0.0);
        glVertex3d(0.0, 0.0, -0.05);
        glVertex3d(0.0, 0.0, 0.05);
        glEnd();
        glBegin(GL_POINTS);
        glColor4dv(c);
        glVertex3d(0.0, 0.0, 0.0);
        glEnd();
    }
    const std::string label = null_primitive_label(get_lt_id());
    if (label.empty())
        return;
    // The label sits beside the primitive's origin (the matrices with its transform applied).
    const std::optional<label_projection> at = project_label(placed, vector3{{0.0, 0.0, 0.0}});
    if (!at || !at->visible())
        return;
    glColor4d(0.4, 0.4, 1.0, 1.0);
    draw_overlay_label(label, at->x + 5.0, placed.viewport[3] - at->y + 20.0, placed);
}

void curve_primitive::render(const render_parameters& parameters)
{
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_size(gl::graphic_state::point_size);
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_width(gl::graphic_state::line_width);
    glDisable(GL_DEPTH_TEST);
    glPointSize(4.0f);
    glEnable(GL_BLEND);
    {
        model_view_scope scope;
        apply_standard_transform(*this, parameters);
        glBegin(GL_POINTS);
        glColor4d(0.0, 1.0, 0.0, 1.0);
        glVertex3d(0.0, 0.0, 0.0);
        glEnd();
    }
    // The path through the control points (world space), yellow, 3 wide, 20 steps per unit of length.
    const std::vector<curve_control_point> points = get_curve_control_points(*this);
    glLineWidth(3.0f);
    glColor4d(1.0, 1.0, 0.0, 1.0);
    for (const std::vector<vector3>& strip : get_curve_strips(points, 20.0)) {
        glBegin(GL_LINE_STRIP);
        for (const vector3& p : strip)
            glVertex3dv(p.data());
        glEnd();
    }
    // The cursor at `ct`: a blue point and its frame's axes, one unit each, in red, green and blue.
    vector3 cursor{{0.0, 0.0, 0.0}};
    matrix3x3 frame = matrix3x3::identity();
    int32_t segment = -1;
    evaluate_curve(points, direction_axis, current_position, cursor, frame, segment);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    glColor4d(0.0, 0.0, 1.0, 1.0);
    glVertex3dv(cursor.data());
    glEnd();
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        glColor4d(axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0, 1.0);
        const vector3 end{{cursor[0] + frame(0, axis), cursor[1] + frame(1, axis), cursor[2] + frame(2, axis)}};
        glVertex3dv(cursor.data());
        glVertex3dv(end.data());
    }
    glEnd();
}

void measurement_primitive::render(const render_parameters& parameters)
{
    if (!config_singleton::get_menu_setting(measurement_mode_setting) || !render_enabled)
        return;
    gl::gfx_profile_scope profile("measurement::render");
    gl::state_keeper keep_colour(gl::graphic_state::current_color);
    gl::state_keeper keep_multisample(gl::graphic_state::multisample);
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_depth(gl::graphic_state::depth_test);
    gl::state_keeper keep_line_smooth(gl::graphic_state::line_smooth);
    gl::state_keeper keep_point_smooth(gl::graphic_state::point_smooth);
    gl::state_keeper keep_size(gl::graphic_state::point_size);
    gl::state_keeper keep_width(gl::graphic_state::line_width);
    gl::state_keeper keep_src(gl::graphic_state::blend_src);
    gl::state_keeper keep_dst(gl::graphic_state::blend_dst);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(5.0f);
    glLineWidth(2.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    model_view_scope scope;
    const double g = sel ? 0.5 : 0.7;
    const double opacity = get_opacity();
    glColor4d(g, 0.7, g, opacity * parameters.color[3]);
    glCullFace(get_front_face_culling() ? GL_FRONT : GL_BACK);
    if (get_model_culling())
        glEnable(GL_CULL_FACE);
    if (parameters.world_transform)
        gl_apply_transformation(true);
    const bool blended = parameters.translucent && opacity < 1.0;
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    const vector3& start = points[0].position;
    const vector3& final_point = points[1].position;
    const vector3& angle = points[2].position;
    glBegin(GL_POINTS);
    glVertex3dv(start.data());
    glVertex3dv(final_point.data());
    if (line_broken)
        glVertex3dv(angle.data());
    glEnd();
    if (line_broken) {
        draw_dashed(start, angle);
        draw_dashed(angle, final_point);
    } else {
        draw_dashed(start, final_point);
    }
    // The labels after the line, in the same space (the captured matrices put them on screen).
    overlay_matrices placed;
    capture_overlay_matrices(placed);
    for (const measurement_label& label : get_labels()) {
        const std::optional<label_projection> at = project_label(placed, label.anchor);
        if (at && at->visible())
            draw_overlay_label(label.text, at->x, placed.viewport[3] - at->y, placed);
    }
    if (blended) {
        glColor4d(1.0, 1.0, 1.0, parameters.color[3]);
        glDisable(GL_BLEND);
    }
    if (get_model_culling())
        glDisable(GL_CULL_FACE);
}

void corvax_primitive::render(const render_parameters& parameters)
{
    if (!get_model())
        return;
    gl::state_keeper keep_colour(gl::graphic_state::current_color);
    if (parameters.color[0] >= 0.0)
        glColor4dv(parameters.color);
    model_view_scope scope;
    apply_standard_transform(*this, parameters);
    // The trackers themselves are drawn by the tracking hub when it is present.
    if (grid_opacity > 0.0) {
        const std::optional<corvax_snapshot> device = get_corvax_snapshot();
        coverage_grid_updater::instance().request(device, grid_resolution, deformation_now_ms());
        draw_coverage_grid(*this, device);
    }
}

void particle_system_primitive::render(const render_parameters&)
{
    // The particle node graphs are not in this program: nothing to draw.
}

void depth_sensor_primitive::render(const render_parameters& parameters)
{
    // The depth-sensor devices are not in this program: the transform only, no point cloud.
    model_view_scope scope;
    apply_standard_transform(*this, parameters);
}

void depth_sensor_mesher::render(const render_parameters& parameters)
{
    model_view_scope scope;
    apply_standard_transform(*this, parameters);
    if (triangulation_enabled)
        render_mesher_triangles(*this);
    else
        render_mesher_points(*this);
}

} // namespace vesk::sg
