#include "vesk/sg/virtual_camera.h"

#include "vesk/core/string_utils.h"
#include "vesk/sg/view_control_xml.h"

#include <GL/glew.h>

#include <istream>
#include <ostream>

namespace vesk::sg {

virtual_camera::virtual_camera(const std::string& name) : primitive(name)
{
    virtual_camera::reset_transformation();
    set_silhouette_opacity(0.1);
}

virtual_camera::virtual_camera(const virtual_camera& other) = default;

virtual_camera::~virtual_camera() = default;

void virtual_camera::reset_transformation()
{
    primitive::reset_transformation();
    view_control& view = get_view_control();
    view.reset();
    primitive::set_translation_abs(view.get_position(), false);
    layout_array();
}

void virtual_camera::set_translation_abs(const vector3& v, bool to_key)
{
    primitive::set_translation_abs(v, to_key);
    get_view_control().set_position(v);
    layout_array();
}

void virtual_camera::set_rotation_abs(const vector3& v, bool to_key)
{
    primitive::set_rotation_abs(v, to_key);
    get_view_control().set_rotation_degrees(v[0], v[1], v[2]);
    layout_array();
}

matrix3x4 virtual_camera::get_local_matrix(bool) const
{
    const view_control& view = get_view_control();
    matrix3x4 m = transform_point_rotation(view.frame, view.get_orientation());
    const vector3& s = get_scale_abs();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) *= s[c];
    return m;
}

view_control& virtual_camera::get_view_control()
{
    return own_view;
}

const view_control& virtual_camera::get_view_control() const
{
    return own_view;
}

void virtual_camera::apply_view_position(const view_control& view)
{
    primitive::set_translation_abs(view.get_position(), false);
}

void virtual_camera::apply_current_view_position()
{
    apply_view_position(get_view_control());
}

double virtual_camera::look_at_point(const vector3& point)
{
    view_control& view = get_view_control();
    const double pan = view.look_at_point(point);
    apply_view_position(view);
    layout_array();
    return pan;
}

matrix3x4 virtual_camera::parent_frame() const
{
    return get_parent_world_matrix();
}

void virtual_camera::begin_render(double aspect)
{
    get_view_control().compute_projection(parent_frame(), aspect, matrix4x4::identity());
}

void virtual_camera::begin_render(const matrix4x4& parent, double aspect)
{
    matrix3x4 upper;
    for (int i = 0; i < 12; ++i)
        upper[i] = parent[i];
    get_view_control().compute_projection(upper, aspect, matrix4x4::identity());
}

void virtual_camera::end_render()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// --- XML -------------------------------------------------------------------------------------------------------

void virtual_camera::save_camera_items(std::ostream& out, bool with_children) const
{
    out << "<vc_object>\n";
    primitive::save(out, with_children);
    out << "</vc_object>\n";
    out << "<vc_view_control>\n";
    own_view.write_xml(out);
    out << "</vc_view_control>\n";
    out << "<linked_camera_data_id>\n" << linked_camera_data_id << "</linked_camera_data_id>\n";
    view_xml::write_line_value(out, "enable_shading", enable_shading ? 1 : 0);
    out << "<projection_color>\n";
    for (int i = 0; i < 3; ++i) {
        string_utils::write_double(out, projection_color[i]);
        out << (i < 2 ? " " : "");
    }
    out << "\n</projection_color>\n";
    view_xml::write_line_double(out, "texture_projection_mix", texture_projection_mix);
    view_xml::write_line_double(out, "texture_colorize", texture_colorize);
    view_xml::write_line_value(out, "enable_shadow_map", enable_shadow_map ? 1 : 0);
    out << "<shadow_map_resolution>\n"
        << shadow_map_resolution[0] << ' ' << shadow_map_resolution[1] << "\n</shadow_map_resolution>\n";
    view_xml::write_line_double(out, "shadow_map_z_offset", shadow_map_z_offset);
    view_xml::write_line_double(out, "beam_opacity", beam_opacity);
    view_xml::write_line_double(out, "beam_noise_scale", beam_noise_scale);
    view_xml::write_line_double(out, "portal_density", portal_density);
    view_xml::write_line_double(out, "portal_intensity", portal_intensity);
    view_xml::write_line_double(out, "projector_power", projector_power);
    out << "<projector_resolution>\n"
        << projector_resolution[0] << ' ' << projector_resolution[1] << "\n</projector_resolution>\n";
    view_xml::write_line_value(out, "blend_channel", blend_channel);
    view_xml::write_line_value(out, "light_channel", light_channel);
}

