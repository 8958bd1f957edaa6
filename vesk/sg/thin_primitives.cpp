// The elements of the thin kinds that hold nothing but settings: the Corvax primitive (its behaviour arrives
// with camera tracking through the factory hook) and the automation primitive (the stage-automation system in
// the scene, never drawn).

#include "vesk/core/log_stream.h"
#include "vesk/sg/automation_primitive.h"
#include "vesk/sg/corvax_primitive.h"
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

} // namespace vesk::sg
