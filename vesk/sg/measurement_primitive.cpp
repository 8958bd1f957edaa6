#include "vesk/sg/measurement_primitive.h"

#include "vesk/math/matrix_functions.h"
#include "vesk/sg/primitive_xml_support.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace vesk::sg {

using namespace xml_support;

int32_t measurement_primitive::unit_system = 0;

namespace {

const char* const measurement_prefixes[3] = {"start_position", "final_position", "angle_position"};
const measurement_point default_point{};

vector3 midpoint(const vector3& a, const vector3& b)
{
    return (a + b) * 0.5;
}

} // namespace

std::string get_distance_text(const vector3& a, const vector3& b)
{
    const double d = (b - a).length();
    std::ostringstream text;
    switch (measurement_primitive::unit_system) {
    case 0: text << d << " m"; break;
    case 1: text << d * 3.2808 << " ft"; break;
    default: text << d; break;
    }
    return text.str();
}

const measurement_point& measurement_primitive::point(size_t i) const
{
    return i < points.size() ? points[i] : default_point;
}

double measurement_primitive::get_angle(bool in_degrees) const
{
    const vector3& corner = point(angle_point).position;
    const vector3 u = vector3_normalized(point(start_point).position - corner);
    const vector3 v = vector3_normalized(point(final_point).position - corner);
    const double angle = std::acos(std::clamp(u.dot(v), -1.0, 1.0));
    return in_degrees ? angle * 57.29577951308232 : angle;
}

std::vector<measurement_label> measurement_primitive::get_labels() const
{
    const vector3& start = point(start_point).position;
    const vector3& final = point(final_point).position;
    if (!line_broken)
        return {{midpoint(final, start), get_distance_text(final, start)}};
    const vector3& corner = point(angle_point).position;
    std::ostringstream angle;
    angle << std::fixed << std::setprecision(2) << get_angle(true) << '\xB0';
    return {{corner, angle.str()},
            {midpoint(start, corner), get_distance_text(start, corner)},
            {midpoint(final, corner), get_distance_text(final, corner)}};
}

void measurement_primitive::set_angle_point_link(int32_t linked_id, uint32_t vertex_index)
{
    if (points.size() < 3)
        points.resize(3);
    points[angle_point].linked_id = linked_id;
    points[angle_point].vertex_index = vertex_index;
}

std::vector<vector3> measurement_primitive::get_transformed_model_vertices(bool apply_freeze) const
{
    std::vector<vector3> out{point(start_point).position, point(final_point).position};
    if (line_broken)
        out.push_back(point(angle_point).position);
    if (apply_freeze) {
        const matrix3x4 freeze = get_freeze_matrix();
        for (vector3& p : out)
            p = math::transform_point(freeze, p);
    }
    return out;
}

std::vector<vector3> measurement_primitive::get_world_model_vertices() const
{
    std::vector<vector3> out = get_transformed_model_vertices(false);
    for (vector3& p : out)
        p = get_world_position(p, false);
    return out;
}

// --- XML ---------------------------------------------------------------------------------------------------------

std::istream& measurement_primitive::load(std::istream& in)
{
    if (open_element(in, "<measurement_primitive>").empty())
        return in;
    if (points.size() < 3)
        points.resize(3);
    const std::string last = read_children(in, "</measurement_primitive>", [&](const std::string& t) {
        if (t == "<base>") {
            primitive::load(in);
            SG_EXPECT_CLOSE(in, "</base>");
            return true;
        }
        if (t == "<unit_system>") {
            // Sets the unit of every measurement in the program (see the header).
            SG_READ_VALUE(in, t, unit_system);
            return true;
        }
        if (t == "<line_broken>") {
            SG_READ_VALUE(in, t, line_broken);
            return true;
        }
        if (t == "<render>") {
            SG_READ_VALUE(in, t, render_enabled);
            return true;
        }
        for (size_t i = 0; i < 3; ++i) {
            const std::string prefix = measurement_prefixes[i];
            if (t == "<" + prefix + ">") {
                SG_READ_VECTOR(in, t, points[i].position);
                return true;
            }
            if (t == "<" + prefix + "_info>") {
                int32_t linked = points[i].linked_id;
                uint32_t vertex = points[i].vertex_index;
                const std::string close = "</" + prefix + "_info>";
                const std::string info_last = read_children(in, close, [&](const std::string& u) {
                    if (u == "<" + prefix + "_linked_id>")
                        SG_READ_VALUE(in, u, linked);
                    else if (u == "<" + prefix + "_vertex_index>")
                        SG_READ_VALUE(in, u, vertex);
                    else
                        return false;
                    return true;
                });
                SG_CHECK_CLOSE(info_last, close);
                if (i == angle_point) {
                    set_angle_point_link(linked, vertex);
                } else {
                    points[i].linked_id = linked;
                    points[i].vertex_index = vertex;
                }
                return true;
            }
        }
        return false;
    });
    SG_CHECK_CLOSE(last, "</measurement_primitive>");
    return in;
}

std::ostream& measurement_primitive::save(std::ostream& out, bool with_children) const
{
    out << "<measurement_primitive>\n<base>\n";
    primitive::save(out, with_children);
    out << "</base>\n";
    write_line(out, "unit_system", unit_system);
    for (size_t i = 0; i < 3; ++i) {
        const measurement_point& p = point(i);
        const std::string prefix = measurement_prefixes[i];
        write_line(out, prefix.c_str(), p.position);
        out << '<' << prefix << "_info>\n";
        write_line(out, (prefix + "_linked_id").c_str(), p.linked_id);
        write_line(out, (prefix + "_vertex_index").c_str(), p.vertex_index);
        out << "\n</" << prefix << "_info>\n";
    }
    write_line(out, "line_broken", line_broken);
    write_line(out, "render", render_enabled);
    out << "\n</measurement_primitive>\n";
    return out;
}

} // namespace vesk::sg