std::ostream& virtual_camera::save(std::ostream& out, bool with_children) const
{
    out << "<virtual_camera>\n";
    save_camera_items(out, with_children);
    out << "\n</virtual_camera>\n";
    return out;
}

bool virtual_camera::load_camera_item(std::istream& in, const std::string& token)
{
    const auto value = [&in](auto& field, const char* close) {
        in >> field;
        view_xml::expect_close(in, close, __FILE__, __LINE__);
    };
    const auto flag = [&in](bool& field, const char* close) {
        int v = 0;
        in >> v;
        field = v != 0;
        view_xml::expect_close(in, close, __FILE__, __LINE__);
    };
    if (token == "<vc_object>") {
        primitive::load(in);
        view_xml::expect_close(in, "</vc_object>", __FILE__, __LINE__);
    } else if (token == "<vc_view_control>") {
        own_view.read_xml(in);
        view_xml::expect_close(in, "</vc_view_control>", __FILE__, __LINE__);
    } else if (token == "<linked_camera_data_id>") {
        value(linked_camera_data_id, "</linked_camera_data_id>");
    } else if (token == "<enable_shading>") {
        flag(enable_shading, "</enable_shading>");
    } else if (token == "<projection_color>") {
        in >> projection_color[0] >> projection_color[1] >> projection_color[2];
        view_xml::expect_close(in, "</projection_color>", __FILE__, __LINE__);
    } else if (token == "<texture_projection_mix>") {
        value(texture_projection_mix, "</texture_projection_mix>");
    } else if (token == "<texture_colorize>") {
        value(texture_colorize, "</texture_colorize>");
    } else if (token == "<enable_shadow_map>") {
        flag(enable_shadow_map, "</enable_shadow_map>");
    } else if (token == "<shadow_map_resolution>") {
        in >> shadow_map_resolution[0] >> shadow_map_resolution[1];
        view_xml::expect_close(in, "</shadow_map_resolution>", __FILE__, __LINE__);
    } else if (token == "<shadow_map_z_offset>") {
        value(shadow_map_z_offset, "</shadow_map_z_offset>");
    } else if (token == "<beam_opacity>") {
        value(beam_opacity, "</beam_opacity>");
    } else if (token == "<beam_noise_scale>") {
        value(beam_noise_scale, "</beam_noise_scale>");
    } else if (token == "<portal_density>") {
        value(portal_density, "</portal_density>");
    } else if (token == "<portal_intensity>") {
        value(portal_intensity, "</portal_intensity>");
    } else if (token == "<projector_power>") {
        value(projector_power, "</projector_power>");
    } else if (token == "<projector_resolution>") {
        in >> projector_resolution[0] >> projector_resolution[1];
        view_xml::expect_close(in, "</projector_resolution>", __FILE__, __LINE__);
    } else if (token == "<blend_channel>") {
        value(blend_channel, "</blend_channel>");
    } else if (token == "<light_channel>") {
        value(light_channel, "</light_channel>");
    } else {
        return false;
    }
    return true;
}

std::istream& virtual_camera::load(std::istream& in)
{
    if (!view_xml::open_element(in, "<virtual_camera>"))
        return in;
    std::string token;
    bool closed = false;
    while (view_xml::next_token(in, token)) {
        if (token == "</virtual_camera>") {
            closed = true;
            break;
        }
        load_camera_item(in, token);
        if (!in)
            break;
    }
    if (!closed)
        view_xml::check_close(std::string(), "</virtual_camera>", __FILE__, __LINE__);
    return in;
}

} // namespace vesk::sg
