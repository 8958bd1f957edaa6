// The scene's text form <sg>: written, read and written again identically (tree, ids, world size, presets,
// automation, editor text, counters); the id check after each read; the older flat list with parents and
// kinds it never held; missing elements keep their values; damaged and cut text is reported without a crash
// and still leaves a scene with unique ids.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_graph_xml.h"

#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"
#include "tests/support/well_known_folders.h"
#include "tests/vesk/sg/edit_scene_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

namespace vesk::sg {
namespace {

[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using test_scene::add;
using test_scene::shape;
using vesk::test::log_mark;

// A scene away from every default: a projector with two keys and a fixture preset, a group with children, an
// object, an LED processor, two presets, a world size, an automation element and editor text.
void build(scene_graph& scene)
{
    primitive* beamer = add(scene, projector_type, "Projector <A>");
    primitive* group = add(scene, null_primitive_type, "Group");
    primitive* wall = add(scene, default_object_type, "Wall", group);
    add(scene, null_primitive_type, "Inner", group);
    add(scene, led_processor_type, "LED");
    projector_animation_key* key = get_current_projector_key(*beamer);
    key->add_fixture_preset()->items.push_back({wall->id, false});
    beamer->get_keys().add_key("second");
    wall->set_translation_abs(vector3{{1.5, -2.25, 0.125}}, false);
    scene.world_size = vector3{{12.5, 8.0, 30.0}};
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    presets.add_preset("Act 2 </ssk_name>");
    presets.pfod = 0.75;
    std::istringstream automation("<automation>\n<network_id>\n3\n</network_id>\n</automation>\n");
    scene.get_automation().read_xml(automation);
    scene.kept_editor_text = "<sg_ui_data>\n<sg_tm> 2 </sg_tm>\n</sg_ui_data>";
    scene_graph::next_automation_data_id = 31;
}

std::vector<int32_t> ids_in_order(const scene_graph& scene)
{
    std::vector<int32_t> ids;
    for (const primitive* prim : scene.get_primitive_list())
        ids.push_back(prim->id);
    return ids;
}

bool ids_unique(const scene_graph& scene)
{
    std::set<int32_t> seen;
    for (const primitive* prim : scene.collect_primitives())
        if (prim->id < 1 || !seen.insert(prim->id).second)
            return false;
    return seen.empty() || scene.get_next_primitive_id() > *seen.rbegin();
}

TEST(sg_xml, written_read_and_written_again_is_identical)
{
    scene_graph scene;
    build(scene);
    const std::string text = scene_graph_to_text(scene);
    EXPECT_EQ(text.rfind("<sg>\n<root_primitive>\n", 0), 0u);
    EXPECT_NE(text.find("\n<next_primitive_id>\n6\n</next_primitive_id>\n</sg>\n"), std::string::npos) << text;

    scene_graph::next_automation_data_id = 1;
    scene_graph back;
    test_scene::message_counter messages;
    log_mark mark;
    back.mask_blending_pending = false;
    ASSERT_TRUE(scene_graph_from_text(text, back));
    EXPECT_FALSE(mark.any_containing("expected")) << "no closing tag reported";
    EXPECT_FALSE(mark.any_containing("token =="));
    EXPECT_EQ(shape(back), shape(scene));
    EXPECT_EQ(ids_in_order(back), ids_in_order(scene));
    EXPECT_EQ(back.get_next_primitive_id(), 6);
    EXPECT_EQ(scene_graph::next_automation_data_id, 31);
    EXPECT_EQ(back.world_size, scene.world_size);
    EXPECT_EQ(back.get_automation().get_network_id(), 3);
    EXPECT_EQ(back.get_animation_key_interface().get_preset_names(),
              (std::vector<std::string>{"Scene Preset 0", "Act 2 </ssk_name>"}));
    EXPECT_EQ(back.get_primitive(3)->get_translation_abs(), scene.get_primitive(3)->get_translation_abs());
    EXPECT_EQ(back.get_primitive(1)->get_name(), "Projector <A>");
    EXPECT_TRUE(back.mask_blending_pending);
    EXPECT_EQ(messages.count("DIRTY_NOTIFICATION_MESSAGE"), 1);
    EXPECT_EQ(scene_graph_to_text(back), text);

    const char* source = std::getenv("VESK_SOURCE_DIR");
    const std::string tokens_script = std::string(source ? source : ".") + "/tests/vesk/sg/xml_tokens.py";
    test::temp_dir dir;
    const std::string path = dir.file("scene.txt");
    test::write_file(path, text);
    EXPECT_EQ(test::run_command("/usr/bin/python3 " + tokens_script + " " + path + " >/dev/null"), 0);
}

TEST(sg_xml, a_stream_without_sg_is_left_where_it_was)
{
    scene_graph scene;
    add(scene, null_primitive_type, "Kept");
    std::istringstream in("<scene> <sg> </sg>");
    read_scene_graph_xml(in, scene);
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_EQ(shape(scene), "1");
}

TEST(sg_xml, the_id_check_runs_after_every_read)
{
    // A root with children of the given ids (written by a scene, then the ids edited as a file might hold
    // them), with or without a <next_primitive_id>.
    struct id_case {
        std::vector<int32_t> ids;
        int32_t next_in_file; // -1: not in the file
        std::vector<int32_t> ids_after;
        int32_t next_after;
        int renumbered;
    };
    const id_case cases[] = {
        {{3, 9, 4}, -1, {3, 9, 4}, 10, 0}, {{}, -1, {}, 1, 0}, {{3, 9, 4}, 50, {3, 9, 4}, 50, 0},
        {{3, 3, 4}, 2, {3, 5, 4}, 6, 1}, // a duplicate and a counter below the largest id
        {{0, 2}, 2, {3, 2}, 4, 1},       // an id below 1
    };
    for (const id_case& c : cases) {
        scene_graph source;
        for (size_t i = 0; i < c.ids.size(); ++i)
            add(source, null_primitive_type, "p" + std::to_string(i));
        std::string text = scene_graph_to_text(source);
        // Rewrite the <key> of each child and the counter.
        size_t at = 0;
        for (const int32_t id : c.ids) {
            at = text.find("<key> ", at);
            const size_t end = text.find(" </key>", at);
            text.replace(at, end - at, "<key> " + std::to_string(id));
            at = end;
        }
        const size_t counter = text.find("\n<next_primitive_id>");
        text.erase(counter, text.find("</next_primitive_id>\n") + 21 - counter);
        if (c.next_in_file >= 0)
            text.insert(counter,
                        "\n<next_primitive_id>\n" + std::to_string(c.next_in_file) + "\n</next_primitive_id>\n");

        scene_graph scene;
        log_mark mark;
        ASSERT_TRUE(scene_graph_from_text(text, scene));
        EXPECT_EQ(ids_in_order(scene), c.ids_after) << text;
        EXPECT_EQ(scene.get_next_primitive_id(), c.next_after) << text;
        EXPECT_EQ(mark.count_containing("holds the primitive id"), static_cast<size_t>(c.renumbered));
    }
}

TEST(sg_xml, the_older_flat_list_builds_the_tree_and_passes_over_kinds_it_never_held)
{
    const auto saved = [](const primitive& prim) {
        std::ostringstream out;
        prim.save(out, false);
        std::string text = out.str();
        return text;
    };
    const auto with_parent = [](std::string text, int32_t parent) {
        const size_t line = text.find('\n');
        text.insert(line + 1, "<parent_id>\n" + std::to_string(parent) + "\n</parent_id>\n");
        return text;
    };
    object wall("Wall");
    wall.set_name("Wall");
    projector beamer("Projector");
    beamer.set_name("Beamer");
    const auto item = [](int32_t key, int type, const std::string& data) {
        return "<sg_list_iter>\n<key>\n" + std::to_string(key) + "\n</key>\n<type>\n" + std::to_string(type) +
               "\n</type>\n<data>\n" + data + "\n</data>\n</sg_list_iter>\n";
    };
    // A kind the flat list never held, whose data holds tokens the item reader would otherwise take.
    const std::string foreign = "<automation_primitive>\n<key>\n99\n</key>\n<type>\n0\n</type>\n"
                                "<parent_id>\n4\n</parent_id>\n</automation_primitive>";
    const std::string text = "<sg>\n<sg_size>\n4\n</sg_size>\n<sg_list>\n" + item(4, 0, saved(wall)) +
                             item(7, 4, with_parent(saved(beamer), 4)) + item(9, 9, foreign) +
                             item(11, 0, with_parent(saved(wall), 77)) +
                             "</sg_list>\n"
                             "<sg_ui_view_control>\n<view_control>\n</view_control>\n</sg_ui_view_control>\n</sg>\n";
    scene_graph scene;
    log_mark mark;
    ASSERT_TRUE(scene_graph_from_text(text, scene));
    EXPECT_EQ(shape(scene), "4(7) 11");
    EXPECT_EQ(scene.get_primitive(7)->get_name(), "Beamer");
    EXPECT_EQ(scene.get_primitive(7)->type(), projector_type);
    EXPECT_EQ(scene.get_next_primitive_id(), 12);
    EXPECT_FALSE(mark.any_containing("sg_size == iter")) << "the passed-over item counts";
    EXPECT_FALSE(mark.any_containing("token =="));

    // A wrong count is reported; the items stay.
    std::string wrong = text;
    wrong.replace(wrong.find("<sg_size>\n4"), 11, "<sg_size>\n5");
    scene_graph again;
    log_mark wrong_mark;
    scene_graph_from_text(wrong, again);
    EXPECT_TRUE(wrong_mark.any_containing("sg_size == iter"));
    EXPECT_EQ(shape(again), "4(7) 11");
}

TEST(sg_xml, members_without_elements_keep_their_values)
{
    scene_graph scene;
    scene.world_size = vector3{{1.0, 2.0, 3.0}};
    std::istringstream automation("<automation>\n<network_id>\n8\n</network_id>\n</automation>\n");
    scene.get_automation().read_xml(automation);
    add(scene, null_primitive_type, "Gone");
    ASSERT_TRUE(scene_graph_from_text("<sg>\n<unknown>\n1 2\n</unknown>\n</sg>\n", scene));
    EXPECT_EQ(shape(scene), "");
    EXPECT_EQ(scene.world_size, (vector3{{1.0, 2.0, 3.0}}));
    EXPECT_EQ(scene.get_automation().get_network_id(), 8);
    EXPECT_EQ(scene.get_next_primitive_id(), 1);
}

TEST(sg_xml, every_cut_of_a_scene_is_reported_and_leaves_unique_ids)
{
    scene_graph full;
    build(full);
    const std::string text = scene_graph_to_text(full);
    int reported = 0;
    // Every report carries a symbolised backtrace, so a few dozen cuts spread over the text, not every one.
    const size_t step = text.size() / 29 + 1;
    for (size_t cut = 5; cut < text.size(); cut += step) {
        scene_graph scene;
        test_scene::message_counter messages;
        log_mark mark;
        scene_graph_from_text(text.substr(0, cut), scene);
        EXPECT_TRUE(ids_unique(scene)) << cut;
        EXPECT_EQ(messages.count("DIRTY_NOTIFICATION_MESSAGE"), 1) << cut;
        EXPECT_TRUE(scene.mask_blending_pending);
        reported += mark.any_containing("</sg>") ? 1 : 0;
        // Adding after a damaged read never reuses an id.
        add(scene, null_primitive_type, "after");
        EXPECT_TRUE(ids_unique(scene)) << cut;
    }
    EXPECT_GT(reported, 0);
}

} // namespace
} // namespace vesk::sg
