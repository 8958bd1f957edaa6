// Point overlays of the selected primitive (point_overlay.h).

#include "vesk/sg/point_overlay.h"

#include "vesk/font/font_manager.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/state_keeper.h"
#include "vesk/sg/depth_sensor_mesher.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_drawing.h"
#include "vesk/sg/primitive.h"

#include <GL/glew.h>

namespace vesk::sg {

namespace {

gl::gl_vertex_c4f_v3f coloured_dot(float r, float g, float b, const vector3& p)
{
    return gl::gl_vertex_c4f_v3f{
        r, g, b, 1.0f, static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

void draw_dots(const std::vector<gl::gl_vertex_c4f_v3f>& dots)
{
    glBegin(GL_POINTS);
    for (const auto& d : dots) {
        glColor4f(d.r, d.g, d.b, d.a);
        glVertex3f(d.x, d.y, d.z);
    }
    glEnd();
}

// Orthographic projection for the labels, undone by the destructor.
struct label_space {
    label_space(double left, double right, double bottom, double top)
    {
        gl::engine::instance()->push_ortho(float(left), float(right), float(bottom), float(top), -1, 1);
    }
    ~label_space() { gl::engine::instance()->pop_ortho(); }
    label_space(const label_space&) = delete;
    label_space& operator=(const label_space&) = delete;
};

void draw_text_here(const std::string& text, double x, double y)
{
    // The label font leaves its rectangle texture enabled: the states come back as they were.
    gl::state_keeper keep_polygon_mode(gl::graphic_state::polygon_mode);
    gl::state_keeper keep_rectangle(gl::graphic_state::texture_rectangle);
    gl::state_keeper keep_texture(gl::graphic_state::texture_2d);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    font::font_manager::instance()->render_text(text, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                font::font_description("tahoma", 12), font::font_manager::left_bottom);
}

} // namespace

std::optional<label_projection> project_label(const overlay_matrices& m, const vector3& p)
{
    double eye[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = m.modelview[r] * p[0] + m.modelview[4 + r] * p[1] + m.modelview[8 + r] * p[2] + m.modelview[12 + r];
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = m.projection[r] * eye[0] + m.projection[4 + r] * eye[1] + m.projection[8 + r] * eye[2] +
                  m.projection[12 + r] * eye[3];
    if (clip[3] == 0.0)
        return std::nullopt;
    label_projection out;
    out.x = (clip[0] / clip[3] + 1.0) * m.viewport[2] * 0.5 + m.viewport[0];
    out.y = (clip[1] / clip[3] + 1.0) * m.viewport[3] * 0.5 + m.viewport[1];
    out.depth = (clip[2] / clip[3] + 1.0) * 0.5;
    return out;
}

std::string rigid_point_label(int index, int32_t id)
{
    if (id < 1)
        return "R" + std::to_string(index);
    return "C" + std::to_string(index) + "/ID" + std::to_string(id);
}

std::string rigid_point_tree_label(int index, int32_t id, bool own_entry, int own_count, bool discard_parent_points)
{
    if (own_entry)
        return id >= 1 ? "C:" + std::to_string(index) + "/ID:" + std::to_string(id) : "R:" + std::to_string(index);
    if (id > 0)
        return "C:" + std::to_string(index) + "/ID:" + std::to_string(id);
    if (index < own_count || !discard_parent_points)
        return "R:" + std::to_string(index);
    return {};
}

std::vector<gl::gl_vertex_c4f_v3f> rigid_point_tree_dots(primitive& p, bool discard_parent_points)
{
    const int selected = p.get_selected_point();
    std::vector<gl::gl_vertex_c4f_v3f> dots;
    const std::vector<ps_item> tree = p.get_world_points(true, discard_parent_points);
    int k = 0;
    if (discard_parent_points) {
        const std::vector<ps_item> own = p.get_world_points(false, false);
        for (size_t i = 0; i < own.size(); ++i)
            dots.push_back(static_cast<int>(i) == selected ? coloured_dot(1, 1, 0, own[i].position)
                                                           : coloured_dot(1, 0, 1, own[i].position));
    } else {
        k = static_cast<int>(p.get_own_points().size());
    }
    for (size_t i = 0; i < tree.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index == selected)
            dots.push_back(coloured_dot(1, 1, 0, tree[i].position));
        else if (index >= k || discard_parent_points)
            dots.push_back(coloured_dot(0, 0, 1, tree[i].position));
        else
            dots.push_back(coloured_dot(0, 1, 0, tree[i].position));
    }
    return dots;
}

void draw_overlay_label(const std::string& text, double x, double y, const overlay_matrices& m)
{
    label_space space(0.0, m.viewport[2], m.viewport[3], 0.0);
    draw_text_here(text, x, y);
}

void render_points(primitive& p)
{
    if (auto* mesher = dynamic_cast<depth_sensor_mesher*>(&p)) {
        render_mesher_points(*mesher);
        return;
    }
    if (const auto model = p.get_model())
        render_points(*model, nullptr);
}

void render_vertices(primitive& p)
{
    if (const auto model = p.get_model())
        render_plain_points(*model);
}

void render_rigid_points(primitive& p, const overlay_matrices& m)
{
    const std::vector<ps_item>& points = p.get_own_points();
    std::vector<gl::gl_vertex_c4f_v3f> dots;
    for (size_t i = 0; i < points.size(); ++i)
        dots.push_back(static_cast<int>(i) == p.get_selected_point() ? coloured_dot(1, 1, 0, points[i].position)
                                                                     : coloured_dot(0, 1, 0, points[i].position));
    draw_dots(dots);
    glColor4d(1.0, 1.0, 1.0, 1.0);
    label_space space(m.viewport[0], m.viewport[2], m.viewport[3], m.viewport[1]);
    for (size_t i = 0; i < points.size(); ++i) {
        const std::optional<label_projection> at = project_label(m, points[i].position);
        if (!at || !at->visible())
            continue;
        draw_text_here(rigid_point_label(static_cast<int>(i), points[i].id), at->x + 5.0, m.viewport[3] - at->y + 5.0);
    }
}

void render_rigid_points_tree(primitive& p, const overlay_matrices& m, bool discard_parent_points)
{
    draw_dots(rigid_point_tree_dots(p, discard_parent_points));
    const std::vector<ps_item> tree = p.get_world_points(true, discard_parent_points);
    const std::vector<ps_item> own = discard_parent_points ? p.get_world_points(false, false) : std::vector<ps_item>();
    const int d = static_cast<int>(own.size());
    glColor4d(0.4, 0.4, 1.0, 1.0);
    label_space space(0.0, m.viewport[2], m.viewport[3], 0.0);
    auto label = [&](const ps_item& item, const std::string& text) {
        if (text.empty())
            return;
        const std::optional<label_projection> at = project_label(m, item.position);
        if (!at || !at->visible())
            return;
        draw_text_here(text, at->x - m.viewport[0] + 5.0, m.viewport[3] - (at->y - m.viewport[1]) + 20.0);
    };
    for (size_t i = 0; i < own.size(); ++i)
        label(own[i], rigid_point_tree_label(static_cast<int>(i), own[i].id, true, d, discard_parent_points));
    for (size_t i = 0; i < tree.size(); ++i)
        label(tree[i], rigid_point_tree_label(static_cast<int>(i), tree[i].id, false, d, discard_parent_points));
}

} // namespace vesk::sg
