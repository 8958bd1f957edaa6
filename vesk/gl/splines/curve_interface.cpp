#include "vesk/gl/splines/curve_interface.h"

#include <GL/glew.h>

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/xml_utils.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"
#include "vesk/gl/splines/spline_functions.h"
#include "vesk/gl/splines/spline_text.h"
#include "vesk/gl/state_keeper.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

namespace vesk::gl::splines {

namespace curve_interface_detail {

template <int N>
double distance(const math::vector<N, double>& a, const math::vector<N, double>& b)
{
    return (a - b).length();
}

template <int N>
gl_vertex_v3f to_vertex(const math::vector<N, double>& p)
{
    gl_vertex_v3f v;
    v.x = static_cast<float>(p[0]);
    v.y = static_cast<float>(p[1]);
    if constexpr (N == 3)
        v.z = static_cast<float>(p[2]);
    return v;
}

template <int N>
gl_vertex_c4f_v3f to_coloured_vertex(const math::vector<N, double>& p, float r, float g, float b, float a)
{
    const gl_vertex_v3f v = to_vertex<N>(p);
    gl_vertex_c4f_v3f out;
    out.r = r;
    out.g = g;
    out.b = b;
    out.a = a;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

void log_read_error(const std::string& what)
{
    log_error << log_module("gl.splines") << "curve_interface::read : " << what
              << "; the curve keeps what was read before. Check or re-save the file." << log_end();
}

} // namespace curve_interface_detail

template <int dimension_t>
void curve_interface<dimension_t>::add_point(const vector_type& position)
{
    add_point_with_id(position, next_free_id());
}

template <int dimension_t>
void curve_interface<dimension_t>::add_point_with_id(const vector_type& position, int32_t id)
{
    point_type point;
    point.position = position;
    vector_type in{};
    vector_type out{};
    in[0] = 0.05;
    in[1] = -0.05;
    out[0] = -0.05;
    out[1] = 0.05;
    point.ease_in = in;
    point.draw_ease_in = in;
    point.ease_out = out;
    point.draw_ease_out = out;
    point.id = id;
    control_points.push_back(point);
    selected_point = static_cast<int32_t>(control_points.size()) - 1;
}

template <int dimension_t>
void curve_interface<dimension_t>::add_point(const point_type& point)
{
    point_type copy = point;
    copy.id = next_free_id();
    control_points.push_back(copy);
    selected_point = static_cast<int32_t>(control_points.size()) - 1;
}

template <int dimension_t>
int32_t curve_interface<dimension_t>::next_free_id() const
{
    return next_free_point_id(control_points);
}

template <int dimension_t>
int32_t curve_interface<dimension_t>::pick(const vector_type& position, int32_t& index, int32_t& part) const
{
    using curve_interface_detail::distance;
    double best = 1000.0;
    index = -1;
    part = part_none;
    for (size_t i = 0; i < control_points.size(); ++i) {
        const point_type& p = control_points[i];
        const double d[3] = {distance(position, p.position), distance(position, p.ease_in),
                             distance(position, p.ease_out)};
        for (int k = 0; k < 3; ++k) {
            if (d[k] < best) {
                best = d[k];
                index = static_cast<int32_t>(i);
                part = k;
            }
        }
    }
    if (index >= 0 && best > 0.01) {
        index = -1;
        part = part_none;
    }
    return index;
}

template <int dimension_t>
void curve_interface<dimension_t>::find_nearest(const point_type& q)
{
    using curve_interface_detail::distance;
    double best = 1000.0;
    int32_t index = -1;
    int32_t part = selected_part;
    for (size_t i = 0; i < control_points.size(); ++i) {
        const point_type& p = control_points[i];
        const double d[3] = {distance(q.position, p.position), distance(q.position, p.ease_in),
                             distance(q.position, p.ease_out)};
        for (int k = 0; k < 3; ++k) {
            if (d[k] < best) {
                best = d[k];
                index = static_cast<int32_t>(i);
                part = k;
            }
        }
    }
    if (control_points.empty() || best > 0.01) {
        selected_point = -1;
        return;
    }
    selected_point = index;
    selected_part = part;
}

template <int dimension_t>
void curve_interface<dimension_t>::draw(double red, double green, double blue, double line_width, bool draw_points,
                                        bool draw_handles, double alpha, double samples_per_unit) const
{
    using curve_interface_detail::to_coloured_vertex;
    using curve_interface_detail::to_vertex;
    if (control_points.size() < 2)
        return;
    VESK_ASSERT(dimension_t == 2 || dimension_t == 3);

    engine* e = engine::instance();
    e->clear_depth_buffer();
    state_keeper keep_line_width(graphic_state::line_width);
    state_keeper keep_point_size(graphic_state::point_size);
    state_keeper keep_colour(graphic_state::current_color);
    state_keeper keep_multisample(graphic_state::multisample);
    state_keeper keep_line_smooth(graphic_state::line_smooth);
    state_keeper keep_point_smooth(graphic_state::point_smooth);
    e->set_multisample(false);
    e->set_line_smooth(true);
    e->set_point_smooth(true);
    e->set_hint(graphic_hint_target::line_smooth, graphic_hint_mode::nicest);

    const float a = static_cast<float>(alpha);
    e->set_line_width(static_cast<float>(line_width));

    std::vector<gl_vertex_v3f> strip;
    bool have_previous = false;
    gl_vertex_v3f previous{};
    const size_t count = control_points.size();
    for (size_t i = 0; i + 1 < count; ++i) {
        const point_type& start = control_points[i];
        const point_type& end = control_points[i + 1];
        const vector_type& p0 = start.position;
        const vector_type& p1 = start.ease_out;
        const vector_type& p2 = end.ease_in;
        const vector_type& p3 = end.position;
        const double length = (p3 - p0).length();
        const bool both_enabled = start.enabled && end.enabled;
        if (both_enabled)
            e->set_color(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), a);
        else
            e->set_color(0.0f, 1.0f, 1.0f, a);

        double wanted = length * samples_per_unit;
        // A non-finite or huge product must not size the vertex list.
        if (!std::isfinite(wanted) || wanted > 1.0e6)
            wanted = 1.0e6;
        const int samples = std::max(4, static_cast<int>(wanted));

        strip.clear();
        if (have_previous)
            strip.push_back(previous);
        for (int j = 0; j < samples; ++j) {
            const double t = static_cast<double>(j) / samples;
            const double u = 1.0 - t;
            vector_type b = u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
            if (start.interpolation_type == interpolation_hold)
                b[1] = p0[1];
            strip.push_back(to_vertex<dimension_t>(b));
        }
        if (i + 2 == count)
            strip.push_back(to_vertex<dimension_t>(p3));
        GFX::draw_vertex_array(strip, GL_LINE_STRIP);
        previous = strip.back();
        have_previous = true;
    }

