// The manipulator's GL drawing: the handle frame, the gizmos and the 2D calibration tools. Immediate mode on
// the compatibility profile, as the editor's other overlays.

#include "vesk/core/assert.h"
#include "vesk/gl/engine.h"
#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/gl_support.h"
#include "vesk/sg/object_manipulator.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/view_control.h"
#include "vesk/sg/virtual_camera.h"

#include <GL/glew.h>

#include <cmath>

namespace vesk::sg {

namespace {

constexpr double manipulator_pi = 3.14159265358979323846;

const std::array<std::array<double, 3>, 3> axis_colours{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};

std::array<double, 3> handle_colour(int axis, int selected_handle)
{
    return selected_handle == axis + 1 ? std::array<double, 3>{1.0, 1.0, 0.0} : axis_colours[axis];
}

// A solid cube of the given edge centred at c.
void manipulator_cube(const std::array<double, 3>& c, double edge)
{
    const double h = edge / 2.0;
    static const int faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    glBegin(GL_QUADS);
    for (const auto& face : faces)
        for (const auto& v : face)
            glVertex3d(c[0] + v[0] * h, c[1] + v[1] * h, c[2] + v[2] * h);
    glEnd();
}

void centre_cube(double size)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4d(1.0, 1.0, 0.0, 0.5);
    manipulator_cube({0.0, 0.0, 0.0}, 0.1 * size);
    glDisable(GL_BLEND);
}

std::array<double, 16> multiply_column_major(const std::array<double, 16>& a, const std::array<double, 16>& b)
{
    std::array<double, 16> out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return out;
}

} // namespace

void object_manipulator::record_view(const std::array<double, 16>& handle_model_view,
                                     const std::array<double, 16>& handle_projection, const std::array<int, 4>& view)
{
    model_view = handle_model_view;
    projection = handle_projection;
    viewport = view;
    object_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mvp = multiply_column_major(projection, model_view);
    const math::vector<3, double> span = offset_at_object(60.0, 0.0);
    size = std::sqrt(span[0] * span[0] + span[1] * span[1] + span[2] * span[2]);
}

void object_manipulator::draw_axes() const
{
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        const std::array<double, 3> colour = axis_colours[axis];
        glColor4d(colour[0], colour[1], colour[2], 1.0);
        glVertex3d(0.0, 0.0, 0.0);
        glVertex3d(axis == 0 ? size : 0.0, axis == 1 ? size : 0.0, axis == 2 ? size : 0.0);
    }
    glEnd();
}

void object_manipulator::draw_translate_handles() const
{
    GLfloat line_width = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    glLineWidth(3.0f);
    draw_axes();
    centre_cube(size);
    const double w = 0.05 * size;
    glBegin(GL_TRIANGLES);
    for (int axis = 0; axis < 3; ++axis) {
        const std::array<double, 3> colour = handle_colour(axis, selected_handle);
        glColor4d(colour[0], colour[1], colour[2], 1.0);
        // The base square's corners in the two other axes, around the axis at 0.9 x size.
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const double corners[4][2] = {{-w, -w}, {w, -w}, {w, w}, {-w, w}};
        for (int i = 0; i < 4; ++i) {
            std::array<double, 3> apex{0.0, 0.0, 0.0};
            apex[axis] = size;
            std::array<double, 3> a{0.0, 0.0, 0.0};
            std::array<double, 3> b{0.0, 0.0, 0.0};
            a[axis] = b[axis] = 0.9 * size;
            a[u] = corners[i][0];
            a[v] = corners[i][1];
            b[u] = corners[(i + 1) % 4][0];
            b[v] = corners[(i + 1) % 4][1];
            glVertex3d(apex[0], apex[1], apex[2]);
            glVertex3d(a[0], a[1], a[2]);
            glVertex3d(b[0], b[1], b[2]);
        }
    }
    glEnd();
    glLineWidth(line_width);
}

