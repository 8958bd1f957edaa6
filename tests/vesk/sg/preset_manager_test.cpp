// The scene presets: the list (ids, names, current preset), storing the scene's keys, and recalling a preset
// through transitions on a clock the test sets: display fades with the key switch in the black, cameras at
// once, eased transforms and opacity, restarts, and the notification while anything runs.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_graph_edit.h"

#include "tests/support/log_mark.h"
#include "tests/support/well_known_folders.h"
#include "tests/vesk/sg/edit_scene_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::sg {
namespace {

[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using test_scene::add;
using vesk::test::log_mark;

std::vector<int32_t> preset_ids(sg_animation_key_interface& presets)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < presets.get_preset_count(); ++i)
        ids.push_back(presets.get_preset(i)->id);
    return ids;
}

// A scene on a test clock.
struct clocked_scene {
    clocked_scene()
    {
        presets().get_transitions().set_clock([this] { return now; });
    }
    sg_animation_key_interface& presets() { return scene.get_animation_key_interface(); }
    void at(double ms)
    {
        now = ms;
        presets().update();
    }
    double now = 0.0;
    scene_graph scene;
};

TEST(preset_list, a_new_scene_has_one_empty_current_preset)
{
    scene_graph scene;
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    ASSERT_EQ(presets.get_preset_count(), 1);
    EXPECT_EQ(presets.get_preset(0)->id, 0);
    EXPECT_EQ(presets.get_preset(0)->name, "Scene Preset 0");
    EXPECT_EQ(presets.get_current_preset(), presets.get_preset(0));
    EXPECT_TRUE(presets.get_preset(0)->entries.empty());
    EXPECT_EQ(presets.get_blending_interface().options.blending_type, 7);
}

TEST(preset_list, a_new_preset_takes_the_first_free_id_and_copies_the_current_entries)
{
    scene_graph scene;
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    primitive* box = add(scene, null_primitive_type, "Box");
    presets.add_preset("one"); // id 1
    presets.add_preset("two"); // id 2
    presets.delete_preset(1);  // {0, 2}
    presets.set_current_preset_id(2);
    presets.get_current_preset()->find_entry(box->id)->primitive_animation_key_id = 77;
    box->get_keys().add_key("live"); // the live state differs from the preset

    presets.add_preset("");
    EXPECT_EQ(preset_ids(presets), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(presets.get_current_preset_id(), 1);
    EXPECT_EQ(presets.get_current_preset()->name, "Scene Preset 1");
    EXPECT_EQ(presets.get_current_preset()->find_entry(box->id)->primitive_animation_key_id, 77);
    EXPECT_EQ(presets.get_preset_names(), (std::vector<std::string>{"Scene Preset 0", "two", "Scene Preset 1"}));

    // Without a current preset the entries come from the scene's primitives and their current keys.
    presets.set_current_preset_id(-5);
    presets.add_preset("fresh");
    const scene_preset* fresh = presets.get_current_preset();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->id, 3);
    ASSERT_EQ(fresh->entries.size(), 1u);
    EXPECT_EQ(fresh->entries[0].primitive_animation_key_id, box->get_keys().current_id);
}

TEST(preset_list, deleting_makes_the_next_or_the_last_current_and_never_leaves_none)
{
    struct delete_case {
        std::vector<int32_t> ids; // presets 0..n-1 made, then this current
        int32_t current;
        int32_t deleted;
        std::vector<int32_t> left;
        int32_t current_after;
    };
    const delete_case cases[] = {
        {{0, 1, 2}, 1, 1, {0, 2}, 2},    {{0, 1, 2}, 2, 2, {0, 1}, 1},
        {{0, 1, 2}, 0, 2, {0, 1}, 0},                         // not the current one: current stays
        {{0, 1, 2}, 0, 9, {0, 1, 2}, 0}, {{0}, 0, 0, {0}, 0}, // a fresh preset 0 takes the place of the only one
    };
    for (const delete_case& c : cases) {
        scene_graph scene;
        sg_animation_key_interface& presets = scene.get_animation_key_interface();
        while (presets.get_preset_count() < static_cast<int>(c.ids.size()))
            presets.add_preset("");
        presets.set_current_preset_id(c.current);
        presets.delete_preset(c.deleted);
        EXPECT_EQ(preset_ids(presets), c.left) << c.deleted;
        EXPECT_EQ(presets.get_current_preset_id(), c.current_after) << c.deleted;
    }
}

TEST(preset_list, moving_swaps_neighbours_within_the_list_only)
{
    struct move_case {
        int index;
        bool up;
        bool moved;
        std::vector<int32_t> order;
    };
    const move_case cases[] = {
        {0, true, false, {0, 1, 2}}, {2, false, false, {0, 1, 2}}, {-1, true, false, {0, 1, 2}},
        {1, true, true, {1, 0, 2}},  {1, false, true, {0, 2, 1}},
    };
    for (const move_case& c : cases) {
        scene_graph scene;
        sg_animation_key_interface& presets = scene.get_animation_key_interface();
        presets.add_preset("");
        presets.add_preset("");
        EXPECT_EQ(presets.move_preset(c.index, c.up), c.moved) << c.index << c.up;
        EXPECT_EQ(preset_ids(presets), c.order) << c.index << c.up;
        EXPECT_EQ(presets.get_current_preset_id(), 2) << "moving never changes the current preset";
    }
}

