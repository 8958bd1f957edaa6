// The calibration points and overlay the scene frame draws over a display's view (calibration_overlay.h).

#include "vesk/sg/calibration_overlay.h"

#include "vesk/gl/gl_vertex_layouts.h"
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

// Every matrix, capability and size the two drawings change, put back on leaving.
class kept_drawing_state {
public:
    kept_drawing_state()
    {
        glGetDoublev(GL_CURRENT_COLOR, color_);
        glGetFloatv(GL_POINT_SIZE, &point_size_);
        glGetFloatv(GL_LINE_WIDTH, &line_width_);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blend_source_);
        glGetIntegerv(GL_BLEND_DST_RGB, &blend_destination_);
        depth_ = glIsEnabled(GL_DEPTH_TEST);
        blend_ = glIsEnabled(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~kept_drawing_state()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glColor4dv(color_);
        glPointSize(point_size_);
        glLineWidth(line_width_);
        glBlendFunc(GLenum(blend_source_), GLenum(blend_destination_));
        depth_ ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        blend_ ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    }
    kept_drawing_state(const kept_drawing_state&) = delete;
    kept_drawing_state& operator=(const kept_drawing_state&) = delete;

private:
    GLdouble color_[4] = {1, 1, 1, 1};
    GLfloat point_size_ = 1;
    GLfloat line_width_ = 1;
    GLint blend_source_ = GL_ONE;
    GLint blend_destination_ = GL_ZERO;
    GLboolean depth_ = GL_FALSE;
    GLboolean blend_ = GL_FALSE;
};

// Column-major 4x4 product a * b.
std::array<double, 16> multiply(const std::array<double, 16>& a, const std::array<double, 16>& b)
{
    std::array<double, 16> r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[size_t(k * 4 + row)] * b[size_t(c * 4 + k)];
            r[size_t(c * 4 + row)] = s;
        }
    return r;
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
    primitive* reference = calibration_reference(display, primitives);
    if (reference == nullptr)
        return;
    const auto& calibration = dynamic_cast<const virtual_camera&>(display).get_view_control().get_calibration();
    const std::vector<vector3> points = calibration.get_points_3d(false);
    const std::vector<bool>& active = calibration.get_is_active();
    const int current = calibration.get_current_point();

    kept_drawing_state keep;
    glMatrixMode(GL_MODELVIEW);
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
}

void draw_calibration_overlay(const primitive& display, const std::vector<primitive*>& primitives,
                              const calibration_overlay_style& style)
{
    primitive* reference = calibration_reference(display, primitives);
    if (reference == nullptr)
        return;
    const auto& calibration = dynamic_cast<const virtual_camera&>(display).get_view_control().get_calibration();
    const std::vector<vector3> points = calibration.get_points_3d(false);
    const std::vector<bool>& active = calibration.get_is_active();
    const int current = calibration.get_current_point();
    const bool reprojects = calibration.has_projection_calibration();

    std::array<double, 16> model_view{};
    std::array<double, 16> projection{};
    std::array<int, 4> viewport{};
    glGetDoublev(GL_MODELVIEW_MATRIX, model_view.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const std::array<double, 16> view_projection = multiply(projection, model_view);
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
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = view_projection[size_t(r)] * w[0] + view_projection[size_t(4 + r)] * w[1] +
                      view_projection[size_t(8 + r)] * w[2] + view_projection[size_t(12 + r)];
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
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(float(style.marker_width));
    stream_draw(lines, GL_LINES);
}

} // namespace vesk::sg
