// The "<primitive>" base element (read also as "<object>"), the child entries, and the two stream calls.

#include "vesk/sg/primitive_xml.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_utils.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/primitive_xml_support.h"

#include <atomic>
#include <ostream>

namespace vesk::sg {

using namespace xml_support;

namespace {

// Old files stored light-tracker code values in their tracker points; they became display ids 1 .. n
// (69 -> 1, 71 -> 2, 73 -> 3, ...).
int default_display_id(int code)
{
    if (code >= 69 && code % 2 == 1)
        return (code - 67) / 2;
    log_warning << log_module("") << "get_display_id_from_light_tracker_id() : Invalid ID Code value : " << code
                << log_end();
    return code;
}

std::function<int(int)>& display_id_converter()
{
    static std::function<int(int)> converter = default_display_id;
    return converter;
}

void read_ps_item(std::istream& in, std::vector<ps_item>& points, int id_version, bool with_id)
{
    ps_item item;
    if (with_id)
        in >> item.id;
    read_vector3(in, item.position);
    const std::string tag = with_id ? "<ps_item_v2>" : "<ps_item>";
    if (!in) {
        recover_value(in, tag);
        return;
    }
    if (with_id && id_version == 0)
        item.id = display_id_converter()(item.id);
    points.push_back(item);
    SG_EXPECT_CLOSE(in, "</" + tag.substr(1));
}

void read_vertex_info_list(std::istream& in, std::vector<vertex_info>& list)
{
    list.clear();
    const std::string last = read_children(in, "</vertex_info_list>", [&](const std::string& t) {
        if (t != "<vil_iter>")
            return false;
        vertex_info info;
        info.read_xml(in);
        list.push_back(std::move(info));
        SG_EXPECT_CLOSE(in, "</vil_iter>");
        return true;
    });
    SG_CHECK_CLOSE(last, "</vertex_info_list>");
}

void read_child(std::istream& in, primitive& parent)
{
    int32_t key = 0;
    int type = 0;
    bool attached = false;
    const std::string last = read_children(in, "</child_iter>", [&](const std::string& t) {
        if (t == "<key>") {
            SG_READ_VALUE(in, t, key);
        } else if (t == "<type>") {
            SG_READ_VALUE(in, t, type);
        } else if (t == "<data>") {
            std::shared_ptr<primitive> child = primitive_factory::create(type, "");
            if (!child) {
                log_warning << log_module("scene_graph") << "A child primitive of \"" << parent.get_name()
                            << "\" has the unknown type " << type
                            << " and was left out; the project was written by a newer version." << log_end();
                // the rest of the entry is skipped; the missing </data> is reported
                return true;
            }
            child->load(in);
            SG_EXPECT_CLOSE(in, "</data>");
            child->id = key;
            child->invalidate_recursive();
            attached = parent.add_child(child);
        } else {
            return false;
        }
        return true;
    });
    SG_CHECK_CLOSE(last, "</child_iter>");
    (void)attached;
}

} // namespace

void set_light_tracker_id_converter(std::function<int(int)> converter)
{
    display_id_converter() = converter ? std::move(converter) : std::function<int(int)>(default_display_id);
}

std::istream& primitive::load(std::istream& in)
{
    const std::string opening = open_element(in, "<primitive>", "<object>");
    if (opening.empty())
        return in;
    points_.clear();
    automation_data_list_.clear();
    clear_children_recursive();
    has_vertex_info_ = false;
    read_id_version_ = 0;

    auto text = [&](const std::string& t, std::string& value) { SG_READ_TEXT(in, t, value); };
    const std::string last = read_children(
        in, "</primitive>",
        [&](const std::string& t) {
            if (t == "<model_name>") {
                std::string name;
                text(t, name);
                if (name == "Plan 3D")
                    name = "Plane";
                set_model_name(name, true);
            } else if (t == "<label>") {
                text(t, label_);
            } else if (t == "<init_pose>") {
                matrix3x4 m = init_pose_;
                SG_READ_MATRIX(in, t, m);
                set_init_pose(m);
            } else if (t == "<pose_matrix>") {
                matrix3x4 m = pose_matrix_;
                SG_READ_MATRIX(in, t, m);
                set_pose_matrix(m);
            } else if (t == "<transformation_freeze>") {
                SG_READ_MATRIX(in, t, transformation_freeze_);
            } else if (t == "<translation_abs>") {
                vector3 v = translation_abs_;
                SG_READ_VECTOR(in, t, v);
                set_translation_abs(v, false);
            } else if (t == "<scale_abs>") {
                vector3 v = scale_abs_;
                SG_READ_VECTOR(in, t, v);
                set_scale_abs(v, false);
            } else if (t == "<rotation_abs>") {
                vector3 v = rotation_abs_;
                SG_READ_VECTOR(in, t, v);
                set_rotation_abs(v, false);
            } else if (t == "<axis_rotation>") {
                vector3 v = axis_rotation_;
                SG_READ_VECTOR(in, t, v);
                set_axis_rotation(v);
            } else if (t == "<axis_rotation_angle>") {
                double a = axis_rotation_angle_;
                SG_READ_VALUE(in, t, a);
                set_axis_rotation_angle(a, false);
            } else if (t == "<scale_freeze>") {
                SG_READ_VECTOR(in, t, scale_freeze_);
            } else if (t == "<tco>") {
                SG_READ_VECTOR(in, t, tco_);
            } else if (t == "<translation_offset>") {
                vector3 v = translation_offset_;
                SG_READ_VECTOR(in, t, v);
                set_translation_offset(v);
            } else if (t == "<rotation_offset>") {
                vector3 v = rotation_offset_;
                SG_READ_VECTOR(in, t, v);
                set_rotation_offset(v);
            } else if (t == "<rotation_angle_offset>") {
                SG_READ_VALUE(in, t, rotation_angle_offset_);
            } else if (t == "<tex_transfer_start>") {
                vector2 v = tex_transfer_start_;
                SG_READ_VECTOR(in, t, v);
                set_tex_transfer_start(v);
            } else if (t == "<tex_transfer_end>") {
                vector2 v = tex_transfer_end_;
                SG_READ_VECTOR(in, t, v);
                set_tex_transfer_end(v);
            } else if (t == "<opacity>") {
                double v = get_opacity();
                SG_READ_VALUE(in, t, v);
                set_opacity(v, false);
            } else if (t == "<silhouette_opacity>") {
                double v = silhouette_opacity_;
                SG_READ_VALUE(in, t, v);
                set_silhouette_opacity(v);
            } else if (t == "<silhouette_pj_size>") {
                double v = silhouette_pj_size_;
                SG_READ_VALUE(in, t, v);
                set_silhouette_pj_size(v);
            } else if (t == "<max_speed_t>") {
                SG_READ_VALUE(in, t, max_speed_t_);
            } else if (t == "<max_acc_t>") {
                SG_READ_VALUE(in, t, max_acc_t_);
            } else if (t == "<max_speed_r>") {
                SG_READ_VALUE(in, t, max_speed_r_);
            } else if (t == "<max_acc_r>") {
                SG_READ_VALUE(in, t, max_acc_r_);
            } else if (t == "<max_speed_s>") {
                SG_READ_VALUE(in, t, max_speed_s_);
            } else if (t == "<max_acc_s>") {
                SG_READ_VALUE(in, t, max_acc_s_);
            } else if (t == "<v_radius>") {
                SG_READ_VALUE(in, t, v_radius_);
            } else if (t == "<v_sigma>") {
                SG_READ_VALUE(in, t, v_sigma_);
            } else if (t == "<v_gauss_norm>") {
                double v = v_gauss_norm_;
                SG_READ_VALUE(in, t, v);
                set_v_gauss_norm(v);
            } else if (t == "<v_fade_time>") {
                double v = v_fade_time_;
                SG_READ_VALUE(in, t, v);
                set_v_fade_time(v);
            } else if (t == "<v_max_passive_distance>") {
                SG_READ_VALUE(in, t, v_max_passive_distance_);
            } else if (t == "<v_max_track>") {
                SG_READ_VALUE(in, t, v_max_track_);
            } else if (t == "<v_tracking>") {
                bool b = v_tracking_;
                SG_READ_VALUE(in, t, b);
                set_v_tracking(b);
            } else if (t == "<id>") {
                SG_READ_VALUE(in, t, id);
            } else if (t == "<normalize_tex>") {
                SG_READ_VALUE(in, t, normalize_tex_);
            } else if (t == "<fade_bbox>") {
                SG_READ_VALUE(in, t, fade_bbox_);
            } else if (t == "<silh_aa>") {
                SG_READ_VALUE(in, t, silh_aa_);
            } else if (t == "<model_culling>") {
                SG_READ_VALUE(in, t, model_culling_);
            } else if (t == "<front_face_culling>") {
                SG_READ_VALUE(in, t, front_face_culling_);
            } else if (t == "<sel>") {
                SG_READ_VALUE(in, t, sel);
            } else if (t == "<sel_anim>") {
                SG_READ_VALUE(in, t, sel_anim);
            } else if (t == "<rse>") {
                SG_READ_VALUE(in, t, rse);
            } else if (t == "<ipt>") {
                SG_READ_VALUE(in, t, ipt);
            } else if (t == "<varnix_automation_data>") {
                read_varnix_automation_data(in, varnix_automation_data_);
                SG_EXPECT_CLOSE(in, "</varnix_automation_data>");
            } else if (t == "<id_version>") {
                SG_READ_VALUE(in, t, read_id_version_);
            } else if (t == "<pix_res>") {
                SG_READ_VECTOR(in, t, pix_res_);
            } else if (t == "<scale_locked>") {
                SG_READ_VALUE(in, t, scale_locked);
            } else if (t == "<resolution_aspect_ratio_locked>") {
                SG_READ_VALUE(in, t, resolution_aspect_ratio_locked);
            } else if (t == "<smd>") {
                text(t, smd);
            } else if (t == "<adl_iter>") {
                automation_data entry;
                read_automation_data(in, entry);
                automation_data_list_.push_back(entry);
                SG_EXPECT_CLOSE(in, "</adl_iter>");
            } else if (t == "<automation_data>") {
                // older files: one entry, read into the first
                in.seekg(-static_cast<std::streamoff>(t.size()), std::ios::cur);
                if (automation_data_list_.empty())
                    automation_data_list_.emplace_back();
                read_automation_data(in, automation_data_list_.front());
            } else if (t == "<current_ad_id>") {
                SG_READ_VALUE(in, t, current_ad_id_);
            } else if (t == "<sel_vertex_index>") {
                SG_READ_VALUE(in, t, sel_vertex_index_);
            } else if (t == "<vertex_info_list>") {
                read_vertex_info_list(in, vertex_info_list_);
                has_vertex_info_ = true;
                vertex_data_changed_ = true;
            } else if (t == "<ps_item_v2>") {
                read_ps_item(in, points_, read_id_version_, true);
            } else if (t == "<ps_item>") {
                read_ps_item(in, points_, read_id_version_, false);
            } else if (t == "<ucsx>") {
                SG_READ_VALUE(in, t, ucsx);
            } else if (t == "<ucsy>") {
                SG_READ_VALUE(in, t, ucsy);
            } else if (t == "<csbbti>") {
                SG_READ_MATRIX(in, t, csbbti);
            } else if (t == "<csbbm>") {
                if (math::read_quad(in, csbbm))
                    SG_EXPECT_CLOSE(in, "</csbbm>");
                else
                    recover_value(in, t);
            } else if (t == "<csbbo>") {
                SG_READ_VECTOR(in, t, csbbo);
            } else if (t == "<primitive_pski>") {
                keys_.read_xml(in);
                SG_EXPECT_CLOSE(in, "</primitive_pski>");
            } else if (t == "<ambiant_c>") {
                SG_READ_VECTOR(in, t, ambiant_c);
            } else if (t == "<diffuse_c>") {
                SG_READ_VECTOR(in, t, diffuse_c);
            } else if (t == "<specular_c>") {
                SG_READ_VECTOR(in, t, specular_c);
            } else if (t == "<specular_decay>") {
                SG_READ_VALUE(in, t, specular_decay);
            } else if (t == "<children>") {
                const std::string end = read_children(in, "</children>", [&](const std::string& c) {
                    if (c != "<child_iter>")
                        return false;
                    read_child(in, *this);
                    return true;
                });
                SG_CHECK_CLOSE(end, "</children>");
            } else if (t == "<children_collapsed>") {
                SG_READ_VALUE(in, t, children_collapsed);
            } else {
                return false;
            }
            return true;
        },
        "</object>");
    // clang-format off
    VESK_ASSERT(last == ::std::string( "</primitive>" ) || last == ::std::string( "</object>" ));
    // clang-format on
    if (read_id_version_ > 1)
        log_warning << log_module("") << "primitive::load() : Invalid Light Tracker ID version." << log_end();
    read_id_version_ = 1;
    update_rigid_points();
    invalidate_recursive();
    return in;
}

std::ostream& primitive::save(std::ostream& out, bool with_children) const
{
    out << "<primitive>\n";
    write_text(out, "model_name", model_name_);
    write_text(out, "label", label_);
    write_line(out, "init_pose", get_init_pose());
    write_line(out, "pose_matrix", get_pose_matrix());
    write_line(out, "transformation_freeze", transformation_freeze_);
    write_line(out, "translation_abs", translation_abs_);
    write_line(out, "scale_abs", scale_abs_);
    write_line(out, "rotation_abs", rotation_abs_);
    write_line(out, "axis_rotation", axis_rotation_);
    write_line(out, "axis_rotation_angle", axis_rotation_angle_);
    write_line(out, "scale_freeze", scale_freeze_);
    write_line(out, "tco", tco_);
    write_line(out, "translation_offset", translation_offset_);
    write_line(out, "rotation_offset", rotation_offset_);
    write_line(out, "rotation_angle_offset", rotation_angle_offset_);
    write_line(out, "tex_transfer_start", tex_transfer_start_);
    write_line(out, "tex_transfer_end", tex_transfer_end_);
    write_line(out, "opacity", get_opacity());
    write_line(out, "silhouette_opacity", silhouette_opacity_);
    write_line(out, "silhouette_pj_size", silhouette_pj_size_);
    write_line(out, "max_speed_t", max_speed_t_);
    write_line(out, "max_acc_t", max_acc_t_);
    write_line(out, "max_speed_r", max_speed_r_);
    write_line(out, "max_acc_r", max_acc_r_);
    write_line(out, "max_speed_s", max_speed_s_);
    write_line(out, "max_acc_s", max_acc_s_);
    write_line(out, "v_radius", v_radius_);
    write_line(out, "v_sigma", v_sigma_);
    write_line(out, "v_gauss_norm", v_gauss_norm_);
    write_line(out, "v_fade_time", v_fade_time_);
    write_line(out, "v_max_passive_distance", v_max_passive_distance_);
    write_line(out, "v_max_track", static_cast<int32_t>(v_max_track_));
    write_line(out, "v_tracking", v_tracking_);
    write_line(out, "id", id);
    write_line(out, "normalize_tex", normalize_tex_);
    write_line(out, "fade_bbox", static_cast<int32_t>(fade_bbox_));
    write_line(out, "silh_aa", silh_aa_);
    write_line(out, "model_culling", model_culling_);
    write_line(out, "front_face_culling", front_face_culling_);
    write_line(out, "sel", sel);
    write_line(out, "sel_anim", sel_anim);
    write_line(out, "rse", rse);
    write_line(out, "ipt", ipt);
    out << "<varnix_automation_data>\n";
    write_varnix_automation_data(out, varnix_automation_data_);
    out << "\n</varnix_automation_data>\n";
    write_line(out, "id_version", int32_t{1});
    write_line(out, "pix_res", pix_res_);
    write_line(out, "scale_locked", scale_locked);
    write_line(out, "resolution_aspect_ratio_locked", resolution_aspect_ratio_locked);
    write_text(out, "smd", smd);
    for (const automation_data& entry : automation_data_list_) {
        out << "<adl_iter>\n";
        write_automation_data(out, entry);
        out << "\n</adl_iter>\n";
    }
    write_line(out, "current_ad_id", static_cast<int32_t>(current_ad_id_));
    if (has_vertex_info_) {
        write_line(out, "sel_vertex_index", static_cast<int32_t>(sel_vertex_index_));
        out << "<vertex_info_list>\n";
        for (const vertex_info& info : vertex_info_list_) {
            out << "<vil_iter>\n";
            info.write_xml(out);
            out << "\n</vil_iter>\n";
        }
        out << "</vertex_info_list>\n";
    }
    for (const ps_item& point : points_) {
        out << "<ps_item_v2> " << point.id << ' ' << point.position << "</ps_item_v2>\n";
    }
    write_line(out, "ucsx", ucsx);
    write_line(out, "ucsy", ucsy);
    write_line(out, "csbbti", csbbti);
    out << "<csbbm>\n";
    math::write_quad(out, csbbm);
    out << "\n</csbbm>\n";
    write_line(out, "csbbo", csbbo);
    out << "<primitive_pski>\n";
    keys_.write_xml(out);
    out << "\n</primitive_pski>\n";
    write_line(out, "ambiant_c", ambiant_c);
    write_line(out, "diffuse_c", diffuse_c);
    write_line(out, "specular_c", specular_c);
    write_line(out, "specular_decay", specular_decay);
    if (with_children) {
        out << "<children>\n";
        for (const std::shared_ptr<primitive>& child : get_shared_children()) {
            out << "<child_iter>\n<key> " << child->id << " </key>\n";
            write_line(out, "type", static_cast<int32_t>(child->type()));
            out << "<data>\n";
            child->save(out, true);
            out << "\n</data>\n</child_iter>\n";
        }
        out << "</children>\n";
        write_line(out, "children_collapsed", children_collapsed);
    }
    out << "\n</primitive>\n";
    return out;
}

std::istream& read_primitive(std::istream& in, primitive& p)
{
    return p.load(in);
}

bool write_primitive(std::ostream& out, const primitive& p, bool with_children)
{
    p.save(out, with_children);
    out.flush();
    if (out.good())
        return true;
    log_error << log_module("scene_graph") << "The primitive \"" << p.get_name() << "\" (id " << p.id
              << ") could not be written completely: the file or disk refused the data. Free space on the disk or "
                 "save the project to another folder; the previous project file was kept."
              << log_end();
    return false;
}

} // namespace vesk::sg
