// The elements of the kinds whose behaviour arrives later through the factory hook: Corvax, automation,
// measurement and curve primitives.

#include "vesk/core/log_stream.h"
#include "vesk/sg/automation_primitive.h"
#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/curve_primitive.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/primitive_xml_support.h"

#include <ostream>

namespace vesk::sg {

using namespace xml_support;

namespace {

// Reads "<base>" (the base element) and hands every other token to `own`.
template <class Own>
void read_thin_kind(std::istream& in, primitive& p, const char* close, Own&& own)
{
    const std::string last = read_children(in, close, [&](const std::string& t) {
        if (t == "<base>") {
            p.primitive::load(in);
            SG_EXPECT_CLOSE(in, "</base>");
            return true;
        }
        return own(t);
    });
    SG_CHECK_CLOSE(last, close);
}

void write_thin_base(std::ostream& out, const primitive& p, const char* root, bool with_children)
{
    out << '<' << root << ">\n<base>\n";
    p.primitive::save(out, with_children);
    out << "</base>\n";
}

} // namespace

// --- Corvax -------------------------------------------------------------------------------------------------------

std::istream& corvax_primitive::load(std::istream& in)
{
    const std::string opening = open_element(in, "<corvax_primitive>", "<varnix_object>");
    if (opening.empty())
        return in;
    if (opening == "<varnix_object>") {
        // The older element's reader belongs to camera tracking; until it lands the element is passed over whole.
        read_children(in, "</varnix_object>", [](const std::string&) { return false; });
        log_warning << log_module("scene_graph")
                    << "An older Corvax element (<varnix_object>) was skipped: its settings keep their defaults. "
                       "Check the Corvax settings and save the project again."
                    << log_end();
        return in;
    }
    read_thin_kind(in, *this, "</corvax_primitive>", [&](const std::string& t) {
        if (t == "<grid_opacity>")
            SG_READ_VALUE(in, t, grid_opacity);
        else if (t == "<grid_resolution>")
            SG_READ_VALUE(in, t, grid_resolution);
        else if (t == "<hide_rigid_points>")
            SG_READ_VALUE(in, t, hide_rigid_points);
        else if (t == "<show_trackers_ids>")
            SG_READ_VALUE(in, t, show_trackers_ids);
        else if (t == "<use_dynamic_rigid_points>")
            SG_READ_VALUE(in, t, use_dynamic_rigid_points);
        else if (t == "<lfi>")
            SG_READ_VALUE(in, t, lfi);
        else
            return false;
        return true;
    });
    return in;
}

std::ostream& corvax_primitive::save(std::ostream& out, bool with_children) const
{
    write_thin_base(out, *this, "corvax_primitive", with_children);
    write_line(out, "grid_opacity", grid_opacity);
    write_line(out, "grid_resolution", grid_resolution);
    write_line(out, "hide_rigid_points", hide_rigid_points);
    write_line(out, "show_trackers_ids", show_trackers_ids);
    write_line(out, "use_dynamic_rigid_points", use_dynamic_rigid_points);
    write_line(out, "lfi", lfi);
    out << "\n</corvax_primitive>\n";
    return out;
}

// --- Automation -----------------------------------------------------------------------------------------------------

std::istream& automation_primitive::load(std::istream& in)
{
    if (open_element(in, "<automation_primitive>").empty())
        return in;
    read_thin_kind(in, *this, "</automation_primitive>", [](const std::string&) { return false; });
    return in;
}

std::ostream& automation_primitive::save(std::ostream& out, bool with_children) const
{
    write_thin_base(out, *this, "automation_primitive", with_children);
    out << "\n</automation_primitive>\n";
    return out;
}

// --- Measurement ------------------------------------------------------------------------------------------------------

int32_t measurement_primitive::unit_system = 0;

namespace {
const char* const measurement_prefixes[3] = {"start_position", "final_position", "angle_position"};
}

std::istream& measurement_primitive::load(std::istream& in)
{
    if (open_element(in, "<measurement_primitive>").empty())
        return in;
    if (points.size() < 3)
        points.resize(3);
    read_thin_kind(in, *this, "</measurement_primitive>", [&](const std::string& t) {
        if (t == "<unit_system>") {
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
                const std::string last = read_children(in, close, [&](const std::string& u) {
                    if (u == "<" + prefix + "_linked_id>")
                        SG_READ_VALUE(in, u, linked);
                    else if (u == "<" + prefix + "_vertex_index>")
                        SG_READ_VALUE(in, u, vertex);
                    else
                        return false;
                    return true;
                });
                SG_CHECK_CLOSE(last, close);
                points[i].linked_id = linked;
                points[i].vertex_index = vertex;
                return true;
            }
        }
        return false;
    });
    return in;
}

std::ostream& measurement_primitive::save(std::ostream& out, bool with_children) const
{
    write_thin_base(out, *this, "measurement_primitive", with_children);
    write_line(out, "unit_system", unit_system);
    // Always three points: a list that holds fewer is padded with default points.
    for (size_t i = 0; i < 3; ++i) {
        const measurement_point point = i < points.size() ? points[i] : measurement_point{};
        const std::string prefix = measurement_prefixes[i];
        write_line(out, prefix.c_str(), point.position);
        out << '<' << prefix << "_info>\n";
        write_line(out, (prefix + "_linked_id").c_str(), point.linked_id);
        write_line(out, (prefix + "_vertex_index").c_str(), point.vertex_index);
        out << "\n</" << prefix << "_info>\n";
    }
    write_line(out, "line_broken", line_broken);
    write_line(out, "render", render_enabled);
    out << "\n</measurement_primitive>\n";
    return out;
}

std::vector<vector3> measurement_primitive::get_transformed_model_vertices(bool) const
{
    std::vector<vector3> out;
    for (const measurement_point& point : points)
        out.push_back(point.position);
    return out;
}

std::vector<vector3> measurement_primitive::get_world_model_vertices() const
{
    std::vector<vector3> out;
    for (const measurement_point& point : points)
        out.push_back(get_world_position(point.position, false));
    return out;
}

// --- Curve ----------------------------------------------------------------------------------------------------------

std::istream& curve_primitive::load(std::istream& in)
{
    if (open_element(in, "<curve_primitive>").empty())
        return in;
    read_thin_kind(in, *this, "</curve_primitive>", [&](const std::string& t) {
        if (t == "<ct>")
            SG_READ_VALUE(in, t, current_position);
        else if (t == "<da>")
            SG_READ_VALUE(in, t, direction_axis);
        else
            return false;
        return true;
    });
    return in;
}

std::ostream& curve_primitive::save(std::ostream& out, bool with_children) const
{
    write_thin_base(out, *this, "curve_primitive", with_children);
    write_line(out, "ct", current_position);
    write_line(out, "da", direction_axis);
    out << "\n</curve_primitive>\n";
    return out;
}

} // namespace vesk::sg
