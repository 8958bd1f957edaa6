#include "vesk/gl/splines/bezier_shape.h"

#include <GL/glew.h>

#include "vesk/core/log_stream.h"
#include "vesk/core/xml_utils.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/splines/shape_drawing.h"
#include "vesk/gl/state_keeper.h"

#include <cmath>
#include <istream>
#include <numbers>
#include <ostream>

namespace vesk::gl::splines {

void bezier_shape::on_point_added(point_type& point, const vector2d&)
{
    point.ease_in_enabled = true;
    point.ease_out_enabled = true;
    point.ease_angle = std::numbers::pi;
}

void bezier_shape::close(bool update_handles)
{
    closed = points.size() > 2;
    if (update_handles)
        update_all_handles();
}

void bezier_shape::update_all_handles()
{
    for (size_t i = 0; i < points.size(); ++i)
        update_handles(i);
}

void bezier_shape::update_handles(size_t index)
{
    const size_t n = points.size();
    if (index >= n || !is_closed())
        return;
    point_type& p = points[index];
    const point_type& previous = points[(index + n - 1) % n];
    const point_type& next = points[(index + 1) % n];
    const vector2d u_next = normalized(next.position - p.position);
    const vector2d u_previous = normalized(previous.position - p.position);
    const double theta = signed_angle(u_previous, u_next);
    const double t = (std::numbers::pi - std::fabs(theta)) / 2.0;
    p.ease_in = 0.05 * rotate_vector(u_previous, -t);
    p.ease_out = 0.05 * rotate_vector(u_next, t);
}

std::vector<shape::point_type> bezier_shape::to_absolute() const
{
    std::vector<point_type> out = points;
    for (point_type& p : out) {
        p.ease_in += p.position;
        p.ease_out += p.position;
    }
    return out;
}

std::vector<shape::point_type> bezier_shape::offset_points(double distance) const
{
    std::vector<point_type> out;
    out.reserve(points.size());
    for (const point_type& p : points) {
        double l = 0.0;
        if (p.ease_in.length() * p.ease_out.length() >= geometry_epsilon) {
            l = signed_angle(p.ease_out, p.ease_in);
            if (l < 0)
                l += 2.0 * std::numbers::pi;
        }
        vector2d direction = rotate_vector(p.ease_out, l / 2.0);
        if (direction.length() >= geometry_epsilon)
            normalize_vector(direction);
        point_type moved;
        moved.position = p.position + direction * distance;
        moved.ease_in = moved.position + p.ease_in;
        moved.ease_out = moved.position + p.ease_out;
        moved.draw_ease_in = moved.ease_in;
        moved.draw_ease_out = moved.ease_out;
        out.push_back(moved);
    }
    return out;
}

void bezier_shape::draw(const shape_drawing_options& options) const
{
    engine::instance()->set_color(1.0f, 1.0f, 1.0f, 1.0f);
    if (!is_closed())
        return;
    const std::vector<point_type> absolute = to_absolute();
    fill_shape(absolute, options);
    draw_soft_band(absolute, offset_points(options.band_width()), options);
}

void bezier_shape::draw_overlay(const shape_drawing_options& options) const
{
    state_keeper keep_line_width(graphic_state::line_width);
    state_keeper keep_point_size(graphic_state::point_size);
    state_keeper keep_line_smooth(graphic_state::line_smooth);
    state_keeper keep_point_smooth(graphic_state::point_smooth);
    state_keeper keep_blend(graphic_state::blend);
    state_keeper keep_blend_src(graphic_state::blend_src);
    state_keeper keep_blend_dst(graphic_state::blend_dst);
    engine* e = engine::instance();
    e->set_line_width(options.line_width);
    e->set_point_size(options.point_size);
    e->set_line_smooth(true);
    e->set_point_smooth(true);
    glBlendFunc(GL_ONE, GL_ZERO);

    const std::vector<point_type> absolute = to_absolute();
    draw_shape_outline(absolute, options.decoration_color, is_closed());
    draw_control_points(absolute, options.decoration_color, options.selected_color, centroid);
    if (options.flags && !absolute.empty()) {
        const shape_colour cyan{0, 1, 1, 1};
        draw_control_points(offset_points(options.band_width()), cyan, cyan, centroid);
        std::vector<gl_vertex_c4f_v3f> markers;
        for (size_t i = 0; i < absolute.size(); ++i) {
            const vector2d m = segment_bulge(absolute, i);
            gl_vertex_c4f_v3f v;
            v.r = static_cast<float>(options.selected_color[0]);
            v.g = static_cast<float>(options.selected_color[1]);
            v.b = static_cast<float>(options.selected_color[2]);
            v.a = static_cast<float>(options.selected_color[3]);
            v.x = static_cast<float>(m.x());
            v.y = static_cast<float>(m.y());
            markers.push_back(v);
        }
        GFX::draw_vertex_array(markers, GL_POINTS);
    }
}

bool bezier_shape::read_xml(std::istream& in)
{
    xml_reader reader(in);
    reader.read_element("bezier_shape", [&](xml_reader& r) {
        r.handlers["closed"] = [&] {
            int value = 0;
            if (in >> value)
                closed = value > 0;
        };
    });
    if (in.fail()) {
        log_error << log_module("gl.splines") << "bezier_shape::read_xml : the \"closed\" value could not be "
                  << "read; check or re-save the file." << log_end();
        return false;
    }
    return true;
}

void bezier_shape::write_xml(std::ostream& out) const
{
    out << "<bezier_shape>\n<closed>\n" << (closed ? 1 : 0) << "\n</closed>\n</bezier_shape>\n";
}

} // namespace vesk::gl::splines
