// The key forms: <pski_save>, <pski_iter>, <pak>, <lpak>, <vi> and <wi>: round trips, older forms, names
// that look like tags, damaged elements.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/view_control.h"

#include "tests/support/log_mark.h"
#include "tests/support/stream_rest.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::sg {
namespace {

using vesk::test::log_mark;
using vesk::test::rest_of;

std::string written(const animation_key_list& list)
{
    std::ostringstream out;
    list.write_xml(out);
    return out.str();
}

animation_key_list read_list(const std::string& text)
{
    animation_key_list list;
    std::istringstream in(text);
    list.read_xml(in);
    return list;
}

// A list with one key of every kind, every field away from its default.
animation_key_list full_list()
{
    animation_key_list list;
    list.key_type = primitive_key_kind;
    list.add_key("Plain < & </name> key");
    auto* plain = list.get_current_key();
    plain->translate = vector3{{1.5, -2.0, 1.0 / 3.0}};
    plain->scale = vector3{{2.0, 2.0, 0.5}};
    plain->rotate = vector3{{10.0, 20.0, 30.0}};
    plain->axis_rotate_angle = 45.0;
    plain->opacity = 0.6;
    plain->opacity_dur = 3.5;

    auto projector = std::make_unique<projector_animation_key>("  Stage\nleft  ", 4);
    projector->fix_track_mode = 2;
    projector->fix_screen_id = 8;
    projector->fix_tel_id = 9;
    projector->fix_st_enable = true;
    projector->fix_target_diameter = 0.4;
    projector->fix_target_vertical_dampening = 0.2;
    projector->fix_target_min_distance_tracking = 0.05;
    projector->fix_fade_input_dimmer = true;
    projector->fix_flip_fade_angle = 25.0;
    projector->fix_flip_quick_tilt = false;
    projector->fix_flip_fade_time = 1.25;
    projector->fix_flip_ease_in = 0.5;
    projector->fix_flip_ease_out = 0.75;
    projector->fix_block_in = 0.1;
    projector->fix_block_out = 0.2;
    projector->blob_dist = 1.0;
    projector->blob_time = 2.0;
    projector->blob_diam = 3.0;
    projector->track_fade = 1.0;
    projector->tracker_lost_fade_in = 0.3;
    projector->tracker_lost_fade_out = 0.7;
    projector->fix_center = vector3{{1.0, 2.0, 3.0}};
    projector->fix_direction = vector3{{0.0, -1.0, 0.0}};
    projector->fix_up_vector = vector3{{0.0, 0.0, 1.0}};
    projector->fix_pt = vector2{{120.0, 45.0}};
    projector->fix_to = vector3{{0.1, 0.2, 0.3}};
    projector->fix_vc = 1;
    projector->fix_rt_calib = true;
    projector->view_controls[0].view_fovy = 35.0;
    projector->add_view_control()->distance = 7.0;
    projector->add_fixture_preset()->pan = 0.25;
    projector->add_fixture_preset()->tilt = 0.5;
    projector->add_visibility_id(11);
    projector->cur_vc = 0;
    projector->cur_fd = 0;
    projector->set_fixture_id(5);
    list.keys.push_back(std::move(projector));

    auto led = std::make_unique<led_processor_animation_key>("", 6);
    led->add_quad(nullptr)->prim = 12;
    led->add_quad(nullptr)->orientation = 1;
    led->add_linked_id(10);
    led->add_linked_id(20);
    led->cur_pr = 1;
    led->cur_q = 0;
    list.keys.push_back(std::move(led));
    list.current_id = 4;
    list.auto_save_locked = true;
    return list;
}

TEST(keys_xml, a_list_of_every_kind_reads_back_equal_and_writes_back_identical)
{
    const animation_key_list list = full_list();
    const std::string text = written(list);
    EXPECT_LT(text.find("<pski_iter>"), text.find("<pjakt_iter>"));
    EXPECT_LT(text.find("<pjakt_iter>"), text.find("<lpakt_iter>"));
    EXPECT_NE(text.find("<auto_save_locked>\n1\n</auto_save_locked>\n</pski_save>\n"), std::string::npos);

    log_mark mark;
    const animation_key_list read = read_list(text);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT")) << mark.lines().front();
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read.current_id, 4);
    EXPECT_EQ(read.key_type, primitive_key_kind);
    EXPECT_TRUE(read.auto_save_locked);

    const auto* plain = read.keys[0].get();
    EXPECT_EQ(plain->type(), primitive_key_kind);
    EXPECT_EQ(plain->name, "Plain < & </name> key");
    EXPECT_EQ(plain->translate, list.keys[0]->translate);
    EXPECT_EQ(plain->scale, list.keys[0]->scale);
    EXPECT_EQ(plain->rotate, list.keys[0]->rotate);
    EXPECT_EQ(plain->axis_rotate_angle, 45.0);
    EXPECT_EQ(plain->opacity, 0.6);
    EXPECT_EQ(plain->opacity_dur, 3.5);

