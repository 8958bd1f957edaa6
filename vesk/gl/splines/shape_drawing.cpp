#include "vesk/gl/splines/shape_drawing.h"

#include <GL/glew.h>

#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"
#include "vesk/gl/state_keeper.h"

namespace vesk::gl::splines {

namespace shape_drawing_detail {

using vec2 = math::vector<2, double>;

gl_vertex_c4f_v3f vertex(const vec2& p, const shape_colour& c)
{
    gl_vertex_c4f_v3f v;
    v.r = static_cast<float>(c[0]);
    v.g = static_cast<float>(c[1]);
    v.b = static_cast<float>(c[2]);
    v.a = static_cast<float>(c[3]);
    v.x = static_cast<float>(p.x());
    v.y = static_cast<float>(p.y());
    v.z = 0.0f;
    return v;
}

vec2 lerp(const vec2& a, const vec2& b, double t)
{
    return a + (b - a) * t;
}

} // namespace shape_drawing_detail

math::vector<2, double> segment_point(const std::vector<control_point<2>>& points, size_t i, double t)
{
    const size_t j = (i + 1) % points.size();
    const auto& p0 = points[i].position;
    const auto& p1 = points[i].ease_out;
    const auto& p2 = points[j].ease_in;
    const auto& p3 = points[j].position;
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

math::vector<2, double> segment_bulge(const std::vector<control_point<2>>& points, size_t i)
{
    const size_t j = (i + 1) % points.size();
    const auto chord_middle = (points[i].position + points[j].position) * 0.5;
    const auto half = 0.125 * points[i].position + 0.375 * points[i].ease_out + 0.375 * points[j].ease_in +
                      0.125 * points[j].position;
    return (chord_middle + half) * 0.5;
}

void draw_shape_outline(const std::vector<control_point<2>>& points, const shape_colour& colour, bool closed)
{
    using shape_drawing_detail::vertex;
    const size_t n = points.size();
    if (n < 2)
        return;
    std::vector<gl_vertex_c4f_v3f> line;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        if (!closed && j < i)
            break;
        for (int k = 0; k <= 25; ++k)
            line.push_back(vertex(segment_point(points, i, k * 0.04), colour));
    }
    GFX::draw_vertex_array(line, closed ? GL_LINE_LOOP : GL_LINE_STRIP);
}

void draw_centroid_cross(const math::vector<2, double>& centre, const shape_colour& colour)
{
    using shape_drawing_detail::vertex;
    const std::vector<gl_vertex_c4f_v3f> lines = {
        vertex({centre.x() - 0.03, centre.y()}, colour), vertex({centre.x() + 0.03, centre.y()}, colour),
        vertex({centre.x(), centre.y() - 0.03}, colour), vertex({centre.x(), centre.y() + 0.03}, colour)};
    GFX::draw_vertex_array(lines, GL_LINES);
}

void draw_control_points(const std::vector<control_point<2>>& points, const shape_colour& colour,
                         const shape_colour& selected_colour, const math::vector<2, double>& centre)
{
    using shape_drawing_detail::vertex;
    std::vector<gl_vertex_c4f_v3f> marks;
    for (const control_point<2>& p : points) {
        const shape_colour& c = p.selected ? selected_colour : colour;
        marks.push_back(vertex(p.position, c));
        marks.push_back(vertex(p.ease_in, c));
        marks.push_back(vertex(p.ease_out, c));
        const std::vector<gl_vertex_c4f_v3f> handles = {vertex(p.ease_in, c), vertex(p.position, c),
                                                        vertex(p.ease_out, c)};
        GFX::draw_vertex_array(handles, GL_LINE_STRIP);
    }
    draw_centroid_cross(centre, colour);
    GFX::draw_vertex_array(marks, GL_POINTS);
}

void fill_shape(const std::vector<control_point<2>>& points, const shape_drawing_options& options)
{
    using shape_drawing_detail::vertex;
    const size_t n = points.size();
    if (n == 0)
        return;
    state_keeper keep_point_size(graphic_state::point_size);
    engine::instance()->set_point_size(options.point_size);
    const shape_colour& c = options.inside_color;
    std::vector<gl_vertex_c4f_v3f> polygon;
    std::vector<gl_vertex_c4f_v3f> fan;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        fan.clear();
        fan.push_back(vertex(segment_bulge(points, i), c));
        fan.push_back(vertex(points[i].position, c));
        fan.push_back(vertex(points[j].position, c));
        for (int k = 0; k <= 50; ++k)
            fan.push_back(vertex(segment_point(points, i, k * 0.02), c));
        GFX::draw_vertex_array(fan, GL_TRIANGLE_FAN);
        polygon.push_back(vertex(points[i].position, c));
    }
    GFX::draw_vertex_array(polygon, GL_TRIANGLE_FAN);
}

void draw_soft_band(const std::vector<control_point<2>>& points, const std::vector<control_point<2>>& outer,
                    const shape_drawing_options& options)
{
    using shape_drawing_detail::vertex;
    if (points.size() != outer.size() || points.empty())
        return;
    std::vector<gl_vertex_c4f_v3f> strip;
    for (size_t i = 0; i < points.size(); ++i) {
        for (int k = 0; k <= 50; ++k) {
            strip.push_back(vertex(segment_point(points, i, k * 0.02), options.inside_color));
            strip.push_back(vertex(segment_point(outer, i, k * 0.02), options.outside_color));
        }
    }
    GFX::draw_vertex_array(strip, GL_TRIANGLE_STRIP);
}

void draw_edge_band(const math::vector<2, double>& start, const math::vector<2, double>& end,
                    const math::vector<2, double>& outer_start, const math::vector<2, double>& outer_end,
                    const shape_colour& inner_colour, const shape_colour& outer_colour)
{
    using shape_drawing_detail::lerp;
    using shape_drawing_detail::vertex;
    std::vector<gl_vertex_c4f_v3f> strip;
    strip.push_back(vertex(outer_start, outer_colour));
    for (int k = 0; k < 4; ++k) {
        strip.push_back(vertex(lerp(start, end, k * 0.3333333), inner_colour));
        strip.push_back(vertex(lerp(outer_start, outer_end, (k + 1) * 0.25), outer_colour));
    }
    GFX::draw_vertex_array(strip, GL_TRIANGLE_STRIP);
}

} // namespace vesk::gl::splines
