// The kinds built on `object` and the depth sensor: their factory entries and their elements.

#include "vesk/sg/depth_sensor_mesher.h"
#include "vesk/sg/depth_sensor_primitive.h"
#include "vesk/sg/object.h"
#include "vesk/sg/particle_system_primitive.h"
#include "vesk/sg/primitive_factory_kinds.h"
#include "vesk/sg/primitive_xml_support.h"

#include <ostream>

namespace vesk::sg {

using namespace xml_support;

namespace {

template <class T>
primitive_factory::kind_entry entry_of()
{
    return {[](const std::string& name) { return std::make_shared<T>(name); },
            [](const primitive& source) -> std::shared_ptr<primitive> {
                const T* typed = dynamic_cast<const T*>(&source);
                return typed ? std::make_shared<T>(*typed) : nullptr;
            }};
}

// Reads "<base>" with the base class's reader and hands every other token to `own`.
template <class Base, class Own>
void read_derived_kind(std::istream& in, Base& self, const char* close, Own&& own)
{
    const std::string last = read_children(in, close, [&](const std::string& t) {
        if (t == "<base>") {
            self.Base::load(in);
            SG_EXPECT_CLOSE(in, "</base>");
            return true;
        }
        return own(t);
    });
    SG_CHECK_CLOSE(last, close);
}

} // namespace

namespace primitive_factory::object_kinds {
kind_entry depth_sensor_entry()
{
    return entry_of<depth_sensor_primitive>();
}
kind_entry object_entry()
{
    return entry_of<object>();
}
kind_entry particle_system_entry()
{
    return entry_of<particle_system_primitive>();
}
kind_entry depth_sensor_mesher_entry()
{
    return entry_of<depth_sensor_mesher>();
}
} // namespace primitive_factory::object_kinds

// --- Particle system -------------------------------------------------------------------------------------------------

std::istream& particle_system_primitive::load(std::istream& in)
{
    if (open_element(in, "<particle_system_primitive>").empty())
        return in;
    read_derived_kind<object>(in, *this, "</particle_system_primitive>", [&](const std::string& t) {
        if (t != "<ps_id>")
            return false;
        SG_READ_VALUE(in, t, ps_id);
        return true;
    });
    return in;
}

std::ostream& particle_system_primitive::save(std::ostream& out, bool with_children) const
{
    out << "<particle_system_primitive>\n<base>\n";
    object::save(out, with_children);
    out << "</base>\n";
    write_line(out, "ps_id", ps_id);
    out << "\n</particle_system_primitive>\n";
    return out;
}

// --- Depth sensor ------------------------------------------------------------------------------------------------------

std::istream& depth_sensor_primitive::load(std::istream& in)
{
    if (open_element(in, "<depth_sensor_primitive>").empty())
        return in;
    read_derived_kind<projector>(in, *this, "</depth_sensor_primitive>", [&](const std::string& t) {
        if (t == "<ps_id>")
            SG_READ_VALUE(in, t, sensor_id);
        else if (t == "<rps>")
            SG_READ_VALUE(in, t, point_size);
        else if (t == "<at>")
            SG_READ_VALUE(in, t, alignment_method);
        else if (t == "<tmi>")
            SG_READ_VALUE(in, t, alignment_iterations);
        else if (t == "<tldt>")
            SG_READ_VALUE(in, t, alignment_tolerance);
        else if (t == "<tid>")
            SG_READ_VALUE(in, t, alignment_inlier_distance);
        else if (t == "<ir>")
            SG_READ_VALUE(in, t, alignment_radius);
        else if (t == "<ia>")
            SG_READ_VALUE(in, t, alignment_anisotropy);
        else
            return false;
        return true;
    });
    return in;
}

std::ostream& depth_sensor_primitive::save(std::ostream& out, bool with_children) const
{
    out << "<depth_sensor_primitive>\n<base>\n";
    projector::save(out, with_children);
    out << "</base>\n";
    write_line(out, "ps_id", sensor_id);
    write_line(out, "rps", point_size);
    write_line(out, "at", alignment_method);
    write_line(out, "tmi", alignment_iterations);
    write_line(out, "tldt", alignment_tolerance);
    write_line(out, "tid", alignment_inlier_distance);
    write_line(out, "ir", alignment_radius);
    write_line(out, "ia", alignment_anisotropy);
    out << "\n</depth_sensor_primitive>\n";
    return out;
}

// --- Depth-sensor mesher -------------------------------------------------------------------------------------------------

std::istream& depth_sensor_mesher::load(std::istream& in)
{
    if (open_element(in, "<depth_sensor_mesher>").empty())
        return in;
    read_derived_kind<object>(in, *this, "</depth_sensor_mesher>", [&](const std::string& t) {
        if (t == "<rps>")
            SG_READ_VALUE(in, t, point_size);
        else if (t == "<mintl>")
            SG_READ_VALUE(in, t, max_points_sample);
        else if (t == "<maxtl>")
            SG_READ_VALUE(in, t, max_triangle_length);
        else if (t == "<minvn>")
            SG_READ_VALUE(in, t, min_neighbours);
        else if (t == "<mre>")
            SG_READ_VALUE(in, t, triangulation_enabled);
        else if (t == "<urm>")
            SG_READ_VALUE(in, t, uv_resize);
        else if (t == "<urb>")
            SG_READ_VALUE(in, t, uv_smoothness);
        else if (t == "<psb>")
            SG_READ_VALUE(in, t, points_smoothness);
        else if (t == "<mrpi>")
            SG_READ_VALUE(in, t, source_id);
        else if (t == "<umci>")
            SG_READ_VALUE(in, t, camera_id);
        else
            return false;
        return true;
    });
    return in;
}

std::ostream& depth_sensor_mesher::save(std::ostream& out, bool with_children) const
{
    out << "<depth_sensor_mesher>\n<base>\n";
    object::save(out, with_children);
    out << "</base>\n";
    write_line(out, "rps", point_size);
    write_line(out, "mintl", max_points_sample);
    write_line(out, "maxtl", max_triangle_length);
    write_line(out, "minvn", min_neighbours);
    write_line(out, "mre", triangulation_enabled);
    write_line(out, "urm", uv_resize);
    write_line(out, "urb", uv_smoothness);
    write_line(out, "psb", points_smoothness);
    write_line(out, "mrpi", source_id);
    write_line(out, "umci", camera_id);
    out << "\n</depth_sensor_mesher>\n";
    return out;
}

} // namespace vesk::sg