void object_manipulator::draw_scale_handles() const
{
    GLfloat line_width = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    glLineWidth(3.0f);
    draw_axes();
    centre_cube(size);
    for (int axis = 0; axis < 3; ++axis) {
        const std::array<double, 3> colour = handle_colour(axis, selected_handle);
        glColor4d(colour[0], colour[1], colour[2], 1.0);
        std::array<double, 3> end{0.0, 0.0, 0.0};
        end[axis] = size;
        manipulator_cube(end, 0.1 * size);
    }
    glLineWidth(line_width);
}

void object_manipulator::draw_rotate_rings() const
{
    GLfloat line_width = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean cull = glIsEnabled(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glLineWidth(2.0f);
    const double w = 0.08 * size;
    for (int axis = 0; axis < 3; ++axis) {
        std::array<std::array<double, 3>, 37> inner{};
        std::array<std::array<double, 3>, 37> outer{};
        for (int step = 0; step <= 36; ++step) {
            const double a = step * 10.0 * manipulator_pi / 180.0;
            const double s = std::sin(a) * size;
            const double c = std::cos(a) * size;
            if (axis == 0) {
                inner[step] = {-w, s, c};
                outer[step] = {w, s, c};
            } else if (axis == 1) {
                inner[step] = {s, w, c};
                outer[step] = {s, -w, c};
            } else {
                inner[step] = {s, c, -w};
                outer[step] = {s, c, w};
            }
        }
        const std::array<double, 3> colour = handle_colour(axis, selected_handle);
        glColor4d(colour[0], colour[1], colour[2], 0.6);
        glBegin(GL_TRIANGLE_STRIP);
        for (int step = 0; step <= 36; ++step) {
            glVertex3d(inner[step][0], inner[step][1], inner[step][2]);
            glVertex3d(outer[step][0], outer[step][1], outer[step][2]);
        }
        glEnd();
        glColor4d(colour[0], colour[1], colour[2], 1.0);
        for (const auto* edge : {&inner, &outer}) {
            glBegin(GL_LINE_LOOP);
            for (const auto& p : *edge)
                glVertex3d(p[0], p[1], p[2]);
            glEnd();
        }
    }
    glLineWidth(line_width);
    if (!blend)
        glDisable(GL_BLEND);
    if (!cull)
        glDisable(GL_CULL_FACE);
}

void object_manipulator::draw(primitive* prim, int tool_mode, bool world_axes, int task_mode, bool ctrl_key,
                              bool shift_key)
{
    if (prim == nullptr)
        return;
    GLfloat point_size = 1.0f;
    GLfloat line_width = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &point_size);
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (tool_mode == 4) {
        glPopMatrix();
        return;
    }

    const auto record_points = [&] {
        glGetDoublev(GL_MODELVIEW_MATRIX, point_model_view.data());
        glGetDoublev(GL_PROJECTION_MATRIX, point_projection.data());
        glGetIntegerv(GL_VIEWPORT, viewport.data());
    };
    const auto* corvax = dynamic_cast<const corvax_primitive*>(prim);
    if (task_mode == 3 && prim->get_opacity() > 0.0 && !(corvax != nullptr && corvax->hide_rigid_points)) {
        glPushMatrix();
        prim->gl_apply_transformation(true);
        record_points();
        const std::vector<vector3> points = prim->get_model_vertices();
        for (const auto& [dot, colour] : {std::pair{4.0f, std::array<double, 4>{0.5, 0.5, 0.0, 1.0}},
                                          std::pair{5.0f, std::array<double, 4>{1.0, 0.0, 0.0, 1.0}}}) {
            glPointSize(dot);
            glColor4d(colour[0], colour[1], colour[2], colour[3]);
            glBegin(GL_POINTS);
            for (const vector3& p : points)
                glVertex3d(p[0], p[1], p[2]);
            glEnd();
        }
        glPopMatrix();
    } else if (tool_mode == 5) {
        // A camera's calibration points are held in its frame: drawn and picked there.
        glPushMatrix();
        multiply_gl_matrix(prim->get_world_matrix(false));
        record_points();
        if (const auto* camera = dynamic_cast<const virtual_camera*>(prim); camera != nullptr) {
            const auto& calibration = camera->get_view_control().get_calibration();
            const std::vector<vector3> points = calibration.get_points_3d(false);
            const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
            glDisable(GL_DEPTH_TEST);
            glPointSize(5.0f);
            glBegin(GL_POINTS);
            for (size_t i = 0; i < points.size(); ++i) {
                if (static_cast<int>(i) == calibration.get_current_point())
                    glColor4d(1.0, 1.0, 0.0, 1.0);
                else
                    glColor4d(0.5, 0.5, 0.0, 1.0);
                glVertex3d(points[i][0], points[i][1], points[i][2]);
            }
            glEnd();
            if (depth)
                glEnable(GL_DEPTH_TEST);
        }
        glPopMatrix();
    }

    // The handle frame: the object's world position, with its own axes unless the scene's are asked for
    // (scaling always works along the object's own axes).
    const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    math::matrix<3, 3, double> rotation;
    vector3 position{{0.0, 0.0, 0.0}};
    prim->get_world_frame(false, rotation, position);
    if (const auto* camera = dynamic_cast<const virtual_camera*>(prim); tool_mode == 5 && camera != nullptr) {
        // The handles sit on the current calibration point (the origin when none is current).
        const auto& calibration = camera->get_view_control().get_calibration();
        const std::vector<vector3> points = calibration.get_points_3d(false);
        const int index = calibration.get_current_point();
        position = vector3{{0.0, 0.0, 0.0}};
        if (index >= 0 && static_cast<size_t>(index) < points.size()) {
            const vector3& p = points[static_cast<size_t>(index)];
            position = prim->get_world_matrix(false) * math::vector<4, double>{{p[0], p[1], p[2], 1.0}};
        }
    }
    glTranslated(position[0], position[1], position[2]);
    if (!world_axes || tool_mode == 2) {
        const double frame[16] = {rotation(0, 0),
                                  rotation(1, 0),
                                  rotation(2, 0),
                                  0.0,
                                  rotation(0, 1),
                                  rotation(1, 1),
                                  rotation(2, 1),
                                  0.0,
                                  rotation(0, 2),
                                  rotation(1, 2),
                                  rotation(2, 2),
                                  0.0,
                                  0.0,
                                  0.0,
                                  0.0,
                                  1.0};
        glMultMatrixd(frame);
    }
    std::array<double, 16> handle_model_view{};
    std::array<double, 16> handle_projection{};
    std::array<int, 4> view{};
    glGetDoublev(GL_MODELVIEW_MATRIX, handle_model_view.data());
    glGetDoublev(GL_PROJECTION_MATRIX, handle_projection.data());
    glGetIntegerv(GL_VIEWPORT, view.data());
    record_view(handle_model_view, handle_projection, view);

    if (tool_mode != 3) {
        if ((ctrl || ctrl_key) && !(shift || shift_key)) {
            glLineWidth(3.0f);
            draw_axes();
            centre_cube(size);
        } else if (tool_mode == 2) {
            draw_scale_handles();
        } else if (tool_mode == 0 || tool_mode == 5) {
            draw_translate_handles();
        } else if (tool_mode == 1) {
            draw_rotate_rings();
        }
    }
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
    if (blend)
        glEnable(GL_BLEND);
    glPopMatrix();
    glPointSize(point_size);
    glLineWidth(line_width);
}

