#include "vesk/gl/splines/rectangle_shape.h"

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"
#include "vesk/gl/splines/shape_drawing.h"
#include "vesk/gl/state_keeper.h"

#include <algorithm>
#include <limits>

namespace vesk::gl::splines {

bool rectangle_shape::can_add_point(const vector2d&) const
{
    return points.size() < 4;
}

shape::point_type& rectangle_shape::add_point(const vector2d& position)
{
    const bool had_points = !points.empty();
    points.push_back(make_corner_point(position));
    if (had_points) {
        rebuild_from_bounds();
        close(true);
        centroid = compute_centroid();
    }
    return points.back();
}

void rectangle_shape::rebuild_from_bounds()
{
    if (points.empty())
        return;
    const double big = std::numeric_limits<double>::max();
    double min_x = big, min_y = big, max_x = -big, max_y = -big;
    for (const point_type& p : points) {
        min_x = std::min(min_x, p.position.x());
        min_y = std::min(min_y, p.position.y());
        max_x = std::max(max_x, p.position.x());
        max_y = std::max(max_y, p.position.y());
    }
    points = {make_corner_point({min_x, min_y}), make_corner_point({min_x, max_y}), make_corner_point({max_x, max_y}),
              make_corner_point({max_x, min_y})};
}

void rectangle_shape::constrain_after_move(const vector2d& delta)
{
    // Only a finished rectangle has a form to keep; the corner of one still being drawn moves freely
    // (there is no opposite corner to keep it against).
    if (points.size() != 4)
        return;
    std::vector<int32_t> selected = selected_indices();
    int64_t corner = -1;
    if (selection.id != -1)
        corner = selection.id;
    else if (selected.size() == 1)
        corner = selected.front();

    if (corner >= 0 && corner < 4) {
        const size_t c = static_cast<size_t>(corner);
        const point_type kept = points[c];
        const point_type opposite = points[(c + 2) % 4];
        points = {kept, opposite};
        rebuild_from_bounds();
        points[c].selected = true;
        return;
    }
    if (corner >= 4 || selected.empty() || selected.size() == 4)
        return;
    if (selected.size() == 2 && selected[1] - selected[0] != 2) {
        const bool horizontal_edge = (selected[0] == 0 && selected[1] == 1) || (selected[0] == 2 && selected[1] == 3);
        for (int32_t i : selected) {
            if (horizontal_edge)
                points[static_cast<size_t>(i)].position.y() -= delta.y();
            else
                points[static_cast<size_t>(i)].position.x() -= delta.x();
        }
        rebuild_from_bounds();
        for (int32_t i : selected)
            points[static_cast<size_t>(i)].selected = true;
        return;
    }
    for (int32_t i : selected)
        points[static_cast<size_t>(i)].position -= delta;
}

void rectangle_shape::draw(const shape_drawing_options& options) const
{
    if (!is_closed())
        return;
    const vector2d p[4] = {points[0].position, points[1].position, points[2].position, points[3].position};
    auto vertex = [](const vector2d& v, const shape_colour& c) {
        gl_vertex_c4f_v3f out;
        out.r = static_cast<float>(c[0]);
        out.g = static_cast<float>(c[1]);
        out.b = static_cast<float>(c[2]);
        out.a = static_cast<float>(c[3]);
        out.x = static_cast<float>(v.x());
        out.y = static_cast<float>(v.y());
        return out;
    };
    const std::vector<gl_vertex_c4f_v3f> fill = {vertex(p[0], options.inside_color), vertex(p[1], options.inside_color),
                                                 vertex(p[3], options.inside_color),
                                                 vertex(p[2], options.inside_color)};
    GFX::draw_vertex_array(fill, GL_TRIANGLE_STRIP);
    const double c = options.band_width();
    if (c <= geometry_epsilon)
        return;
    const vector2d q[4] = {p[0] + vector2d{-c, -c}, p[1] + vector2d{-c, c}, p[2] + vector2d{c, c},
                           p[3] + vector2d{c, -c}};
    for (int k = 0; k < 4; ++k) {
        const int next = (k + 1) % 4;
        draw_edge_band(p[k], p[next], q[k], q[next], options.inside_color, options.outside_color);
    }
}

void rectangle_shape::draw_overlay(const shape_drawing_options& options) const
{
    state_keeper keep_line_width(graphic_state::line_width);
    state_keeper keep_point_size(graphic_state::point_size);
    state_keeper keep_line_smooth(graphic_state::line_smooth);
    state_keeper keep_point_smooth(graphic_state::point_smooth);
    engine* e = engine::instance();
    e->set_line_width(options.line_width);
    e->set_point_size(options.point_size);
    e->set_line_smooth(true);
    e->set_point_smooth(true);

    auto vertex = [](const vector2d& v, const shape_colour& c) {
        gl_vertex_c4f_v3f out;
        out.r = static_cast<float>(c[0]);
        out.g = static_cast<float>(c[1]);
        out.b = static_cast<float>(c[2]);
        out.a = static_cast<float>(c[3]);
        out.x = static_cast<float>(v.x());
        out.y = static_cast<float>(v.y());
        return out;
    };
    std::vector<gl_vertex_c4f_v3f> marks;
    std::vector<gl_vertex_c4f_v3f> outline;
    const size_t count = std::min<size_t>(points.size(), 4);
    for (size_t i = 0; i < count; ++i) {
        const point_type& p = points[i];
        marks.push_back(vertex(p.position, p.selected ? options.selected_color : options.decoration_color));
        outline.push_back(vertex(p.position, options.decoration_color));
    }
    draw_centroid_cross(centroid, options.decoration_color);
    GFX::draw_vertex_array(outline, is_closed() ? GL_LINE_LOOP : GL_LINE_STRIP);
    GFX::draw_vertex_array(marks, GL_POINTS);
}

} // namespace vesk::gl::splines
