// Editing the scene's tree: adding, duplicating, moving, grouping and deleting keep ids, presets and the
// displays' projector keys consistent; refused edits change nothing and use no id.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_graph_edit.h"
#include "vesk/sg/view_control.h"

#include "tests/support/log_mark.h"
#include "tests/support/well_known_folders.h"
#include "tests/vesk/sg/edit_scene_support.h"

#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using test_scene::add;
using test_scene::shape;
using vesk::test::log_mark;

TEST(edit_add, a_primitive_already_in_any_tree_is_refused_before_an_id_or_preset_entry_is_used)
{
    scene_graph other;
    primitive* group = add(other, null_primitive_type, "Group");
    primitive* member = add(other, null_primitive_type, "Member", group);
    const std::shared_ptr<primitive> held = member->get_shared_self();

    scene_graph scene;
    add(scene, null_primitive_type, "First");
    const int32_t next = scene.get_next_primitive_id();
    const size_t entries = scene.get_animation_key_interface().get_current_preset()->entries.size();
    log_mark mark;
    EXPECT_FALSE(scene.add_primitive(held, false));
    EXPECT_TRUE(mark.any_containing("already in the scene or another tree"));
    // Nothing used here, nothing taken from the other scene.
    EXPECT_EQ(scene.get_next_primitive_id(), next);
    EXPECT_EQ(scene.get_animation_key_interface().get_current_preset()->entries.size(), entries);
    EXPECT_EQ(shape(scene), "1");
    EXPECT_EQ(member->id, 2);
    EXPECT_EQ(member->get_parent(), group);
    EXPECT_EQ(shape(other), "1(2)");
}

TEST(edit_add, a_model_with_children_takes_ids_in_pre_order_and_itself_last)
{
    scene_graph scene;
    scene.set_next_primitive_id(5);
    auto model = scene_graph::create_primitive(null_primitive_type, "Model");
    auto part_a = scene_graph::create_primitive(null_primitive_type, "A");
    auto part_b = scene_graph::create_primitive(null_primitive_type, "B");
    model->add_child(part_a);
    part_a->add_child(part_b);
    ASSERT_TRUE(scene.add_primitive(model, true));
    EXPECT_EQ(part_a->id, 5);
    EXPECT_EQ(part_b->id, 6);
    EXPECT_EQ(model->id, 7);
    EXPECT_EQ(scene.get_next_primitive_id(), 8);
    EXPECT_EQ(scene.get_selected_primitive_ids().size(), 3u);
    for (const auto& entry : scene.get_animation_key_interface().get_current_preset()->entries)
        EXPECT_EQ(entry.fix_preset_id, -1);
}

TEST(edit_move, moves_into_before_and_after_keep_list_order_and_refuse_cycles)
{
    struct move_case {
        const char* what;
        std::vector<int32_t> ids;
        int32_t target;
        bool after;
        bool into;
        bool done;
        const char* shape;
    };
    // Start: 1(2 3) 4 5(6)
    const move_case cases[] = {
        {"into: first children in list order", {4, 2}, 5, false, true, true, "1(3) 5(4 2 6)"},
        {"before the target", {5, 4}, 1, false, false, true, "5(6) 4 1(2 3)"},
        {"after the target", {2}, 4, true, false, true, "1(3) 4 2 5(6)"},
        {"after a target that moves too keeps its place", {4, 1}, 4, true, false, true, "4 1(2 3) 5(6)"},
        {"a listed child moves with its parent", {1, 2}, 5, false, true, true, "4 5(1(2 3) 6)"},
        {"into its own descendant", {1}, 2, false, true, false, "1(2 3) 4 5(6)"},
        {"before its own descendant", {5}, 6, false, false, false, "1(2 3) 4 5(6)"},
        {"into itself", {4}, 4, false, true, false, "1(2 3) 4 5(6)"},
        {"into itself among others", {2, 5}, 5, false, true, false, "1(2 3) 4 5(6)"},
        {"a missing target", {4}, 99, false, true, false, "1(2 3) 4 5(6)"},
    };
    for (const move_case& c : cases) {
        scene_graph scene;
        primitive* one = add(scene, null_primitive_type, "1");
        add(scene, null_primitive_type, "2", one);
        add(scene, null_primitive_type, "3", one);
        add(scene, null_primitive_type, "4");
        primitive* five = add(scene, null_primitive_type, "5");
        add(scene, null_primitive_type, "6", five);
        ASSERT_EQ(shape(scene), "1(2 3) 4 5(6)");
        EXPECT_EQ(move_descendants(scene, c.ids, c.target, c.after, c.into), c.done) << c.what;
        EXPECT_EQ(shape(scene), c.shape) << c.what;
        EXPECT_EQ(scene.get_primitive_list().size(), 6u) << c.what;
        for (const primitive* prim : scene.get_primitive_list())
            EXPECT_EQ(scene.get_primitive(prim->id), prim) << c.what;
    }
}

