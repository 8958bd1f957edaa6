// The calibration points and overlay the scene frame draws over a display's view (calibration_overlay.h).

#include "vesk/sg/calibration_overlay.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/primitive_render_parameters.h"
#include "vesk/sg/streamed_vertex_array.h"
#include "vesk/sg/view_control.h"
#include "vesk/sg/virtual_camera.h"

#include <GL/glew.h>

#include <cmath>

namespace vesk::sg {

namespace {

using vertex = gl::gl_vertex_c4f_v3f;
using vector3 = math::vector<3, double>;
using vector4 = math::vector<4, double>;

constexpr float point_alpha = 0.7f;

vertex make_vertex(const std::array<float, 3>& rgb, float alpha, double x, double y, double z)
{
    vertex v;
    v.r = rgb[0];
    v.g = rgb[1];
    v.b = rgb[2];
    v.a = alpha;
    v.x = float(x);
    v.y = float(y);
    v.z = float(z);
    return v;
}

// The capabilities, sizes and colour the two drawings change, put back on leaving.
struct kept_drawing_state {
    gl::state_keeper color{gl::graphic_state::current_color};
    gl::state_keeper point_size{gl::graphic_state::point_size};
    gl::state_keeper line_width{gl::graphic_state::line_width};
    gl::state_keeper blend_source{gl::graphic_state::blend_src};
    gl::state_keeper blend_destination{gl::graphic_state::blend_dst};
    gl::state_keeper depth{gl::graphic_state::depth_test};
    gl::state_keeper blend{gl::graphic_state::blend};
};

// The display's calibration when its reference object is in the list (null otherwise).
const view_control::calibration_interface*
calibration_of(const primitive& display, const std::vector<primitive*>& primitives, primitive*& reference)
{
    reference = calibration_reference(display, primitives);
    if (reference == nullptr)
        return nullptr;
    return &static_cast<const virtual_camera&>(display).get_view_control().get_calibration();
}

// A GL matrix (column-major) as a row-major one.
math::matrix<4, 4, double> gl_matrix(GLenum which)
{
    double values[16] = {};
    glGetDoublev(which, values);
    math::matrix<4, 4, double> m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = values[c * 4 + r];
    return m;
}

} // namespace

primitive* calibration_reference(const primitive& display, const std::vector<primitive*>& primitives)
{
    const auto* camera = dynamic_cast<const virtual_camera*>(&display);
    if (camera == nullptr)
        return nullptr;
    const int32_t id = camera->get_view_control().get_prim_ref_id();
    if (id < 0)
        return nullptr;
    for (primitive* p : primitives)
        if (p != nullptr && p->id == id)
            return p;
    return nullptr;
}

void draw_calibration_points(calibration_context* context, const primitive& display,
                             const std::vector<primitive*>& primitives, double point_size)
{
    primitive* reference = nullptr;
    const view_control::calibration_interface* found = calibration_of(display, primitives, reference);
    if (found == nullptr)
        return;
    const view_control::calibration_interface& calibration = *found;
    const std::vector<vector3> points = calibration.get_points_3d(false);
    const std::vector<bool>& active = calibration.get_is_active();
    const int current = calibration.get_current_point();

    kept_drawing_state keep;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    reference->gl_apply_transformation(true);
    if (context != nullptr) {
        glGetDoublev(GL_MODELVIEW_MATRIX, context->model_view.data());
        glGetDoublev(GL_PROJECTION_MATRIX, context->projection.data());
        glGetIntegerv(GL_VIEWPORT, context->viewport.data());
        context->stored = true;
    }

    constexpr std::array<float, 3> white{1, 1, 1};
    constexpr std::array<float, 3> blue{0, 0, 1};
    constexpr std::array<float, 3> green{0, 1, 0};
    std::vector<vertex> all;
    std::vector<vertex> on_top;
    all.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const bool is_current = int(i) == current;
        const bool is_active = i < active.size() && active[i];
        const vector3& p = points[i];
        all.push_back(make_vertex(is_current ? white : is_active ? blue : green, point_alpha, p[0], p[1], p[2]));
        if (is_active)
            on_top.push_back(make_vertex(is_current ? white : blue, point_alpha, p[0], p[1], p[2]));
    }
    glPointSize(float(point_size));
    stream_draw(all, GL_POINTS);
    glDisable(GL_DEPTH_TEST);
    glPointSize(float(2.0 * point_size));
    stream_draw(on_top, GL_POINTS);