TEST(preset_store, storing_takes_the_current_keys_and_drops_missing_primitives_unless_locked)
{
    scene_graph scene;
    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    primitive* box = add(scene, null_primitive_type, "Box");
    primitive* beamer = add(scene, projector_type, "Projector");
    primitive* gone = add(scene, null_primitive_type, "Gone");
    const int32_t box_key = box->get_keys().add_key("B");
    projector_animation_key* key = get_current_projector_key(*beamer);
    const fixture_preset* fixture = key->add_fixture_preset();
    scene.get_root().remove_descendant_by_id(gone->id); // gone from the tree, not from the presets

    presets.auto_save_locked = true;
    presets.auto_save();
    EXPECT_EQ(presets.get_current_preset()->entries.size(), 3u);
    EXPECT_NE(presets.get_current_preset()->find_entry(box->id)->primitive_animation_key_id, box_key);

    presets.auto_save_locked = false;
    presets.auto_save();
    const scene_preset* preset = presets.get_current_preset();
    EXPECT_EQ(preset->entries.size(), 2u);
    EXPECT_EQ(preset->find_entry(box->id)->primitive_animation_key_id, box_key);
    EXPECT_EQ(preset->find_entry(beamer->id)->fix_preset_id, fixture->id);
    EXPECT_EQ(preset->find_entry(3), nullptr);

    // remove_primitive reaches every preset.
    presets.add_preset("");
    presets.remove_primitive(box->id);
    for (int i = 0; i < presets.get_preset_count(); ++i)
        EXPECT_EQ(presets.get_preset(i)->find_entry(box->id), nullptr);
}

TEST(preset_recall, a_display_fades_out_switches_in_the_black_and_fades_in)
{
    clocked_scene s;
    auto* beamer = static_cast<projector*>(add(s.scene, projector_type, "Projector"));
    const int32_t first_key = beamer->get_keys().current_id;
    s.presets().add_preset("target");
    const int32_t second_key = beamer->get_keys().add_key("second");
    beamer->get_keys().current_id = first_key;
    s.presets().store_current_preset();
    s.presets().get_current_preset()->find_entry(beamer->id)->primitive_animation_key_id = second_key;
    s.presets().pfod = 1.0;
    s.presets().pbd = 0.5;
    s.presets().pfid = 2.0;
    beamer->contrast = 0.8;

    test_scene::message_counter messages;
    s.now = 1000.0;
    s.presets().recall_preset(1);
    struct step {
        double ms;
        double contrast;
        int32_t key;
    };
    const step steps[] = {
        {1000.0, 0.8, first_key},  {1500.0, 0.4, first_key},  {2000.0, 0.0, second_key},
        {2400.0, 0.0, second_key}, {3500.0, 0.4, second_key}, {4500.0, 0.8, second_key},
    };
    for (const step& st : steps) {
        s.at(st.ms);
        EXPECT_NEAR(beamer->contrast, st.contrast, 1e-12) << st.ms;
        EXPECT_EQ(beamer->get_keys().current_id, st.key) << st.ms;
    }
    EXPECT_TRUE(s.presets().get_transitions().items.empty());
    EXPECT_EQ(messages.count("scene_graph_notification_transformation_type"), 6);
    s.at(5000.0);
    EXPECT_EQ(messages.count("scene_graph_notification_transformation_type"), 6) << "nothing runs any more";
    EXPECT_TRUE(beamer->static_blend_dirty);
}

TEST(preset_recall, a_second_recall_restarts_from_the_present_level_and_ends_at_the_first_target)
{
    clocked_scene s;
    auto* beamer = static_cast<projector*>(add(s.scene, projector_type, "Projector"));
    const int32_t other_key = beamer->get_keys().add_key("other");
    s.presets().get_current_preset()->find_entry(beamer->id)->primitive_animation_key_id = other_key;
    beamer->get_keys().current_id = 1;
    s.presets().pfod = 1.0;
    s.presets().pfid = 1.0;
    beamer->contrast = 0.6;
    s.presets().recall_preset(0);
    s.at(500.0);
    EXPECT_NEAR(beamer->contrast, 0.3, 1e-12);
    s.presets().recall_preset(0); // restarts at 500 ms from 0.3
    s.at(1000.0);
    EXPECT_NEAR(beamer->contrast, 0.15, 1e-12);
    s.at(2500.0);
    EXPECT_NEAR(beamer->contrast, 0.6, 1e-12);
    EXPECT_TRUE(s.presets().get_transitions().items.empty());
}