void object_manipulator::draw_2d_calibration_tools(const std::vector<math::vector<3, double>>& pixels,
                                                   const std::vector<bool>& active, int current_point,
                                                   bool object_highlight, const calibration_tools_style& style,
                                                   int64_t now_ms) const
{
    if (pixels.size() != active.size()) {
        if (take_report_slot(now_ms))
            assert_check(false, "pixels.size() == valid_pixels.size()", __FILE__, __LINE__,
                         "Calibration points size incoherence. skipping object_manipulator::draw_2d_calibration_tools");
        return;
    }
    GLfloat point_size = 1.0f;
    GLfloat line_width = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &point_size);
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
    const GLboolean line_smooth = glIsEnabled(GL_LINE_SMOOTH);
    const GLboolean point_smooth = glIsEnabled(GL_POINT_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glPointSize(7.0f);
    gl::engine::instance()->push_ortho(0, 1, 0, 1, -1, 1);

    glTranslated(0.5, 0.5, 0.0);
    if (style.mirror_mode == 4)
        glScaled(-1.0, 1.0, 1.0);
    else if (style.mirror_mode == 5)
        glScaled(1.0, -1.0, 1.0);
    if (style.rotation_mode >= 1 && style.rotation_mode <= 3)
        glRotated(90.0 * style.rotation_mode, 0.0, 0.0, 1.0);
    glTranslated(-0.5, -0.5, 0.0);
    const double zoom = style.zoom > 0.0 ? style.zoom : 1.0;
    glTranslated((1.0 - zoom) * 0.5, (1.0 - zoom) * 0.5, 0.0);
    glScaled(zoom, zoom, 1.0);

    glColor4d(1.0, 1.0, 1.0, style.alpha);
    glBegin(GL_LINE_LOOP);
    glVertex2d(0.0, 0.0);
    glVertex2d(1.0, 0.0);
    glVertex2d(1.0, 1.0);
    glVertex2d(0.0, 1.0);
    glEnd();

    const bool highlighted = style.highlight_selection || object_highlight;
    const bool has_selection = current_point >= 0 && static_cast<size_t>(current_point) < pixels.size();
    glClear(GL_DEPTH_BUFFER_BIT);
    if (style.crosses) {
        glLineWidth(static_cast<GLfloat>(style.line_width));
        const double s = style.cross_size * 0.01 / zoom;
        glBegin(GL_LINES);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (!active[i])
                continue;
            const bool selected = highlighted && static_cast<int>(i) == current_point;
            const std::array<double, 3>& c = selected ? style.selection_colour : style.point_colour;
            glColor4d(c[0], c[1], c[2], style.alpha);
            const double x = pixels[i][0];
            const double y = 1.0 - pixels[i][1];
            glVertex2d(x, y - s);
            glVertex2d(x, y + s);
            glVertex2d(x - 0.75 * s, y);
            glVertex2d(x + 0.75 * s, y);
        }
        glEnd();
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    if (style.guide_lines && highlighted && has_selection) {
        glLineWidth(1.0f);
        glEnable(GL_LINE_SMOOTH);
        const std::array<double, 3>& c = style.selection_colour;
        glColor4d(c[0], c[1], c[2], style.alpha);
        const double x = pixels[current_point][0];
        const double y = 1.0 - pixels[current_point][1];
        glBegin(GL_LINES);
        glVertex2d(0.0, y);
        glVertex2d(1.0, y);
        glVertex2d(x, 1.0);
        glVertex2d(x, 0.0);
        glEnd();
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    glPointSize(2.0f);
    glEnable(GL_POINT_SMOOTH);
    glBegin(GL_POINTS);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (!active[i])
            continue;
        if (highlighted && static_cast<int>(i) == current_point) {
            const double g = next_blink_is_green() ? 1.0 : 0.0;
            glColor4d(0.0, g, 0.0, style.alpha);
        } else {
            glColor4d(1.0, 1.0, 1.0, style.alpha);
        }
        glVertex2d(pixels[i][0], 1.0 - pixels[i][1]);
    }
    glEnd();

    gl::engine::instance()->pop_ortho();
    glPointSize(point_size);
    glLineWidth(line_width);
    if (texturing)
        glEnable(GL_TEXTURE_2D);
    if (!line_smooth)
        glDisable(GL_LINE_SMOOTH);
    if (!point_smooth)
        glDisable(GL_POINT_SMOOTH);
}

void object_manipulator::draw_2d_calibration_tools(const view_control& view, bool object_highlight,
                                                   const calibration_tools_style& style, int64_t now_ms) const
{
    const auto& calibration = view.get_calibration();
    draw_2d_calibration_tools(calibration.get_pixels(), calibration.get_is_active(), calibration.get_current_point(),
                              object_highlight, style, now_ms);
}

} // namespace vesk::sg