TEST(edit_duplicate, names_take_the_next_free_trailing_number)
{
    struct name_case {
        const char* source;
        std::vector<const char*> others;
        const char* copy;
    };
    const name_case cases[] = {
        {"Screen 3", {"Screen 4"}, "Screen 5"},
        {"Screen", {}, "Screen 1"},
        {"Screen", {"Screen 1"}, "Screen 2"},
        {"Screen 9", {"screen 10"}, "Screen 10"}, // names compare with case
    };
    for (const name_case& c : cases) {
        scene_graph scene;
        primitive* source = add(scene, null_primitive_type, "Null");
        source->set_name(c.source);
        for (const char* other : c.others)
            add(scene, null_primitive_type, "Null")->set_name(other);
        primitive* copy = duplicate_primitive(scene, source->id, -1);
        ASSERT_NE(copy, nullptr) << c.source;
        EXPECT_EQ(copy->get_name(), c.copy) << c.source;
    }
}

TEST(edit_duplicate, the_copy_is_placed_after_the_last_selected_sibling_or_the_source_and_keeps_blending)
{
    scene_graph scene;
    primitive* a = add(scene, null_primitive_type, "A");     // 1
    primitive* b = add(scene, null_primitive_type, "B");     // 2
    primitive* c = add(scene, null_primitive_type, "C");     // 3
    primitive* group = add(scene, null_primitive_type, "G"); // 4
    add(scene, null_primitive_type, "Inner", group);         // 5
    scene.clear_selection();

    // Nothing selected: right after the source.
    primitive* first = duplicate_primitive(scene, a->id, -1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 6);
    EXPECT_EQ(shape(scene), "1 6 2 3 4(5)");

    // The last selected primitive sharing the source's parent is the anchor.
    scene.clear_selection();
    b->sel = true;
    c->sel = true;
    scene_preset* preset = scene.get_animation_key_interface().get_current_preset();
    preset->find_entry(a->id)->bpd.alpha_gamma_new = 1.7;
    preset->find_entry(a->id)->spd = "<dravo> 3 </dravo>";
    primitive* second = duplicate_primitive(scene, a->id, -1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(shape(scene), "1 6 2 3 7 4(5)");
    EXPECT_EQ(second->get_name(), "A 2");
    const sg_animation_key_data* entry = preset->find_entry(second->id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->bpd.alpha_gamma_new, 1.7);
    EXPECT_EQ(entry->spd, "<dravo> 3 </dravo>");
    EXPECT_EQ(entry->fix_preset_id, -1);

    // Into a target: its first child.
    duplicate_primitive(scene, b->id, group->id);
    EXPECT_EQ(shape(scene), "1 6 2 3 7 4(8 5)");
}

TEST(edit_duplicate, missing_and_one_of_a_kind_sources_give_null_and_use_no_id)
{
    scene_graph scene;
    primitive* tracking = add(scene, corvax_primitive_type, "Corvax");
    const int32_t next = scene.get_next_primitive_id();
    for (const int32_t id : {-1, 99, tracking->id})
        EXPECT_EQ(duplicate_primitive(scene, id, -1), nullptr) << id;
    EXPECT_EQ(scene.get_next_primitive_id(), next);
    EXPECT_EQ(scene.get_primitive_list().size(), 1u);
}

TEST(edit_duplicate, automation_entries_take_fresh_program_wide_ids)
{
    scene_graph scene;
    primitive* source = add(scene, null_primitive_type, "Lift");
    source->add_default_automation_data();
    source->add_default_automation_data();
    const size_t count = source->get_automation_data_list().size();
    ASSERT_GE(count, 2u);
    scene_graph::next_automation_data_id = 40;
    primitive* copy = duplicate_primitive(scene, source->id, -1);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->get_automation_data_list().size(), count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(copy->get_automation_data_list()[i].ad_id, 40 + static_cast<int32_t>(i));
    EXPECT_EQ(copy->get_current_ad_id(), 40);
    EXPECT_EQ(scene_graph::next_automation_data_id, 40 + static_cast<int32_t>(count));
}

TEST(edit_group, siblings_go_under_a_new_null_at_the_first_ones_place)
{
    scene_graph scene;
    add(scene, null_primitive_type, "Before");           // 1
    primitive* a = add(scene, null_primitive_type, "A"); // 2
    add(scene, null_primitive_type, "Between");          // 3
    primitive* b = add(scene, null_primitive_type, "B"); // 4
    scene.clear_selection();
    a->sel = true;
    b->sel = true;
    primitive* group = group_selection(scene);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->id, 5);
    EXPECT_EQ(shape(scene), "1 5(2 4) 3");
    EXPECT_FALSE(group->sel);
    EXPECT_TRUE(a->sel);
    EXPECT_TRUE(b->sel);
    EXPECT_NE(scene.get_animation_key_interface().get_current_preset()->find_entry(group->id), nullptr);

    // Members with different parents: reported, nothing added.
    scene.clear_selection();
    a->sel = true;
    scene.get_primitive(3)->sel = true;
    log_mark mark;
    EXPECT_EQ(group_selection(scene), nullptr);
    EXPECT_TRUE(mark.any_containing("3D Scene : Unable to create Group from current selection"));
    EXPECT_EQ(shape(scene), "1 5(2 4) 3");
    EXPECT_EQ(scene.get_next_primitive_id(), 6);

    scene.clear_selection();
    EXPECT_EQ(group_selection(scene), nullptr);
    EXPECT_EQ(scene.get_next_primitive_id(), 6);
}