TEST(preset_recall, cameras_switch_at_once_and_displays_already_there_keep_their_level)
{
    clocked_scene s;
    auto* camera = static_cast<projector*>(add(s.scene, camera_type, "Camera"));
    auto* beamer = static_cast<projector*>(add(s.scene, projector_type, "Projector"));
    primitive* box = add(s.scene, null_primitive_type, "Box");
    const int32_t camera_key = camera->get_keys().add_key("next");
    camera->get_keys().current_id = 1;
    s.presets().get_current_preset()->find_entry(camera->id)->primitive_animation_key_id = camera_key;
    s.presets().pfod = s.presets().pbd = s.presets().pfid = 3.0;
    camera->contrast = 0.9;
    beamer->contrast = 0.7;
    s.presets().recall_preset(0);
    // The projector is already on its entry's key and fixture preset: no transition; the box still gets one.
    EXPECT_EQ(s.presets().get_transitions().find(beamer->id), nullptr);
    EXPECT_NE(s.presets().get_transitions().find(box->id), nullptr);
    s.at(0.0);
    EXPECT_EQ(camera->get_keys().current_id, camera_key);
    EXPECT_NEAR(camera->contrast, 0.9, 1e-12);
    EXPECT_NEAR(beamer->contrast, 0.7, 1e-12);
}

TEST(preset_recall, other_primitives_ease_transform_and_opacity_over_their_durations)
{
    clocked_scene s;
    primitive* box = add(s.scene, null_primitive_type, "Box");
    const int32_t start_key = box->get_keys().current_id;
    const int32_t target_key = box->get_keys().add_key("target");
    primitive_animation_key* target = box->get_keys().find_key(target_key);
    target->translate = vector3{{4.0, 0.0, -2.0}};
    target->scale = vector3{{3.0, 3.0, 3.0}};
    target->opacity = 0.0;
    target->opacity_dur = 4.0;
    box->get_keys().current_id = start_key;
    box->set_max_speed_t(2.0);
    box->set_max_speed_s(0.0); // jumps on the first update
    s.presets().get_current_preset()->find_entry(box->id)->primitive_animation_key_id = target_key;
    s.presets().recall_preset(0);
    EXPECT_EQ(box->get_keys().current_id, target_key) << "objects and null primitives switch key at once";

    const auto ease = [](double u) { return 3 * u * u - 2 * u * u * u; };
    for (const double ms : {0.0, 500.0, 1000.0, 1500.0, 2000.0, 3000.0, 4000.0}) {
        s.at(ms);
        const double ut = std::min(ms / 2000.0, 1.0);
        const double uo = std::min(ms / 4000.0, 1.0);
        EXPECT_NEAR(box->get_translation_abs()[0], 4.0 * ease(ut), 1e-12) << ms;
        EXPECT_NEAR(box->get_translation_abs()[2], -2.0 * ease(ut), 1e-12) << ms;
        EXPECT_EQ(box->get_scale_abs()[1], 3.0) << ms;
        EXPECT_NEAR(box->get_opacity_at(static_cast<int64_t>(ms)), 1.0 - ease(uo), 1e-12) << ms;
    }
    // The rotation channels run over max_speed_r (5 s by default): the transition ends with them.
    EXPECT_EQ(s.presets().get_transitions().items.size(), 1u);
    s.at(5000.0);
    EXPECT_TRUE(s.presets().get_transitions().items.empty());
    EXPECT_EQ(target->opacity, 0.0) << "the opacity is stored in the current key";
}

TEST(preset_recall, an_led_processor_fades_and_ends_on_its_target_key)
{
    clocked_scene s;
    auto* led = static_cast<led_processor*>(add(s.scene, led_processor_type, "LED"));
    const int32_t start_key = led->get_keys().current_id;
    const int32_t target_key = led->get_keys().add_key("target");
    led->get_keys().current_id = start_key;
    s.presets().get_current_preset()->find_entry(led->id)->primitive_animation_key_id = target_key;
    s.presets().pfod = 1.0;
    s.presets().pfid = 1.0;
    led->contrast = 0.5;
    s.presets().recall_preset(0);
    s.at(500.0);
    EXPECT_NEAR(led->contrast, 0.25, 1e-12);
    EXPECT_EQ(led->get_keys().current_id, start_key);
    s.at(1500.0);
    EXPECT_NEAR(led->contrast, 0.25, 1e-12);
    EXPECT_EQ(led->get_keys().current_id, target_key);
    s.at(2000.0);
    EXPECT_NEAR(led->contrast, 0.5, 1e-12);
    EXPECT_TRUE(s.presets().get_transitions().items.empty());
}

TEST(preset_recall, unknown_ids_and_deleted_primitives_end_quietly)
{
    clocked_scene s;
    primitive* box = add(s.scene, null_primitive_type, "Box");
    s.presets().recall_preset(42);
    EXPECT_EQ(s.presets().get_current_preset_id(), 0);
    EXPECT_TRUE(s.presets().get_transitions().items.empty());
    s.presets().recall_preset(0);
    ASSERT_EQ(s.presets().get_transitions().items.size(), 1u);
    delete_primitive(s.scene, box->id);
    s.at(10.0);
    EXPECT_TRUE(s.presets().get_transitions().items.empty());
}

} // namespace
} // namespace vesk::sg