    if (context != nullptr && context->show_reference) {
        glPopMatrix(); // back to the view's model-view: the object places itself
        glPushMatrix();
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glColor4d(1, 0, 0, 1);
        render_parameters red;
        red.world_transform = true;
        red.color[0] = 1.0;
        red.color[1] = 0.0;
        red.color[2] = 0.0;
        red.color[3] = 1.0;
        reference->render(red);
    }
    glPopMatrix();
}

void draw_calibration_overlay(const primitive& display, const std::vector<primitive*>& primitives,
                              const calibration_overlay_style& style)
{
    primitive* reference = nullptr;
    const view_control::calibration_interface* found = calibration_of(display, primitives, reference);
    if (found == nullptr)
        return;
    const view_control::calibration_interface& calibration = *found;
    const std::vector<vector3> points = calibration.get_points_3d(false);
    const std::vector<bool>& active = calibration.get_is_active();
    const int current = calibration.get_current_point();
    const bool reprojects = calibration.has_projection_calibration();

    std::array<int, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const math::matrix<4, 4, double> view_projection = gl_matrix(GL_PROJECTION_MATRIX) * gl_matrix(GL_MODELVIEW_MATRIX);
    const math::matrix<3, 4, double> world = reference->get_world_matrix(true);
    // Normalised device coordinates to window pixels.
    const auto to_window = [&](double x, double y) {
        return std::array<double, 2>{viewport[0] + (x + 1.0) * 0.5 * viewport[2],
                                     viewport[1] + (y + 1.0) * 0.5 * viewport[3]};
    };

    std::vector<vertex> lines;
    for (size_t i = 0; i < points.size() && i < active.size(); ++i) {
        if (!active[i])
            continue;
        const vector3 w = world * vector4{{points[i][0], points[i][1], points[i][2], 1.0}};
        const vector4 clip = view_projection * vector4{{w[0], w[1], w[2], 1.0}};
        if (!(clip[3] > 0.0))
            continue;
        const auto at = to_window(clip[0] / clip[3], clip[1] / clip[3]);
        const auto& c = int(i) == current ? style.color_b : style.color_a;
        const std::array<float, 3> rgb{float(c[0]), float(c[1]), float(c[2])};
        const float alpha = float(style.opacity);
        const double h = style.marker_size * 0.5;
        lines.push_back(make_vertex(rgb, alpha, at[0] - h, at[1], 0));
        lines.push_back(make_vertex(rgb, alpha, at[0] + h, at[1], 0));
        lines.push_back(make_vertex(rgb, alpha, at[0], at[1] - h, 0));
        lines.push_back(make_vertex(rgb, alpha, at[0], at[1] + h, 0));
        if (!reprojects)
            continue;
        // The calibration's image positions run from 0 to 1 with y down; the adjustment acts on device
        // coordinates as it does on the drawn scene.
        const vector3 image = calibration.project_point(points[i], false, true);
        if (!(image[2] < 0.0))
            continue; // behind the display, or not finite (reported by the calibration)
        const vector4 device = style.adjustment * vector4{{2.0 * image[0] - 1.0, 1.0 - 2.0 * image[1], 0.0, 1.0}};
        if (!(std::fabs(device[3]) > 0.0))
            continue;
        const auto to = to_window(device[0] / device[3], device[1] / device[3]);
        lines.push_back(make_vertex(rgb, alpha, at[0], at[1], 0));
        lines.push_back(make_vertex(rgb, alpha, to[0], to[1], 0));
    }
    if (lines.empty())
        return;

    kept_drawing_state keep;
    gl::engine::instance()->push_ortho(float(viewport[0]), float(viewport[0] + viewport[2]), float(viewport[1]),
                                       float(viewport[1] + viewport[3]), -1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(float(style.marker_width));
    stream_draw(lines, GL_LINES);
    gl::engine::instance()->pop_ortho();
}

} // namespace vesk::sg