    if (draw_handles) {
        e->clear_depth_buffer();
        e->set_color(0.5f, 0.3f, 0.0f, a);
        e->set_line_width(1.0f);
        std::vector<gl_vertex_v3f> lines;
        for (size_t i = 0; i < count; ++i) {
            const point_type& p = control_points[i];
            if (!p.selected || !p.enabled)
                continue;
            if (i > 0 && control_points[i - 1].enabled && p.ease_in_enabled) {
                lines.push_back(to_vertex<dimension_t>(p.position));
                lines.push_back(to_vertex<dimension_t>(p.draw_ease_in));
            }
            if (i + 1 < count && control_points[i + 1].enabled && p.ease_out_enabled) {
                lines.push_back(to_vertex<dimension_t>(p.draw_ease_out));
                lines.push_back(to_vertex<dimension_t>(p.position));
            }
        }
        GFX::draw_vertex_array(lines, GL_LINES);
    }

    if (draw_points) {
        e->set_point_size(7.0f);
        std::vector<gl_vertex_c4f_v3f> points;
        for (size_t i = 0; i < count; ++i) {
            const point_type& p = control_points[i];
            if (p.selected)
                points.push_back(to_coloured_vertex<dimension_t>(p.position, 1.0f, 0.0f, 0.0f, a));
            else
                points.push_back(to_coloured_vertex<dimension_t>(p.position, 0.1f, 0.2f, 0.8f, a));
            if (!p.selected)
                continue;
            if (i > 0 && control_points[i - 1].enabled && p.ease_in_enabled)
                points.push_back(to_coloured_vertex<dimension_t>(p.draw_ease_in, 1.0f, 0.7f, 0.0f, a));
            if (i + 1 < count && control_points[i + 1].enabled && p.ease_out_enabled)
                points.push_back(to_coloured_vertex<dimension_t>(p.draw_ease_out, 1.0f, 0.7f, 0.0f, a));
        }
        GFX::draw_vertex_array(points, GL_POINTS);
    }
}

template <int dimension_t>
void curve_interface<dimension_t>::write(std::ostream& out) const
{
    out << "<curve_interface>\n";
    out << "<control_points_size> " << control_points.size() << "</control_points_size>\n";
    for (const point_type& point : control_points) {
        out << "<control_point_iter> ";
        write_control_point(out, point);
        out << " </control_point_iter>\n";
    }
    out << "</curve_interface>\n";
}

template <int dimension_t>
bool curve_interface<dimension_t>::read(std::istream& in)
{
    using curve_interface_detail::log_read_error;
    const std::streampos start = in.tellg();
    std::string token;
    if (!spline_text::read_token(in, token) || token != "<curve_interface>") {
        // Not a curve: leave the stream where it was.
        in.clear();
        if (start != std::streampos(-1))
            in.seekg(start);
        return true;
    }

    size_t index = 0;
    bool ok = true;
    while (in.good() && token != "</curve_interface>") {
        if (!spline_text::read_token(in, token))
            break;
        if (token == "<control_points_size>") {
            int list_size = 0;
            if (!(in >> list_size)) {
                log_read_error("the point count is not a number");
                ok = false;
                break;
            }
            if (list_size < 0 || list_size > max_points) {
                log_read_error("the point count " + std::to_string(list_size) + " is outside 0 .. " +
                               std::to_string(max_points));
                in.setstate(std::ios_base::failbit);
                ok = false;
                break;
            }
            spline_text::read_token(in, token);
            const size_t wanted = static_cast<size_t>(list_size);
            if (control_points.size() < wanted) {
                // Each new point gets the lowest id still free, as add_point gives it, without searching
                // the whole list once per point.
                std::vector<int32_t> used;
                for (const point_type& p : control_points)
                    used.push_back(p.id);
                std::sort(used.begin(), used.end());
                int32_t candidate = 0;
                size_t next_used = 0;
                while (control_points.size() < wanted) {
                    while (next_used < used.size() && used[next_used] <= candidate) {
                        if (used[next_used] == candidate)
                            ++candidate;
                        ++next_used;
                    }
                    add_point_with_id(vector_type{}, candidate++);
                }
            } else if (control_points.size() > wanted) {
                control_points.erase(control_points.begin(),
                                     control_points.begin() +
                                         static_cast<std::ptrdiff_t>(control_points.size() - wanted));
            }
            VESK_ASSERT(list_size == (int)control_points.size());
            VESK_ASSERT(token == xml_utils::get_close_tag("control_points_size"));
        } else if (token == "<control_point_iter>") {
            xml_reader reader(in);
            point_type scratch;
            point_type& target = index < control_points.size() ? control_points[index] : scratch;
            const bool found = read_control_point(reader, target);
            if (!found && in.fail()) {
                ok = false;
                break;
            }
            ++index;
            spline_text::read_token(in, token);
            VESK_ASSERT(token == xml_utils::get_close_tag("control_point_iter"));
        }
    }
    if (token != "</curve_interface>") {
        if (ok)
            log_read_error("the text ends before \"</curve_interface>\"");
        ok = false;
    }
    VESK_ASSERT(token == "</curve_interface>");
    return ok;
}

math::vector<2, double> evaluate(const std::vector<control_point<2>>& points, double x)
{
    const math::vector<2, double> none{-1.0, -1.0};
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const control_point<2>& a = points[i];
        const control_point<2>& b = points[i + 1];
        if (!(a.position.x() <= x && x < b.position.x()))
            continue;
        const double t = solve_bezier_parameter(a, b, 0.0, 1.0, x, 0.001, 0);
        if (t < 0)
            return none;
        return {bezier_component(a.position.x(), a.ease_out.x(), b.ease_in.x(), b.position.x(), t),
                bezier_component(a.position.y(), a.ease_out.y(), b.ease_in.y(), b.position.y(), t)};
    }
    return none;
}

template <int dimension_t>
std::ostream& operator<<(std::ostream& out, const curve_interface<dimension_t>& curve)
{
    curve.write(out);
    return out;
}

template <int dimension_t>
std::istream& operator>>(std::istream& in, curve_interface<dimension_t>& curve)
{
    curve.read(in);
    return in;
}

template class curve_interface<2>;
template class curve_interface<3>;
template std::ostream& operator<<(std::ostream&, const curve_interface<2>&);
template std::ostream& operator<<(std::ostream&, const curve_interface<3>&);
template std::istream& operator>>(std::istream&, curve_interface<2>&);
template std::istream& operator>>(std::istream&, curve_interface<3>&);

} // namespace vesk::gl::splines
