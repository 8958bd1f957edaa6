// The smaller drawing steps of the scene passes (drawing_passes.h).

#include "vesk/sg/drawing_passes.h"

#include "vesk/gl/state_keeper.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/view_control.h"

#include <GL/glew.h>

#include <cmath>

namespace vesk::sg {

void draw_ground_grid(double opacity)
{
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_line_smooth(gl::graphic_state::line_smooth);
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    gl::state_keeper keep_color(gl::graphic_state::current_color);
    glEnable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    std::vector<float> lines;
    lines.reserve(82 * 6);
    for (int i = -20; i <= 20; ++i) {
        const float v = float(i);
        lines.insert(lines.end(), {v, 0, -20, v, 0, 20});
        lines.insert(lines.end(), {-20, 0, v, 20, 0, v});
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glColor4d(0.1, 0.1, 0.1, opacity);
    glLineWidth(1);
    glVertexPointer(3, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, GLsizei(lines.size() / 3));
    const float axes[] = {0, 0, -20, 0, 0, 20, -20, 0, 0, 20, 0, 0};
    glColor4d(0, 0, 0, opacity);
    glLineWidth(3);
    glVertexPointer(3, GL_FLOAT, 0, axes);
    glDrawArrays(GL_LINES, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_axis(double opacity)
{
    gl::state_keeper keep_blend(gl::graphic_state::blend);
    gl::state_keeper keep_line_smooth(gl::graphic_state::line_smooth);
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    glEnable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(3);
    double model_view[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model_view);
    // The third row of the model-view: the view's z axis in world space.
    const float o[3] = {float(model_view[2] * 0.01), float(model_view[6] * 0.01), float(model_view[10] * 0.01)};
    const float a = float(opacity);
    const float vertices[] = {1, 0, 0, a, o[0], o[1], o[2], 1, 0, 0, a, o[0] + 1, o[1],     o[2],
                              0, 1, 0, a, o[0], o[1], o[2], 0, 1, 0, a, o[0],     o[1] + 1, o[2],
                              0, 0, 1, a, o[0], o[1], o[2], 0, 0, 1, a, o[0],     o[1],     o[2] + 1};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 7 * sizeof(float), vertices);
    glVertexPointer(3, GL_FLOAT, 7 * sizeof(float), vertices + 4);
    glDrawArrays(GL_LINES, 0, 6);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_primitive_overlays(const std::vector<primitive*>& list, view_control& view,
                             const math::matrix<3, 4, double>& parent, const sg_render_settings& settings)
{
    gl::state_keeper keep_point_size(gl::graphic_state::point_size);
    gl::state_keeper keep_line_width(gl::graphic_state::line_width);
    glPointSize(5);
    glLineWidth(1);
    view.compute_projection(parent, settings.aspect_ratio, math::matrix<4, 4, double>::identity());
    for (primitive* p : list)
        if (p != nullptr && p->get_opacity() > 0.0 && p->is_type_of(default_object_type)) {
            render_parameters parameters;
            parameters.world_transform = true;
            p->render_overlay(parameters);
        }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void render_depth_prepass(const std::vector<primitive*>& list)
{
    gl::state_keeper keep_polygon_mode(gl::graphic_state::polygon_mode);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (primitive* p : list)
        if (p != nullptr && p->get_opacity() > 0.0 && p->type() == default_object_type) {
            render_parameters parameters;
            parameters.world_transform = true;
            p->render(parameters);
        }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

std::vector<strip_vertex> silhouette_strip_vertices(const model_3d& mesh, double width, double value)
{
    std::vector<strip_vertex> out;
    const auto& positions = mesh.get_positions();
    for (int32_t h = 0; h < mesh.get_halfedge_count(); h += 2) {
        // An edge is a border edge when the face on either side is missing; the strip follows the face that
        // is there.
        const bool left_missing = mesh.is_boundary_halfedge(h);
        const bool right_missing = mesh.is_boundary_halfedge(h + 1);
        if (!left_missing && !right_missing)
            continue;
        if (left_missing && right_missing)
            continue; // a loose edge has no facet to take a side from
        const int32_t inner = left_missing ? h + 1 : h;
        const int32_t face = mesh.get_halfedge_face(inner);
        const int32_t from = mesh.get_halfedge_vertex(inner);
        const int32_t to = mesh.get_halfedge_vertex(mesh.get_next_halfedge(inner));
        if (!mesh.is_valid_vertex(from) || !mesh.is_valid_vertex(to))
            continue;
        const auto& p = positions[size_t(from)];
        const auto& q = positions[size_t(to)];
        const vector3 n = mesh.get_face_normal(face);
        const vector3 d = vector3_normalized(q - p);
        const vector3 side = vector3_normalized(n.cross(d));
        const float c[4] = {0, 0, 0, float(value)};
        const auto vertex = [&](double x, double y, double z) {
            strip_vertex v{};
            std::copy(c, c + 4, v.color);
            v.position[0] = float(x);
            v.position[1] = float(y);
            v.position[2] = float(z);
            out.push_back(v);
        };
        const double w = width;
        vertex(p[0], p[1], p[2]);
        vertex(q[0], q[1], q[2]);
        vertex(p[0] + w * side[0], p[1] + w * side[1], p[2] + w * side[2]);
        vertex(q[0], q[1], q[2]);
        vertex(p[0] + w * side[0], p[1] + w * side[1], p[2] + w * side[2]);
        vertex(q[0] + w * side[0], q[1] + w * side[1], q[2] + w * side[2]);
    }
    return out;
}

void draw_mesh_silhouette_strips(const model_3d& mesh, double width, double value)
{
    const auto vertices = silhouette_strip_vertices(mesh, width, value);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, -4);
    if (!vertices.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, sizeof(strip_vertex), vertices.data()->color);
        glVertexPointer(3, GL_FLOAT, sizeof(strip_vertex), vertices.data()->position);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glDepthFunc(GL_LESS);
    glPolygonOffset(0, 0);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace vesk::sg