    ASSERT_EQ(read.keys[1]->type(), projector_key_kind);
    const auto& p = static_cast<const projector_animation_key&>(*read.keys[1]);
    const auto& q = static_cast<const projector_animation_key&>(*list.keys[1]);
    EXPECT_EQ(p.name, "  Stage\nleft  ");
    EXPECT_EQ(p.id, 4);
    EXPECT_EQ(p.fix_track_mode, 2);
    EXPECT_EQ(p.fix_screen_id, 8);
    EXPECT_EQ(p.fix_tel_id, 9);
    EXPECT_TRUE(p.fix_st_enable);
    EXPECT_EQ(p.fix_target_diameter, q.fix_target_diameter);
    EXPECT_EQ(p.fix_target_vertical_dampening, q.fix_target_vertical_dampening);
    EXPECT_EQ(p.fix_target_min_distance_tracking, q.fix_target_min_distance_tracking);
    EXPECT_TRUE(p.fix_fade_input_dimmer);
    EXPECT_EQ(p.fix_flip_fade_angle, 25.0);
    EXPECT_FALSE(p.fix_flip_quick_tilt);
    EXPECT_EQ(p.fix_flip_fade_time, q.fix_flip_fade_time);
    EXPECT_EQ(p.fix_flip_ease_in, q.fix_flip_ease_in);
    EXPECT_EQ(p.fix_flip_ease_out, q.fix_flip_ease_out);
    EXPECT_EQ(p.fix_block_in, q.fix_block_in);
    EXPECT_EQ(p.fix_block_out, q.fix_block_out);
    EXPECT_EQ(p.blob_dist, q.blob_dist);
    EXPECT_EQ(p.blob_time, q.blob_time);
    EXPECT_EQ(p.blob_diam, q.blob_diam);
    EXPECT_EQ(p.track_fade, q.track_fade);
    EXPECT_EQ(p.tracker_lost_fade_in, 0.3);
    EXPECT_EQ(p.tracker_lost_fade_out, 0.7);
    EXPECT_EQ(p.fix_id, 5);
    EXPECT_EQ(p.fix_center, q.fix_center);
    EXPECT_EQ(p.fix_direction, q.fix_direction);
    EXPECT_EQ(p.fix_up_vector, q.fix_up_vector);
    EXPECT_EQ(p.fix_pt, q.fix_pt);
    EXPECT_EQ(p.fix_to, q.fix_to);
    EXPECT_EQ(p.fix_vc, 1);
    EXPECT_TRUE(p.fix_rt_calib);
    // Exactly the file's views and presets (not the constructor's default view besides), and its indices.
    ASSERT_EQ(p.get_view_control_count(), 2);
    EXPECT_TRUE(p.view_controls[0] == q.view_controls[0]);
    EXPECT_EQ(p.view_controls[1].distance, 7.0);
    EXPECT_EQ(p.view_controls[1].calib_interface.get_linked_fixture_id(), 5);
    ASSERT_EQ(p.get_fixture_preset_count(), 2);
    EXPECT_EQ(p.fixture_presets, q.fixture_presets);
    EXPECT_EQ(p.cur_vc, 0);
    EXPECT_EQ(p.cur_fd, 0);

    ASSERT_EQ(read.keys[2]->type(), led_processor_key_kind);
    const auto& l = static_cast<const led_processor_animation_key&>(*read.keys[2]);
    const auto& m = static_cast<const led_processor_animation_key&>(*list.keys[2]);
    EXPECT_EQ(l.name, "no name"); // an empty name comes back as "no name"
    EXPECT_EQ(l.quads, m.quads);
    EXPECT_EQ(l.linked_ids, m.linked_ids);
    EXPECT_EQ(l.cur_q, 0);
    EXPECT_EQ(l.next_q_id, 2);

    // write -> read -> write is identical (apart from the empty name, which reads as "no name").
    animation_key_list again = read_list(text);
    again.keys[2]->name.clear();
    EXPECT_EQ(written(again), text);
}

TEST(keys_xml, the_written_list_is_well_formed_xml)
{
    VESK_REQUIRE_TOOL(test::missing_program("xmllint", "libxml2-utils"));
    test::temp_dir folder;
    const std::string path = folder.file("keys.xml");
    test::write_file(path, written(full_list()));
    EXPECT_EQ(test::run_command("xmllint --noout " + path + " 2>&1"), 0)
        << test::command_output("xmllint --noout " + path + " 2>&1");
}

TEST(keys_xml, the_current_linked_id_of_an_led_key_comes_back_as_its_row)
{
    // <cur_pr> holds the linked id at the current row; reading it as a row would point past the list.
    led_processor_animation_key key("LED", 1);
    key.add_linked_id(10);
    key.add_linked_id(20);
    key.add_linked_id(30);
    key.cur_pr = 1;
    std::ostringstream out;
    key.write_xml(out);
    EXPECT_NE(out.str().find("<cur_pr> 20 </cur_pr>"), std::string::npos);

    const std::pair<int32_t, int32_t> rows[] = {{0, 0}, {1, 1}, {2, 2}, {-1, -1}, {7, -1}};
    for (const auto& [row, expected] : rows) {
        key.cur_pr = row;
        std::ostringstream text;
        key.write_xml(text);
        led_processor_animation_key read("x", -1);
        std::istringstream in(text.str());
        read.read_xml(in);
        EXPECT_EQ(read.cur_pr, expected) << row;
        EXPECT_EQ(read.get_current_linked_id(), key.get_current_linked_id()) << row;
    }
}

