#include "vesk/gl/splines/control_point.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/xml_utils.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace vesk::gl::splines {

namespace control_point_detail {

template <int N>
bool vectors_differ(const math::vector<N, double>& a, const math::vector<N, double>& b)
{
    for (int i = 0; i < N; ++i)
        if (!(a[i] == b[i]))
            return true;
    return false;
}

template <int N>
void write_child(std::ostream& out, const char* name, const math::vector<N, double>& value)
{
    out << '<' << name << ">\n";
    write_components<N>(out, value);
    out << "\n</" << name << ">\n\n";
}

template <class T>
void write_child(std::ostream& out, const char* name, const T& value)
{
    out << '<' << name << ">\n" << value << "\n</" << name << ">\n\n";
}

template <int N>
void read_components(std::istream& in, math::vector<N, double>& value)
{
    math::vector<N, double> read{};
    for (int i = 0; i < N; ++i)
        in >> read[i];
    if (in)
        value = read;
}

} // namespace control_point_detail

template <int dimension_t>
bool control_point<dimension_t>::operator!=(const control_point& other) const
{
    using control_point_detail::vectors_differ;
    return vectors_differ(position, other.position) || vectors_differ(ease_in, other.ease_in) ||
           vectors_differ(ease_out, other.ease_out) || vectors_differ(draw_ease_in, other.draw_ease_in) ||
           vectors_differ(draw_ease_out, other.draw_ease_out) || !(ease_angle == other.ease_angle) ||
           selected != other.selected || id != other.id || ease_in_enabled != other.ease_in_enabled ||
           ease_out_enabled != other.ease_out_enabled || enabled != other.enabled ||
           interpolation_type != other.interpolation_type;
}

template <int dimension_t>
void write_components(std::ostream& out, const math::vector<dimension_t, double>& value)
{
    for (int i = 0; i < dimension_t; ++i) {
        if (i > 0)
            out << ' ';
        out << (std::isfinite(value[i]) ? value[i] : 0.0);
    }
}

template <int dimension_t>
void write_control_point(std::ostream& out, const control_point<dimension_t>& point)
{
    using control_point_detail::write_child;
    out << "<control_point>\n";
    write_child<dimension_t>(out, "position", point.position);
    write_child<dimension_t>(out, "ease_in", point.ease_in);
    write_child<dimension_t>(out, "ease_out", point.ease_out);
    write_child<dimension_t>(out, "draw_ease_in", point.draw_ease_in);
    write_child<dimension_t>(out, "draw_ease_out", point.draw_ease_out);
    write_child(out, "ease_angle", point.ease_angle);
    write_child(out, "selected", point.selected ? 1 : 0);
    write_child(out, "interpolation_type", point.interpolation_type);
    write_child(out, "id", point.id);
    out << "</control_point>\n";
}

template <int dimension_t>
bool read_control_point(xml_reader& reader, control_point<dimension_t>& point)
{
    using control_point_detail::read_components;
    std::istream& in = reader.stream();
    const bool found = reader.read_element("control_point", [&](xml_reader& r) {
        r.handlers["position"] = [&] { read_components<dimension_t>(in, point.position); };
        r.handlers["ease_in"] = [&] { read_components<dimension_t>(in, point.ease_in); };
        r.handlers["ease_out"] = [&] { read_components<dimension_t>(in, point.ease_out); };
        r.handlers["draw_ease_in"] = [&] { read_components<dimension_t>(in, point.draw_ease_in); };
        r.handlers["draw_ease_out"] = [&] { read_components<dimension_t>(in, point.draw_ease_out); };
        r.handlers["ease_angle"] = [&] {
            double value = 0;
            if (in >> value)
                point.ease_angle = value;
        };
        r.handlers["selected"] = [&] {
            int value = 0;
            if (in >> value)
                point.selected = value > 0;
        };
        r.handlers["interpolation_type"] = [&] {
            int32_t value = 0;
            if (in >> value)
                point.interpolation_type = value;
        };
        r.handlers["id"] = [&] {
            int32_t value = 0;
            if (in >> value)
                point.id = value;
        };
    });
    if (found && in.fail()) {
        log_error << log_module("gl.splines") << "control_point : a value of the control point element could "
                  << "not be read; the rest of the text is ignored. Check or re-save the file." << log_end();
        return false;
    }
    return found;
}

template struct control_point<2>;
template struct control_point<3>;
template void write_control_point(std::ostream&, const control_point<2>&);
template void write_control_point(std::ostream&, const control_point<3>&);
template bool read_control_point(xml_reader&, control_point<2>&);
template bool read_control_point(xml_reader&, control_point<3>&);
template void write_components(std::ostream&, const math::vector<2, double>&);
template void write_components(std::ostream&, const math::vector<3, double>&);

} // namespace vesk::gl::splines
