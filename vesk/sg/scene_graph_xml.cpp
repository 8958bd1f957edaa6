#include "vesk/sg/scene_graph_xml.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/observer_manager.h"
#include "vesk/core/string_utils.h"
#include "vesk/sg/animation_key_text.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/primitive_xml_support.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

namespace vesk::sg {

namespace {

// Tokens up to (and including) the closing tag; true when it was met.
bool sg_skip_to(std::istream& in, const char* closing_tag)
{
    std::string token;
    while (in >> token)
        if (token == closing_tag)
            return true;
    return false;
}

// The kinds a flat-list item may create (the older form knew only these).
bool sg_flat_list_kind(int type)
{
    return type == default_object_type || type == virtual_camera_type || type == volumetric_model_type ||
           type == corvax_primitive_type || type == projector_type || type == led_processor_type;
}

void sg_read_flat_item(std::istream& in, scene_graph& scene, int& item_count)
{
    int32_t key = 0;
    int type = 0;
    std::string token;
    while (in >> token && token != "</sg_list_iter>") {
        if (token == "<key>") {
            in >> key;
            SG_EXPECT_CLOSE(in, "</key>");
        } else if (token == "<type>") {
            in >> type;
            SG_EXPECT_CLOSE(in, "</type>");
        } else if (token == "<data>") {
            const std::streampos data_start = in.tellg();
            std::shared_ptr<primitive> prim =
                sg_flat_list_kind(type) ? scene_graph::create_primitive(type, std::string()) : nullptr;
            if (!prim) {
                // A kind this form never held: its data is passed over whole and the item still counts.
                if (!VESK_ASSERT(sg_skip_to(in, "</data>"), "token == ::std::string( \"</data>\" )"))
                    break;
                ++item_count;
                continue;
            }
            prim->load(in);
            SG_EXPECT_CLOSE(in, "</data>");
            in.clear();
            in.seekg(data_start);
            int32_t parent_id = -1;
            std::string scan;
            while (in >> scan && scan != "</data>")
                if (scan == "<parent_id>") {
                    in >> parent_id;
                    SG_EXPECT_CLOSE(in, "</parent_id>");
                }
            prim->id = key;
            prim->invalidate_recursive();
            primitive* parent = parent_id >= 0 ? scene.get_root().find_by_id(parent_id) : nullptr;
            if (parent == nullptr)
                parent = &scene.get_root();
            parent->add_child(prim);
            ++item_count;
            SG_CHECK_CLOSE(scan, "</data>");
        }
    }
    SG_CHECK_CLOSE(token, "</sg_list_iter>");
}

void sg_read_flat_list(std::istream& in, scene_graph& scene, int expected_size)
{
    int item_count = 0;
    std::string token;
    while (in >> token && token != "</sg_list>")
        if (token == "<sg_list_iter>")
            sg_read_flat_item(in, scene, item_count);
    SG_CHECK_CLOSE(token, "</sg_list>");
    VESK_ASSERT(expected_size == item_count, "sg_size == iter");
}

// The <sg_ui> content: everything up to its closing tag, kept as lines.
std::string sg_read_kept_text(std::istream& in, const char* closing_tag)
{
    std::string kept;
    std::string line;
    std::getline(in, line); // the rest of the opening tag's line
    while (std::getline(in, line)) {
        std::string trimmed = line;
        while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ' || trimmed.back() == '\t'))
            trimmed.pop_back();
        const size_t first = trimmed.find_first_not_of(" \t");
        if (first != std::string::npos && trimmed.substr(first) == closing_tag)
            return kept;
        if (!kept.empty())
            kept += '\n';
        kept += line;
    }
    VESK_ASSERT(false, (std::string("token == ::std::string( \"") + closing_tag + "\" )").c_str());
    return kept;
}

} // namespace

std::ostream& write_scene_graph_xml(std::ostream& out, const scene_graph& scene)
{
    out << "<sg>\n";
    out << "<root_primitive>\n";
    scene.get_root().save(out, true);
    out << "\n</root_primitive>\n";
    out << "<world_size>\n";
    key_text::write_vector(out, scene.world_size);
    out << "\n</world_size>\n";
    out << "\n<automation>\n";
    scene.get_automation().write_xml(out);
    out << "\n</automation>\n";
    out << "\n<sg_ui>\n";
    if (!scene.kept_editor_text.empty())
        out << scene.kept_editor_text;
    out << "\n</sg_ui>\n";
    out << "\n<sg_animation_key_interface>\n";
    scene.get_animation_key_interface().write_xml(out);
    out << "\n</sg_animation_key_interface>\n";
    out << "\n<next_ad_id>\n" << scene_graph::next_automation_data_id << "\n</next_ad_id>\n";
    out << "\n<next_primitive_id>\n" << scene.get_next_primitive_id() << "\n</next_primitive_id>\n";
    out << "</sg>\n";
    return out;
}

std::istream& read_scene_graph_xml(std::istream& in, scene_graph& scene)
{
    if (xml_support::open_element(in, "<sg>").empty())
        return in;
    std::string token;
    scene.clear();
    int32_t read_next_id = -1;
    int expected_size = 0;
    while (in >> token && token != "</sg>") {
        if (token == "<root_primitive>") {
            scene.get_root().load(in);
            SG_EXPECT_CLOSE(in, "</root_primitive>");
        } else if (token == "<sg_size>") {
            in >> expected_size;
            SG_EXPECT_CLOSE(in, "</sg_size>");
        } else if (token == "<sg_list>") {
            scene.clear();
            sg_read_flat_list(in, scene, expected_size);
        } else if (token == "<world_size>") {
            math::vector<3, double> size = scene.world_size;
            in >> size[0] >> size[1] >> size[2];
            if (in)
                scene.world_size = size;
            SG_EXPECT_CLOSE(in, "</world_size>");
        } else if (token == "<automation>") {
            scene.get_automation().read_xml(in);
            SG_EXPECT_CLOSE(in, "</automation>");
        } else if (token == "<sg_ui_view_control>") {
            // The older files' separate editor view: read (so the rest stays in step) and left to the editor.
            view_control editor_view;
            editor_view.read_xml(in);
            SG_EXPECT_CLOSE(in, "</sg_ui_view_control>");
        } else if (token == "<sg_ui>") {
            scene.kept_editor_text = sg_read_kept_text(in, "</sg_ui>");
        } else if (token == "<sg_animation_key_interface>") {
            scene.get_animation_key_interface().read_xml(in);
            SG_EXPECT_CLOSE(in, "</sg_animation_key_interface>");
        } else if (token == "<next_ad_id>") {
            int32_t next_ad = scene_graph::next_automation_data_id;
            if (in >> next_ad)
                scene_graph::next_automation_data_id = next_ad;
            SG_EXPECT_CLOSE(in, "</next_ad_id>");
        } else if (token == "<next_primitive_id>") {
            int32_t next = -1;
            if (in >> next)
                read_next_id = next;
            SG_EXPECT_CLOSE(in, "</next_primitive_id>");
        }
    }
    SG_CHECK_CLOSE(token, "</sg>");
    // Ids are how presets, views and outputs name primitives: a file with duplicates or a counter below its
    // largest id would let a later addition share an id.
    scene.check_ids_after_read(read_next_id);
    scene.mask_blending_pending = true;
    observer_manager::instance()->notify(&scene, "DIRTY_NOTIFICATION_MESSAGE");
    return in;
}

std::string scene_graph_to_text(const scene_graph& scene)
{
    std::ostringstream out;
    write_scene_graph_xml(out, scene);
    return out.str();
}

bool scene_graph_from_text(const std::string& text, scene_graph& scene)
{
    std::istringstream in(text);
    const std::streampos start = in.tellg();
    read_scene_graph_xml(in, scene);
    return in.tellg() != start || in.eof();
}

} // namespace vesk::sg
