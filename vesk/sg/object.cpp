#include "vesk/sg/object.h"

#include "vesk/core/config_singleton.h"

#include "vesk/math/matrix_functions.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/primitive_xml_support.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <istream>
#include <mutex>
#include <ostream>

namespace vesk::sg {

using namespace xml_support;

object::object(const std::string& name) : primitive(name) {}

// Every setting is copied; the draw callback is cloned; the copy compiles its own display lists.
object::object(const object& other) = default;

object::~object()
{
    if (!model_library::exists())
        return;
    if (const auto model = model_library::instance()->find_model(get_model_name()))
        model->release_object_list(id);
}

bool object::is_sequence_surface() const
{
    return get_in_sequence() && hierarchy_mode != 2 && display_mode != 1 && blend_mode != 2 && blend_mode != 3;
}

bool object::takes_part_in_blending() const
{
    return blend_mode == 0 || blend_mode == 2 || blend_mode == 4 || blend_mode == 6;
}

uint32_t object::get_texture() const
{
    if (hierarchy_mode == 2)
        if (const auto* parent_object = dynamic_cast<const object*>(get_parent()))
            return parent_object->get_texture();
    return texture;
}

void object::set_hierarchy_mode(int32_t mode, bool propagate)
{
    hierarchy_mode = mode;
    if (!propagate)
        return;
    for (primitive* p : get_descendant_list())
        if (p->is_type_of(default_object_type))
            if (auto* o = dynamic_cast<object*>(p))
                o->hierarchy_mode = mode == 1 || mode == 2 ? 2 : 0;
}

void object::set_use_alpha(bool use_alpha)
{
    if (!use_alpha)
        comp_blend_mode = 0;
    else if (comp_blend_mode == 0)
        comp_blend_mode = 1;
}

void object::flag_normals_list() const
{
    if (const auto model = get_model())
        model->normals_list_dirty = true;
}

void object::set_normals_color(double r, double g, double b)
{
    normals_color_ = vector3{{r, g, b}};
    flag_normals_list();
}

void object::set_normals_length(double length)
{
    normals_length_ = length;
    flag_normals_list();
}

void object::set_show_normals(bool show)
{
    show_normals_ = show;
    if (const auto model = get_model())
        model->normals_list_dirty = show;
}

vector3 object::get_model_bbox_max(bool world) const
{
    const auto model = get_model();
    const vector3 corner = model ? model->bounding_box.max : vector3{{1.0, 1.0, 1.0}};
    return world ? get_world_position(corner, false) : corner;
}

vector3 object::get_model_bbox_min(bool world) const
{
    const auto model = get_model();
    const vector3 corner = model ? model->bounding_box.min : vector3{};
    return world ? get_world_position(corner, false) : corner;
}

// ---- drawing ----

void object::quick_render(bool use_model_list)
{
    const auto model = get_model();
    if (!model)
        return;
    // Menu setting 24 "Vertex Tracking Shader": tracked meshes deform in the vertex program.
    if (get_has_vertex_info() && config_singleton::get_menu_setting(24)) {
        render_vertex_tracking(*this);
        return;
    }
    if (get_has_vertex_info()) {
        // The copy of the edited positions is shared by the threads that draw this object.
        std::lock_guard<std::mutex> lock(tracking_state.mutex);
        std::vector<vector3> positions;
        positions.reserve(get_vertex_info_list().size());
        for (const vertex_info& info : get_vertex_info_list())
            positions.push_back(info.pos);
        const bool changed = positions != vertex_positions;
        if (changed)
            vertex_positions = std::move(positions);
        if (get_v_tracking())
            model->draw(&vertex_positions);
        else
            model->draw_object_list(id, vertex_positions, changed);
        return;
    }
    if (use_model_list)
        model->draw_list();
    else
        model->draw(nullptr);
}

// ---- ray picking ----

float intersect_triangle(const vector3& origin, const vector3& direction, const vector3& a, const vector3& b,
                         const vector3& c)
{
    const vector3 e1 = b - a;
    const vector3 e2 = c - a;
    const vector3 p = direction.cross(e2);
    const float det = static_cast<float>(e1.dot(p));
    if (det > -1e-5f && det < 1e-5f)
        return 0.0f;
    const float inv = static_cast<float>(1.0 / det);
    const vector3 s = origin - a;
    const float u = static_cast<float>(s.dot(p) * inv);
    if (u < 0.0f || u > 1.0f)
        return 0.0f;
    const vector3 q = s.cross(e1);
    const float w = static_cast<float>(direction.dot(q) * inv);
    if (w < 0.0f || u + w > 1.0f)
        return 0.0f;
    const float t = static_cast<float>(e2.dot(q) * inv);
    return std::fabs(t) > 1e-5f ? t : 0.0f;
}

bool object::intersect_ray(const vector3& origin, const vector3& direction, vector3& hit, double min_distance) const
{
    const auto model = get_model();
    if (!model)
        return false;
    const matrix3x4 m = get_world_matrix(false);
    auto to_world = [&](const vector3& p) { return math::transform_point(m, p); };
    bool found = false;
    float best = 0.0f;
    for (int32_t f = 0; f < model->get_face_count(); ++f) {
        for (const auto& t : model->face_triangles(f)) {
            const float along = intersect_triangle(
                origin, direction, to_world(model->get_vertex_position(model->get_halfedge_vertex(t.h0))),
                to_world(model->get_vertex_position(model->get_halfedge_vertex(t.h1))),
                to_world(model->get_vertex_position(model->get_halfedge_vertex(t.h2))));
            if (along == 0.0f)
                continue;
            if (min_distance >= 0.0 && !(along > 0.0f && along > min_distance))
                continue;
            if (!found || std::fabs(along) < std::fabs(best)) {
                best = along;
                found = true;
            }
        }
    }
    if (found)
        hit = origin + direction * static_cast<double>(best);
    return found;
}

// ---- XML ----

namespace {

void read_tracking_anchors(std::istream& in, const std::string& tag)
{
    int count = 0;
    if (!(in >> count) || count < 0 || count > 1000000) {
        recover_value(in, tag);
        return;
    }
    double value = 0.0;
    for (int i = 0; i < 3 * count; ++i)
        if (!(in >> value)) {
            recover_value(in, tag);
            return;
        }
    SG_EXPECT_CLOSE(in, "</tracking_anchors>");
}

// A row-major 4x4 matrix whose first three rows are kept.
bool read_pose(std::istream& in, const std::string& tag, matrix3x4& value)
{
    double m[16];
    for (double& x : m)
        if (!(in >> x)) {
            recover_value(in, tag);
            return false;
        }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            value(r, c) = m[r * 4 + c];
    SG_EXPECT_CLOSE(in, "</" + tag.substr(1));
    return true;
}

} // namespace

bool object::read_shared_tag(std::istream& in, const std::string& t)
{
    bool flag = false;
    int32_t number = 0;
    double dropped = 0.0;
    if (t == "<blending_threshold>")
        SG_READ_VALUE(in, t, blending_threshold);
    else if (t == "<blending_transition_time>")
        SG_READ_VALUE(in, t, blending_transition_time);
    else if (t == "<blending_transition_threshold>")
        SG_READ_VALUE(in, t, blending_transition_threshold);
    else if (t == "<ignore_blending>")
        SG_READ_VALUE(in, t, ignore_blending);
    else if (t == "<normal_based_blending>")
        SG_READ_VALUE(in, t, normal_based_blending);
    else if (t == "<normal_culling>")
        SG_READ_VALUE(in, t, normal_culling);
    else if (t == "<normal_invert>")
        SG_READ_VALUE(in, t, normal_invert);
    else if (t == "<center_pivot>")
        SG_READ_VALUE(in, t, center_pivot);
    else if (t == "<splitting>")
        SG_READ_VALUE(in, t, splitting);
    else if (t == "<comp_blend_mode>")
        SG_READ_VALUE(in, t, comp_blend_mode);
    else if (t == "<convergence>")
        SG_READ_VALUE(in, t, convergence);
    else if (t == "<display_mode>")
        SG_READ_VALUE(in, t, display_mode);
    else if (t == "<calibration_texture_name>") {
        SG_READ_TEXT(in, t, calibration_texture_name);
        if (calibration_texture_name.empty())
            calibration_texture_name = "default";
    } else if (t == "<hierarchy_mode>") {
        number = hierarchy_mode;
        SG_READ_VALUE(in, t, number);
        set_hierarchy_mode(number, false);
    } else if (t == "<soft_edge_u>" || t == "<soft_edge_v>") {
        SG_READ_VALUE(in, t, dropped);
    } else if (t == "<use_blending>") {
        SG_READ_VALUE(in, t, flag);
        if (flag)
            blend_mode = 0;
    } else if (t == "<blocker>") {
        SG_READ_VALUE(in, t, flag);
        if (flag)
            blend_mode = 3;
    } else if (t == "<blender>") {
        SG_READ_VALUE(in, t, flag);
        if (flag)
            blend_mode = 2;
    } else if (t == "<use_alpha>") {
        flag = comp_blend_mode != 0;
        SG_READ_VALUE(in, t, flag);
        set_use_alpha(flag);
    } else if (t == "<display_calibration_texture>") {
        flag = display_mode == 1;
        SG_READ_VALUE(in, t, flag);
        display_mode = flag ? 1 : 0;
    } else if (t == "<tracking_anchors>") {
        read_tracking_anchors(in, t);
    } else {
        return false;
    }
    return true;
}

void object::read_object_2(std::istream& in)
{
    const std::string last = read_children(in, "</object_2>", [&](const std::string& t) {
        if (t == "<obj_prim>") {
            primitive::load(in);
            SG_EXPECT_CLOSE(in, "</obj_prim>");
        } else if (t == "<blend_mode>")
            SG_READ_VALUE(in, t, blend_mode);
        else if (t == "<swap_zy>")
            SG_READ_VALUE(in, t, swap_zy);
        else if (t == "<tex_repeat>")
            SG_READ_VALUE(in, t, tex_repeat);
        else if (t == "<shadow_check>")
            SG_READ_VALUE(in, t, shadow_check);
        else if (t == "<preview_transformation>")
            SG_READ_VALUE(in, t, preview_transformation);
        else if (t == "<display_bbox>")
            SG_READ_VALUE(in, t, display_bbox);
        else
            return read_shared_tag(in, t);
        return true;
    });
    SG_CHECK_CLOSE(last, "</object_2>");
}

void object::read_legacy(std::istream& in)
{
    const std::string last = read_children(in, "</object>", [&](const std::string& t) {
        vector3 v{};
        vector2 w{};
        double d = 0.0;
        bool b = false;
        matrix3x4 m = matrix3x4::identity();
        std::string text;
        if (t == "<model_name>") {
            SG_READ_TEXT(in, t, text);
            set_model_name(text, true);
        } else if (t == "<label>") {
            SG_READ_TEXT(in, t, text);
            set_name(text);
            changed = true;
        } else if (t == "<init_pose>") {
            if (read_pose(in, t, m))
                set_init_pose(m);
        } else if (t == "<pose_matrix>") {
            if (read_pose(in, t, m))
                set_pose_matrix(m);
        } else if (t == "<translation_abs>") {
            v = get_translation_abs();
            SG_READ_VECTOR(in, t, v);
            set_translation_abs(v, false);
        } else if (t == "<scale_abs>") {
            v = get_scale_abs();
            SG_READ_VECTOR(in, t, v);
            set_scale_abs(v, false);
        } else if (t == "<rotation_abs>") {
            v = get_rotation_abs();
            SG_READ_VECTOR(in, t, v);
            set_rotation_abs(v, false);
        } else if (t == "<tex_transfer_start>") {
            w = get_tex_transfer_start();
            SG_READ_VECTOR(in, t, w);
            set_tex_transfer_start(w);
        } else if (t == "<tex_transfer_end>") {
            w = get_tex_transfer_end();
            SG_READ_VECTOR(in, t, w);
            set_tex_transfer_end(w);
        } else if (t == "<opacity>") {
            d = get_opacity();
            SG_READ_VALUE(in, t, d);
            set_opacity(d, false);
        } else if (t == "<silhouette_opacity>") {
            d = get_silhouette_opacity();
            SG_READ_VALUE(in, t, d);
            set_silhouette_opacity(d);
        } else if (t == "<id>") {
            SG_READ_VALUE(in, t, id);
            changed = true;
        } else if (t == "<normalize_tex>") {
            b = get_normalize_tex();
            SG_READ_VALUE(in, t, b);
            set_normalize_tex(b);
        } else if (t == "<silh_aa>") {
            b = get_silh_aa();
            SG_READ_VALUE(in, t, b);
            set_silh_aa(b);
        } else if (t == "<model_culling>") {
            b = get_model_culling();
            SG_READ_VALUE(in, t, b);
            set_model_culling(b);
        } else if (t == "<front_face_culling>") {
            b = get_front_face_culling();
            SG_READ_VALUE(in, t, b);
            set_front_face_culling(b);
        } else if (t == "<automation_data>") {
            // The record's reader takes its own opening tag: step back over the one just read.
            in.seekg(-static_cast<std::streamoff>(std::strlen("<automation_data>")), std::ios::cur);
            if (get_automation_data_list().empty())
                add_default_automation_data();
            read_automation_data(in, get_automation_data_list().front());
        } else {
            return read_shared_tag(in, t);
        }
        return true;
    });
    SG_CHECK_CLOSE(last, "</object>");
}

std::istream& object::load(std::istream& in)
{
    const std::string opening = open_element(in, "<object_2>", "<object>");
    if (opening == "<object_2>")
        read_object_2(in);
    else if (opening == "<object>")
        read_legacy(in);
    return in;
}

std::ostream& object::save(std::ostream& out, bool with_children) const
{
    out << "<object_2>\n<obj_prim>\n";
    primitive::save(out, with_children);
    out << "</obj_prim>\n";
    write_line(out, "blending_threshold", blending_threshold);
    write_line(out, "blending_transition_time", blending_transition_time);
    write_line(out, "blending_transition_threshold", blending_transition_threshold);
    write_line(out, "blend_mode", blend_mode);
    write_line(out, "ignore_blending", ignore_blending);
    write_line(out, "normal_based_blending", normal_based_blending);
    write_line(out, "normal_culling", normal_culling);
    write_line(out, "normal_invert", normal_invert);
    write_line(out, "swap_zy", swap_zy);
    write_line(out, "tex_repeat", tex_repeat);
    write_line(out, "shadow_check", shadow_check);
    write_line(out, "center_pivot", center_pivot);
    write_line(out, "splitting", splitting);
    write_line(out, "comp_blend_mode", comp_blend_mode);
    write_line(out, "convergence", convergence);
    write_text(out, "calibration_texture_name", calibration_texture_name);
    write_line(out, "display_mode", display_mode);
    write_line(out, "hierarchy_mode", hierarchy_mode);
    write_line(out, "preview_transformation", preview_transformation);
    write_line(out, "display_bbox", display_bbox);
    out << "\n</object_2>\n";
    return out;
}

} // namespace vesk::sg