TEST(keys_xml, older_and_partial_forms_read)
{
    struct form_case {
        const char* text;
        std::function<void(const animation_key_list&)> check;
    };
    const form_case cases[] = {
        {"<pski_save> <::vesk::system::key_type> 2 </::vesk::system::key_type> </pski_save>",
         [](const animation_key_list& l) { EXPECT_EQ(l.key_type, 2); }},
        {"<pski_save> <key_type> 1 </key_type> </pski_save>",
         [](const animation_key_list& l) { EXPECT_EQ(l.key_type, 1); }},
        {"<pski_save> <pski_iter> <opacity> 0.5 </opacity> </pski_iter> </pski_save>",
         [](const animation_key_list& l) {
             ASSERT_EQ(l.size(), 1);
             EXPECT_EQ(l.keys[0]->name, "State Key");
             EXPECT_EQ(l.keys[0]->id, -1);
             EXPECT_EQ(l.keys[0]->opacity, 0.5);
         }},
        {"<pski_save> <pjakt_iter> <pak> <tracker_lost_fade> 1.5 </tracker_lost_fade> </pak> </pjakt_iter> "
         "</pski_save>",
         [](const animation_key_list& l) {
             ASSERT_EQ(l.size(), 1);
             const auto& p = static_cast<const projector_animation_key&>(*l.keys[0]);
             EXPECT_EQ(p.tracker_lost_fade_in, 1.5);
             EXPECT_EQ(p.tracker_lost_fade_out, 1.5);
             // No <vc_iter>: the reader emptied the list, so there is no view at all.
             EXPECT_EQ(p.get_view_control_count(), 0);
             EXPECT_EQ(p.get_current_fixture_preset(), nullptr);
             EXPECT_EQ(p.twister.get_x_axis_control_points(), 6); // no <twister>: the default grid stays
         }},
        {"<pski_save> <lpakt_iter> <lpak> <q_iter> <lpq> <id> 3 </id> </lpq> </q_iter> <q_iter> <lpq> <id> 7 "
         "</id> </lpq> </q_iter> <next_q_id> 2 </next_q_id> </lpak> </lpakt_iter> </pski_save>",
         [](const animation_key_list& l) {
             ASSERT_EQ(l.size(), 1);
             EXPECT_EQ(static_cast<const led_processor_animation_key&>(*l.keys[0]).next_q_id, 8);
         }},
    };
    for (const auto& c : cases) {
        log_mark mark;
        c.check(read_list(c.text));
        EXPECT_FALSE(mark.any_containing("VESK_ASSERT")) << c.text;
    }
}

TEST(keys_xml, a_missing_opening_tag_leaves_list_and_stream_untouched)
{
    animation_key_list list;
    list.add_key("Keep");
    std::istringstream in("<primitive_pski> <pski_save> </pski_save>");
    list.read_xml(in);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(rest_of(in), "<primitive_pski> <pski_save> </pski_save>");
}

TEST(keys_xml, a_damaged_element_is_reported_and_the_rest_still_reads)
{
    log_mark mark;
    const auto list = read_list("<pski_save>\n<pski_iter>\n<name>\nA\n</name>\n<id> 3 </idd>\n<opacity>\n0.5\n"
                                "</opacity>\n</pski_iter>\n<pski_iter>\n<name>\nB\n</name>\n<id> 4 </id>\n"
                                "</pski_iter>\n<current_id>\n4\n</current_id>\n</pski_save>\n");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.keys[0]->id, 3);
    EXPECT_EQ(list.keys[0]->opacity, 0.5);
    EXPECT_EQ(list.keys[1]->name, "B");
    EXPECT_EQ(list.current_id, 4);
    EXPECT_TRUE(mark.any_containing("</id>"));
    EXPECT_TRUE(mark.any_containing("animation_key_text.cpp"));

    // A number that does not read ends every loop; what was read stays.
    log_mark second;
    const auto cut = read_list("<pski_save> <pski_iter> <id> 5 </id> <opacity> oops </opacity> </pski_iter> "
                               "<current_id> 5 </current_id> </pski_save>");
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut.keys[0]->id, 5);
    EXPECT_EQ(cut.current_id, -1);
    EXPECT_TRUE(second.any_containing("VESK_ASSERT"));
}

TEST(keys_xml, vertex_records_read_values_written_against_their_closing_tags)
{
    vertex_info info;
    info.pos = vector3{{0.5, -1.0, 1e-9}};
    info.weights = {vertex_weight{2, 0.25, 7}, vertex_weight{0, 1.0 / 3.0, -1}};
    std::ostringstream out;
    info.write_xml(out);
    EXPECT_NE(out.str().find("<psi>\n2</psi>"), std::string::npos);
    std::istringstream in(out.str());
    vertex_info read;
    log_mark mark;
    read.read_xml(in);
    EXPECT_EQ(read, info);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT"));
}

} // namespace
} // namespace vesk::sg