TEST(edit_delete, a_deleted_subtree_leaves_every_preset_view_and_fixture_preset)
{
    scene_graph scene;
    primitive* beamer = add(scene, projector_type, "Projector");     // 1
    primitive* wall = add(scene, null_primitive_type, "Wall");       // 2
    primitive* part = add(scene, null_primitive_type, "Part", wall); // 3
    add(scene, null_primitive_type, "Keep");                         // 4
    scene.get_animation_key_interface().add_preset("Second");
    ASSERT_EQ(scene.get_animation_key_interface().find_preset(1)->entries.size(), 4u);

    projector_animation_key* key = get_current_projector_key(*beamer);
    ASSERT_NE(key, nullptr);
    // The only view references the wall; a fixture preset and the view list both wall parts.
    key->view_controls[0].prim_ref_id = wall->id;
    key->view_controls[0].get_fixture_preset().items = {{wall->id, false}, {4, false}, {part->id, true}};
    fixture_preset* preset = key->add_fixture_preset();
    preset->items = {{part->id, true}, {4, false}, {wall->id, false}};
    // A second key with a view that stays.
    const int32_t second_key = beamer->get_keys().add_key("Two");
    auto* other = dynamic_cast<projector_animation_key*>(beamer->get_keys().find_key(second_key));
    other->view_controls[0].prim_ref_id = 4;
    other->view_controls[0].get_fixture_preset().items = {{part->id, false}, {4, false}};

    delete_primitive(scene, wall->id);
    EXPECT_EQ(shape(scene), "1 4");
    for (int i = 0; i < scene.get_animation_key_interface().get_preset_count(); ++i) {
        const scene_preset* p = scene.get_animation_key_interface().get_preset(i);
        EXPECT_EQ(p->find_entry(2), nullptr);
        EXPECT_EQ(p->find_entry(3), nullptr);
        EXPECT_EQ(p->entries.size(), 2u);
    }
    ASSERT_EQ(key->view_controls.size(), 1u);
    EXPECT_EQ(key->view_controls[0].prim_ref_id, -1); // a default view took the referencing one's place
    EXPECT_EQ(key->cur_vc, 0);
    ASSERT_EQ(preset->items.size(), 1u);
    EXPECT_EQ(preset->items[0].id, 4);
    ASSERT_EQ(other->view_controls.size(), 1u);
    EXPECT_EQ(other->view_controls[0].prim_ref_id, 4);
    ASSERT_EQ(other->view_controls[0].get_fixture_preset().items.size(), 1u);
    EXPECT_EQ(other->view_controls[0].get_fixture_preset().items[0].id, 4);

    // Deleting a missing id does nothing.
    delete_primitive(scene, 99);
    EXPECT_EQ(shape(scene), "1 4");
}

TEST(edit_delete, selected_primitives_below_selected_ones_go_with_them)
{
    scene_graph scene;
    primitive* a = add(scene, null_primitive_type, "A");            // 1
    primitive* inner = add(scene, null_primitive_type, "Inner", a); // 2
    add(scene, null_primitive_type, "B");                           // 3
    primitive* c = add(scene, null_primitive_type, "C");            // 4
    scene.clear_selection();
    a->sel = inner->sel = c->sel = true;
    delete_selected_primitives(scene);
    EXPECT_EQ(shape(scene), "3");
    EXPECT_EQ(scene.get_animation_key_interface().get_current_preset()->entries.size(), 1u);
}

TEST(edit_calibration, calibration_selected_displays_show_the_listed_surfaces_once)
{
    scene_graph scene;
    primitive* beamer = add(scene, projector_type, "Projector"); // 1
    primitive* other = add(scene, projector_type, "Other");      // 2
    add(scene, default_object_type, "Box");                      // 3
    add(scene, null_primitive_type, "Group");                    // 4 (not a surface)
    beamer->sel_anim = true;
    register_with_calibration_displays(scene, {3, 4, 3, 99});
    const auto items = get_current_projector_key(*beamer)->get_fixture_preset_items(true);
    EXPECT_EQ(items, (std::vector<int32_t>{3}));
    EXPECT_TRUE(get_current_projector_key(*other)->get_fixture_preset_items(true).empty());
}

} // namespace
} // namespace vesk::sg
