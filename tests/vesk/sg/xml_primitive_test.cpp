// Every kind's element written, read back and written again; hostile texts, older forms, damaged elements and
// failed streams.

#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/curve_primitive.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/primitive_xml.h"
#include "vesk/sg/virtual_camera.h"

#include "tests/support/log_mark.h"
#include "tests/support/stream_rest.h"
#include "tests/support/test_support.h"
#include "tests/support/well_known_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vesk::sg {
namespace {

// Projectors read the display device database in the assets folder, registered as start-up registers it.
[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using vesk::test::log_mark;

std::string text_of(const primitive& p, bool with_children = true)
{
    std::ostringstream out;
    EXPECT_TRUE(write_primitive(out, p, with_children));
    return out.str();
}

std::shared_ptr<primitive> read_back(const std::string& text, int code)
{
    std::shared_ptr<primitive> p = primitive_factory::create(code, "");
    std::istringstream in(text);
    read_primitive(in, *p);
    return p;
}

// Values away from every default in the base part, and in the kind's own part where this file knows it.
void change_fields(primitive& p, int salt)
{
    const double k = 1.0 + salt / 7.0;
    p.set_name("label " + std::to_string(salt));
    p.set_init_pose(matrix3x4{{1, 0, 0, 0.5 * k, 0, 0, -1, 1.0 / 3.0, 0, 1, 0, 2}});
    p.set_pose_matrix(matrix3x4{{0, 1, 0, 1, -1, 0, 0, 2, 0, 0, 1, 3}});
    p.set_transformation_freeze(matrix3x4{{2, 0, 0, 0.1, 0, 2, 0, 0.2, 0, 0, 2, 0.3}});
    p.set_translation_abs(vector3{{k, -2 * k, 0.1}}, false);
    p.set_scale_abs(vector3{{0.5, 1.5, k}}, false);
    p.set_rotation_abs(vector3{{10, 200, -30.25}}, false);
    p.set_axis_rotation(vector3{{0, 1, 0}});
    p.set_axis_rotation_angle(12.5, false);
    p.set_scale_freeze(vector3{{1, 2, 3}});
    p.set_tco(vector3{{0.25, 0.5, 0.75}});
    p.set_translation_offset(vector3{{0.01, 0.02, 0.03}});
    p.set_rotation_offset(vector3{{1, 2, 3}});
    p.set_rotation_angle_offset(4);
    p.set_tex_transfer_start(vector2{{0.1, 0.2}});
    p.set_tex_transfer_end(vector2{{0.9, 0.8}});
    p.set_opacity(0.625, false);
    p.set_silhouette_opacity(0.3);
    p.set_silhouette_pj_size(2.5);
    p.set_max_speed_t(6);
    p.set_max_acc_t(3);
    p.set_max_speed_r(7);
    p.set_max_acc_r(4);
    p.set_max_speed_s(8);
    p.set_max_acc_s(5);
    p.set_v_radius(0.75);
    p.set_v_sigma(0.2);
    p.set_v_gauss_norm(0.5);
    p.set_v_fade_time(3);
    p.set_v_max_passive_distance(0.4);
    p.set_v_max_track(5);
    p.set_normalize_tex(true);
    p.set_fade_bbox(17);
    p.set_silh_aa(false);
    p.set_model_culling(true);
    p.set_front_face_culling(true);
    p.sel = p.sel_anim = p.rse = p.ipt = true;
    p.get_varnix_automation_data().active = true;
    p.get_varnix_automation_data().max_error = 3.5;
    p.get_varnix_automation_data().lt[2] = 9;
    p.set_pix_res(vector2{{1280, 720}});
    p.scale_locked = p.resolution_aspect_ratio_locked = true;
    p.smd = "free text";
    p.add_default_automation_data();
    p.get_automation_data(1)->axis = 4;
    p.get_automation_data(1)->src_v2 = 255;
    p.get_automation_data(1)->curve.push_back(
        automation_curve_point{vector2{{0.5, 0.7}}, vector2{{0.4, 0.6}}, vector2{{0.6, 0.8}}});
    p.toggle_point_at(vector3{{1, 2, 3}}, false);
    p.toggle_point_at(vector3{{-1, 0.5, 4}}, false);
    p.get_own_points()[1].id = 12;
    p.update_rigid_points();
    std::vector<vertex_info> infos(2);
    infos[0].pos = vector3{{1, 1, 1}};
    infos[0].weights = {vertex_weight{0, 0.5, 12}, vertex_weight{1, 1.5, -1}};
    infos[1].pos = vector3{{2, 2, 2}};
    p.set_vertex_info(infos, 1);
    p.ucsx = p.ucsy = true;
    p.csbbti = matrix3x4{{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7}};
    p.csbbm.extend(vector2{{0.2, 0.3}});
    p.csbbm.extend(vector2{{0.6, 0.9}});
    p.csbbo = vector2{{0.05, -0.05}};
    p.get_keys().add_key("second key");
    p.ambiant_c = vector3{{0.2, 0.3, 0.4}};
    p.diffuse_c = vector3{{0.5, 0.6, 0.7}};
    p.specular_c = vector3{{0.8, 0.9, 1.0}};
    p.specular_decay = 0.35;
    p.children_collapsed = true;
    p.id = 100 + salt;

    if (auto* n = dynamic_cast<null_primitive*>(&p))
        n->set_lt_id(5);
    if (auto* l = dynamic_cast<led_processor*>(&p)) {
        l->calib_view = false;
        l->brightness = 0.1;
        l->contrast = 1.2;
        l->out_w = 3840;
        l->out_h = 2160;
        l->w_off = 10;
        l->h_off = -20;
    }
    if (auto* c = dynamic_cast<corvax_primitive*>(&p)) {
        c->grid_opacity = 0.5;
        c->grid_resolution = 20;
        c->hide_rigid_points = true;
        c->show_trackers_ids = false;
        c->use_dynamic_rigid_points = true;
        c->lfi = 3;
    }
    if (auto* m = dynamic_cast<measurement_primitive*>(&p)) {
        m->line_broken = true;
        m->render_enabled = true;
        m->points[1] = measurement_point{7, vector3{{3, 4, 0}}, 11};
        m->points[2].position = vector3{{1, 1, 0}};
    }
    if (auto* c = dynamic_cast<curve_primitive*>(&p)) {
        c->current_position = 0.4;
        c->direction_axis = 4;
    }
}

struct kind_case {
    int code;    // factory code
    int read_as; // code to make the reader with (the type it reports)
};

const kind_case every_kind[] = {{0, 0}, {1, 1}, {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
                                {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 1}};

TEST(xml_primitive, every_kind_reads_back_what_it_wrote_and_writes_it_again_identically)
{
    for (const kind_case& k : every_kind) {
        std::shared_ptr<primitive> p = primitive_factory::create(k.code, "kind " + std::to_string(k.code));
        ASSERT_NE(p, nullptr) << k.code;
        change_fields(*p, k.code);
        const std::string first = text_of(*p);
        log_mark mark;
        std::shared_ptr<primitive> q = read_back(first, k.read_as);
        EXPECT_FALSE(mark.any_containing("VESK_ASSERT")) << "code " << k.code << "\n" << first;
        EXPECT_EQ(q->type(), p->type());
        EXPECT_EQ(text_of(*q), first) << "code " << k.code;
        // A few fields checked by value as well as by text.
        EXPECT_EQ(q->id, p->id);
        EXPECT_EQ(q->get_name(), p->get_name());
        EXPECT_EQ(q->get_own_points(), p->get_own_points());
        EXPECT_EQ(q->get_vertex_info_list(), p->get_vertex_info_list());
        EXPECT_EQ(q->get_automation_data_list(), p->get_automation_data_list());
        EXPECT_EQ(q->get_varnix_automation_data(), p->get_varnix_automation_data());
        EXPECT_EQ(q->get_keys().size(), p->get_keys().size());
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(q->get_local_matrix(true)[i], p->get_local_matrix(true)[i]) << "code " << k.code;
        EXPECT_DOUBLE_EQ(q->get_opacity(), 0.625);
    }
}

TEST(xml_primitive, a_tree_of_every_kind_keeps_its_children_their_ids_and_order)
{
    null_primitive root("root");
    std::shared_ptr<primitive> last;
    for (const kind_case& k : every_kind) {
        std::shared_ptr<primitive> p = primitive_factory::create(k.code, "child " + std::to_string(k.code));
        change_fields(*p, k.code);
        p->id = 500 + k.code;
        root.add_child(p);
        last = p;
    }
    // a grandchild below the last child
    auto grandchild = std::make_shared<null_primitive>("grandchild");
    grandchild->id = 999;
    last->add_child(grandchild);

    const std::string first = text_of(root);
    null_primitive copy("");
    std::istringstream in(first);
    read_primitive(in, copy);
    EXPECT_EQ(text_of(copy), first);
    ASSERT_EQ(copy.get_children().size(), std::size(every_kind));
    for (size_t i = 0; i < std::size(every_kind); ++i) {
        EXPECT_EQ(copy.get_children()[i]->id, 500 + every_kind[i].code);
        EXPECT_EQ(copy.get_children()[i]->get_parent(), &copy);
    }
    EXPECT_NE(copy.find_by_id(999), nullptr);

    // Without children the element ends after the colours.
    const std::string alone = text_of(root, false);
    EXPECT_EQ(alone.find("<children>"), std::string::npos);
    EXPECT_EQ(alone.find("<children_collapsed>"), std::string::npos);
    root.clear_children_recursive();
    copy.clear_children_recursive();
}

TEST(xml_primitive, hostile_texts_survive_and_the_element_stays_well_formed)
{
    VESK_REQUIRE_TOOL(test::missing_program("xmllint", "libxml2-utils"));
    const std::string names[] = {
        "a < b & c > d", "two\nlines",        "</label>",    "line\n</primitive>\n<id>\n666",
        "  padded  ",    "&amp; stays &amp;", "crlf\r\nend",
    };
    test::temp_dir dir;
    const char* source = std::getenv("VESK_SOURCE_DIR");
    const std::string tokens_script = std::string(source ? source : ".") + "/tests/vesk/sg/xml_tokens.py";
    for (const std::string& name : names) {
        null_primitive p("model");
        p.set_name(name);
        p.smd = name;
        p.get_keys().get_current_key()->name = name;
        const std::string text = text_of(p);
        std::shared_ptr<primitive> q = read_back(text, null_primitive_type);
        EXPECT_EQ(q->get_name(), name);
        EXPECT_EQ(q->smd, name);
        EXPECT_EQ(q->get_keys().get_current_key()->name, name);
        EXPECT_EQ(q->id, -1) << "a text value changed a field outside it";
        const std::string file = (dir.path() / "p.xml").string();
        test::write_file(file, text);
        EXPECT_EQ(test::run_command("xmllint --noout " + file + " 2>/dev/null"), 0) << text;
        EXPECT_EQ(test::command_output("/usr/bin/python3 " + tokens_script + " " + file), "balanced\n") << text;
    }
}

TEST(xml_primitive, older_forms_still_read)
{
    log_mark mark;
    // "<object>" as the base element, "Plan 3D", an unescaped text, <ps_item>, the single <automation_data>, and
    // tracker ids without <id_version> (old light-tracker codes).
    const std::string old =
        "<null_primitive>\n<base>\n<object>\n<model_name>\nPlan 3D\n</model_name>\n<label>\nFish & Chips\n</label>\n"
        "<ps_item_v2> 71 1 2 3</ps_item_v2>\n<ps_item>\n4 5 6\n</ps_item>\n"
        "<automation_data>\n<axis>\n2\n</axis>\n<src_v2>\n10\n</src_v2>\n</automation_data>\n"
        "<unknown_tag>\n1 2 3\n</unknown_tag>\n</object>\n</base>\n<lt_id>\n4\n</lt_id>\n</null_primitive>\n";
    std::shared_ptr<primitive> p = read_back(old, null_primitive_type);
    EXPECT_EQ(p->get_model_name(), "Plane");
    EXPECT_EQ(p->get_name(), "Fish & Chips");
    ASSERT_EQ(p->get_own_points().size(), 2u);
    EXPECT_EQ(p->get_own_points()[0].id, 2); // code 71 is display id 2
    EXPECT_EQ(p->get_own_points()[1].id, -1);
    EXPECT_EQ(p->get_own_points()[1].position, (vector3{{4, 5, 6}}));
    ASSERT_EQ(p->get_automation_data_list().size(), 1u);
    EXPECT_EQ(p->get_automation_data_list()[0].axis, 2);
    EXPECT_EQ(dynamic_cast<null_primitive&>(*p).get_lt_id(), 4);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT"));

    // Version 1 keeps the ids; a version above 1 keeps them and warns.
    for (int version : {1, 2}) {
        log_mark versions;
        const std::string text = "<primitive>\n<id_version>\n" + std::to_string(version) +
                                 "\n</id_version>\n<ps_item_v2> 71 1 2 3</ps_item_v2>\n</primitive>\n";
        null_primitive q("q");
        std::istringstream in(text);
        q.primitive::load(in);
        EXPECT_EQ(q.get_own_points()[0].id, 71);
        EXPECT_EQ(versions.any_containing("primitive::load() : Invalid Light Tracker ID version."), version == 2);
    }
}

TEST(xml_primitive, a_damaged_value_or_closing_tag_is_logged_and_the_rest_still_reads)
{
    null_primitive source("model");
    change_fields(source, 1);
    auto child = std::make_shared<null_primitive>("child");
    child->id = 77;
    source.add_child(child);
    std::string text = text_of(source);
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("<v_radius>\n0.75\n</v_radius>", "<v_radius>\nnot-a-number\n</v_radius>");
    replace("</silh_aa>", "</silh_a>");

    log_mark mark;
    std::shared_ptr<primitive> p = read_back(text, null_primitive_type);
    EXPECT_TRUE(mark.any_containing("<v_radius>"));
    EXPECT_TRUE(mark.any_containing("token == ::std::string( \"</silh_aa>\" )"));
    EXPECT_DOUBLE_EQ(p->get_v_radius(), 0.5);  // the damaged value keeps the default
    EXPECT_DOUBLE_EQ(p->specular_decay, 0.35); // fields after the damage still read
    EXPECT_DOUBLE_EQ(p->get_v_sigma(), 0.2);
    EXPECT_NE(p->find_by_id(77), nullptr);
    EXPECT_EQ(dynamic_cast<null_primitive&>(*p).get_lt_id(), 5);
    source.clear_children_recursive();
    p->clear_children_recursive();
}

TEST(xml_primitive, a_reader_leaves_a_stream_on_another_element_where_it_was)
{
    for (const kind_case& k : every_kind) {
        std::shared_ptr<primitive> p = primitive_factory::create(k.read_as, "");
        std::istringstream in("<something_else>\n1\n</something_else>\n");
        p->load(in);
        EXPECT_EQ(vesk::test::rest_of(in), "<something_else>\n1\n</something_else>\n") << k.code;
    }
}

TEST(xml_primitive, a_stream_that_refuses_the_data_is_reported_to_the_caller_and_logged)
{
    null_primitive p("p");
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    log_mark mark;
    EXPECT_FALSE(write_primitive(full, p));
    EXPECT_TRUE(mark.any_containing("could not be written completely"));
}

TEST(xml_primitive, a_measurement_always_writes_three_points)
{
    measurement_primitive m("m");
    m.points.resize(1);
    m.points[0].position = vector3{{1, 2, 3}};
    const std::string text = text_of(m);
    for (const char* tag : {"<start_position_info>", "<final_position_info>", "<angle_position_info>"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag;
    std::shared_ptr<primitive> q = read_back(text, measurement_type);
    const auto& points = dynamic_cast<measurement_primitive&>(*q).points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].position, (vector3{{1, 2, 3}}));
    EXPECT_EQ(points[2], measurement_point{});
    // The points stand in for the model's vertices.
    q->set_translation_abs(vector3{{10, 0, 0}}, false);
    EXPECT_EQ(q->get_world_model_vertices()[0], (vector3{{11, 2, 3}}));
}

} // namespace
} // namespace vesk::sg
