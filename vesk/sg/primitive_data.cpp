#include "vesk/sg/primitive_data.h"

#include "vesk/core/xml_utils.h"
#include "vesk/sg/primitive_xml_support.h"

#include <atomic>
#include <ostream>

namespace vesk::sg {

using namespace xml_support;

namespace {
std::atomic<int32_t> next_automation_entry_id{1};
} // namespace

automation_data::automation_data() : ad_id(next_automation_entry_id.fetch_add(1))
{
    curve = {automation_curve_point{vector2{{0.0, 0.0}}, vector2{{0.333333, 0.333333}}, vector2{{0.333333, 0.333333}}},
             automation_curve_point{vector2{{1.0, 1.0}}, vector2{{0.666666, 0.666666}}, vector2{{0.666666, 0.666666}}}};
}

// --- Tracking-hub automation settings ------------------------------------------------------------------------

void write_varnix_automation_data(std::ostream& out, const varnix_automation_data& v)
{
    out << "<varnix_automation_data>\n";
    write_line(out, "active", v.active);
    write_line(out, "protocol", v.protocol);
    write_line(out, "id_version", v.id_version);
    write_line(out, "lt_1", v.lt[0]);
    write_line(out, "lt_2", v.lt[1]);
    write_line(out, "lt_3", v.lt[2]);
    write_line(out, "lt_4", v.lt[3]);
    write_line(out, "max_error", v.max_error);
    write_line(out, "smoothness", v.smoothness);
    write_line(out, "responsiveness", v.responsiveness);
    write_line(out, "extp", v.extp);
    write_line(out, "rt_ref_id", v.rt_ref_id);
    write_line(out, "rt_smoothness", v.rt_smoothness);
    write_line(out, "rt_responsiveness", v.rt_responsiveness);
    write_line(out, "rt_extp", v.rt_extp);
    write_line(out, "rt_remove_outliers", v.rt_remove_outliers);
    write_line(out, "rt_max_pose_error", v.rt_max_pose_error);
    write_line(out, "auto_fade", v.auto_fade);
    write_line(out, "fade_time", v.fade_time);
    write_line(out, "rigid_smoothness", v.rigid_smoothness);
    write_line(out, "rigid_max_speed", v.rigid_max_speed);
    write_line(out, "rigid_body_rotation_dofs", v.rigid_body_rotation_dofs);
    write_line(out, "rigid_body_translation_dofs", v.rigid_body_translation_dofs);
    write_line(out, "rigid_body_scale_dofs", v.rigid_body_scale_dofs);
    write_line(out, "lt_id", v.lt_id);
    out << "</varnix_automation_data>";
}

std::istream& read_varnix_automation_data(std::istream& in, varnix_automation_data& v)
{
    if (open_element(in, "<varnix_automation_data>").empty())
        return in;
    const std::string last = read_children(in, "</varnix_automation_data>", [&](const std::string& t) {
        if (t == "<active>")
            SG_READ_VALUE(in, t, v.active);
        else if (t == "<protocol>")
            SG_READ_VALUE(in, t, v.protocol);
        else if (t == "<id_version>")
            SG_READ_VALUE(in, t, v.id_version);
        else if (t == "<lt_1>")
            SG_READ_VALUE(in, t, v.lt[0]);
        else if (t == "<lt_2>")
            SG_READ_VALUE(in, t, v.lt[1]);
        else if (t == "<lt_3>")
            SG_READ_VALUE(in, t, v.lt[2]);
        else if (t == "<lt_4>")
            SG_READ_VALUE(in, t, v.lt[3]);
        else if (t == "<max_error>")
            SG_READ_VALUE(in, t, v.max_error);
        else if (t == "<smoothness>")
            SG_READ_VALUE(in, t, v.smoothness);
        else if (t == "<responsiveness>")
            SG_READ_VALUE(in, t, v.responsiveness);
        else if (t == "<extp>")
            SG_READ_VALUE(in, t, v.extp);
        else if (t == "<rt_ref_id>")
            SG_READ_VALUE(in, t, v.rt_ref_id);
        else if (t == "<rt_smoothness>")
            SG_READ_VALUE(in, t, v.rt_smoothness);
        else if (t == "<rt_responsiveness>")
            SG_READ_VALUE(in, t, v.rt_responsiveness);
        else if (t == "<rt_extp>")
            SG_READ_VALUE(in, t, v.rt_extp);
        else if (t == "<rt_remove_outliers>")
            SG_READ_VALUE(in, t, v.rt_remove_outliers);
        else if (t == "<rt_max_pose_error>")
            SG_READ_VALUE(in, t, v.rt_max_pose_error);
        else if (t == "<auto_fade>")
            SG_READ_VALUE(in, t, v.auto_fade);
        else if (t == "<fade_time>")
            SG_READ_VALUE(in, t, v.fade_time);
        else if (t == "<rigid_smoothness>")
            SG_READ_VALUE(in, t, v.rigid_smoothness);
        else if (t == "<rigid_max_speed>")
            SG_READ_VALUE(in, t, v.rigid_max_speed);
        else if (t == "<rigid_body_rotation_dofs>")
            SG_READ_VALUE(in, t, v.rigid_body_rotation_dofs);
        else if (t == "<rigid_body_translation_dofs>")
            SG_READ_VALUE(in, t, v.rigid_body_translation_dofs);
        else if (t == "<rigid_body_scale_dofs>")
            SG_READ_VALUE(in, t, v.rigid_body_scale_dofs);
        else if (t == "<lt_id>")
            SG_READ_VALUE(in, t, v.lt_id);
        else
            return false;
        return true;
    });
    SG_CHECK_CLOSE(last, "</varnix_automation_data>");
    return in;
}

// --- Automation entries ----------------------------------------------------------------------------------------

void write_automation_data(std::ostream& out, const automation_data& a)
{
    out << "<automation_data>\n";
    write_line(out, "src_v1", a.src_v1);
    write_line(out, "src_v2", a.src_v2);
    write_line(out, "axis_v1", a.axis_v1);
    write_line(out, "axis_v2", a.axis_v2);
    write_line(out, "axis", a.axis);
    write_line(out, "id", a.id);
    write_line(out, "active", a.active);
    write_line(out, "clamp_enable", a.clamp_enable);
    write_line(out, "ad_id", a.ad_id);
    write_line(out, "curve_interpolation_enable", a.curve_interpolation_enable);
    // The curve: the number of control points, then per point its position and its two handles.
    out << "<curve_interpolation_v2>\n<ctrl_pts>\n" << a.curve.size();
    for (const automation_curve_point& p : a.curve) {
        out << '\n';
        write_vector2d(out, p.position) << ' ';
        write_vector2d(out, p.handle_in) << ' ';
        write_vector2d(out, p.handle_out);
    }
    out << "\n</ctrl_pts>\n</curve_interpolation_v2>\n";
    out << "</automation_data>";
}

namespace {
void read_curve(std::istream& in, automation_data& a)
{
    if (open_element(in, "<ctrl_pts>").empty())
        return;
    size_t count = 0;
    std::vector<automation_curve_point> points;
    if (in >> count && count < 100000) {
        for (size_t i = 0; i < count && in; ++i) {
            automation_curve_point p;
            in >> p.position[0] >> p.position[1] >> p.handle_in[0] >> p.handle_in[1] >> p.handle_out[0] >>
                p.handle_out[1];
            points.push_back(p);
        }
    }
    if (!in) {
        recover_value(in, "<ctrl_pts>");
        return;
    }
    a.curve = std::move(points);
    SG_EXPECT_CLOSE(in, "</ctrl_pts>");
}
} // namespace

std::istream& read_automation_data(std::istream& in, automation_data& a)
{
    if (open_element(in, "<automation_data>").empty())
        return in;
    const std::string last = read_children(in, "</automation_data>", [&](const std::string& t) {
        if (t == "<src_v1>")
            SG_READ_VALUE(in, t, a.src_v1);
        else if (t == "<src_v2>")
            SG_READ_VALUE(in, t, a.src_v2);
        else if (t == "<axis_v1>")
            SG_READ_VALUE(in, t, a.axis_v1);
        else if (t == "<axis_v2>")
            SG_READ_VALUE(in, t, a.axis_v2);
        else if (t == "<axis>")
            SG_READ_VALUE(in, t, a.axis);
        else if (t == "<id>")
            SG_READ_VALUE(in, t, a.id);
        else if (t == "<active>")
            SG_READ_VALUE(in, t, a.active);
        else if (t == "<clamp_enable>")
            SG_READ_VALUE(in, t, a.clamp_enable);
        else if (t == "<ad_id>")
            SG_READ_VALUE(in, t, a.ad_id);
        else if (t == "<curve_interpolation_enable>")
            SG_READ_VALUE(in, t, a.curve_interpolation_enable);
        else if (t == "<curve_interpolation_v2>" || t == "<curve_interpolation>") {
            read_curve(in, a);
            SG_EXPECT_CLOSE(in, "</" + t.substr(1));
        } else if (t == "<ctrl_pts>") {
            // a bare point list (the curve element left out)
            in.seekg(-static_cast<std::streamoff>(t.size()), std::ios::cur);
            read_curve(in, a);
        } else
            return false;
        return true;
    });
    SG_CHECK_CLOSE(last, "</automation_data>");
    return in;
}

// --- Projector array --------------------------------------------------------------------------------------------

void write_projector_array(std::ostream& out, const projector_array& a)
{
    out << "<pda>\n<da>\n";
    write_line(out, "aw", a.aw);
    write_line(out, "ah", a.ah);
    write_line(out, "awo", a.awo);
    write_line(out, "aho", a.aho);
    write_line(out, "atl", a.atl);
    write_line(out, "ad", a.ad);
    write_line(out, "alt", a.alt);
    out << "</da>\n</pda>\n";
}

std::istream& read_projector_array(std::istream& in, projector_array& a)
{
    if (open_element(in, "<da>").empty())
        return in;
    const std::string last = read_children(in, "</da>", [&](const std::string& t) {
        if (t == "<aw>")
            SG_READ_VALUE(in, t, a.aw);
        else if (t == "<ah>")
            SG_READ_VALUE(in, t, a.ah);
        else if (t == "<ad>")
            SG_READ_VALUE(in, t, a.ad);
        else if (t == "<awo>")
            SG_READ_VALUE(in, t, a.awo);
        else if (t == "<aho>")
            SG_READ_VALUE(in, t, a.aho);
        else if (t == "<atl>")
            SG_READ_VALUE(in, t, a.atl);
        else if (t == "<alt>")
            SG_READ_VALUE(in, t, a.alt);
        else
            return false;
        return true;
    });
    SG_CHECK_CLOSE(last, "</da>");
    return in;
}

} // namespace vesk::sg
