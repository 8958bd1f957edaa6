#include "vesk/sg/model_library.h"
#include "vesk/sg/null_primitive.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::sg {
namespace {

TEST(primitive_state, a_new_primitive_has_one_current_key_and_one_current_automation_entry_of_its_own)
{
    null_primitive a("a");
    null_primitive b("b");
    const animation_key_list& keys = a.get_keys();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.get_current_key()->id, 1);
    EXPECT_EQ(keys.get_current_key()->name, "Preset 1");
    ASSERT_EQ(a.get_automation_data_list().size(), 1u);
    EXPECT_EQ(a.get_automation_data_list()[0].ad_id, a.get_current_ad_id());
    EXPECT_NE(a.get_current_ad_id(), b.get_current_ad_id());
    EXPECT_EQ(a.get_current_automation_data(), &a.get_automation_data_list()[0]);
}

TEST(primitive_state, fades_follow_the_callers_clock_and_reach_the_key_only_when_unlocked)
{
    null_primitive p("p");
    const int64_t t0 = 1'000'000;
    p.fade_out_at(false, 0, t0);
    EXPECT_EQ(p.get_opacity_at(t0), 0.0);
    p.fade_in_at(true, 1000, t0);
    EXPECT_DOUBLE_EQ(p.get_opacity_at(t0), 0.0);
    EXPECT_DOUBLE_EQ(p.get_opacity_at(t0 + 250), 0.25);
    EXPECT_DOUBLE_EQ(p.get_opacity_at(t0 + 1000), 1.0);
    EXPECT_DOUBLE_EQ(p.get_keys().get_current_key()->opacity, 1.0);

    p.get_keys().auto_save_locked = true;
    p.fade_out_at(true, 2000, t0 + 1000);
    EXPECT_DOUBLE_EQ(p.get_opacity_at(t0 + 2000), 0.5);
    EXPECT_DOUBLE_EQ(p.get_keys().get_current_key()->opacity, 1.0); // locked: the key keeps its value
    p.set_opacity(7.0, false);
    EXPECT_DOUBLE_EQ(p.get_opacity(), 1.0); // clamped, at once
}

TEST(primitive_state, removing_automation_entries_keeps_a_current_one)
{
    null_primitive p("p");
    p.remove_automation_data(0);
    ASSERT_EQ(p.get_automation_data_list().size(), 1u); // a fresh default entry
    EXPECT_EQ(p.get_current_automation_data(), &p.get_automation_data_list()[0]);

    p.add_default_automation_data();
    p.add_default_automation_data();
    const int second = p.get_automation_data_list()[1].ad_id;
    p.remove_automation_data(2);
    EXPECT_EQ(p.get_current_ad_id(), second);
    EXPECT_EQ(p.get_automation_data(2), nullptr);
    EXPECT_EQ(p.get_automation_data(-1), nullptr);

    EXPECT_FALSE(p.has_active_automation()); // active entries bound to no axis
    p.get_automation_data(0)->axis = 0;
    EXPECT_TRUE(p.has_active_automation());
}

TEST(primitive_state, tracker_points_are_found_toggled_and_gathered_from_visible_descendants)
{
    null_primitive root("root");
    root.toggle_point_at(vector3{{1, 0, 0}}, false);
    EXPECT_EQ(root.get_selected_point(), 0);
    EXPECT_EQ(root.find_point_at(vector3{{1.009, 0, 0}}), 0);
    EXPECT_EQ(root.find_point_at(vector3{{1.01, 0, 0}}), -1);

    auto shown = std::make_shared<null_primitive>("shown");
    auto hidden = std::make_shared<null_primitive>("hidden");
    root.add_child(shown);
    root.add_child(hidden);
    shown->set_translation_abs(vector3{{0, 5, 0}}, false);
    shown->toggle_point_at(vector3{{1, 1, 1}}, false);
    hidden->toggle_point_at(vector3{{2, 2, 2}}, false);
    hidden->set_opacity(0.0, false);
    const std::vector<ps_item> world = root.get_world_points(true, false);
    ASSERT_EQ(world.size(), 2u);
    EXPECT_EQ(world[1].position, (vector3{{1, 6, 1}}));
    EXPECT_EQ(root.get_points(true, true).size(), 1u);

    root.toggle_point_at(vector3{{1, 0, 0}}, false); // the same place again removes it
    EXPECT_TRUE(root.get_own_points().empty());
    root.clear_children_recursive();
}

TEST(primitive_state, the_label_follows_the_model_until_the_user_names_the_primitive)
{
    // Built-in shapes: "Cube" and "Plane" are in every library.
    ASSERT_NE(model_library::instance()->find_model("Cube"), nullptr);
    null_primitive p("Cube");
    EXPECT_EQ(p.get_name(), model_library::instance()->find_model("Cube")->label);
    EXPECT_TRUE(p.set_model_name("Plane", false));
    EXPECT_EQ(p.get_name(), model_library::instance()->find_model("Plane")->label);
    p.set_name("my screen");
    EXPECT_FALSE(p.set_model_name("no such model", false));
    EXPECT_EQ(p.get_name(), "my screen");
    EXPECT_EQ(p.get_model_name(), "no such model");
    EXPECT_EQ(p.get_model(), nullptr);
}

} // namespace
} // namespace vesk::sg
