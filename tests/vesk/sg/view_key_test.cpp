// The view controls, fixture presets and visibility lists of a projector key.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/view_control.h"

#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

TEST(view_key, a_new_key_has_one_view_whose_preset_is_the_current_one)
{
    projector_animation_key key("State Key", 1);
    EXPECT_EQ(key.get_view_control_count(), 1);
    EXPECT_EQ(key.cur_vc, 0);
    EXPECT_EQ(key.get_fixture_preset_count(), 0);
    EXPECT_EQ(key.cur_fd, -1);
    EXPECT_EQ(key.get_current_fixture_preset(), &key.get_current_view_control()->fix_data);
}

TEST(view_key, fixture_presets_take_the_smallest_free_id_and_copy_the_current_one)
{
    projector_animation_key key("State Key", 1);
    key.get_current_view_control()->fix_data.pan = 0.3;
    key.add_visibility_id(12);
    fixture_preset* first = key.add_fixture_preset();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "Preset 1");
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(first->pan, 0.3);
    EXPECT_EQ(first->items, (std::vector<visibility_item>{{12, false}}));
    EXPECT_EQ(key.cur_fd, 0);
    first->tilt = 0.8;
    const fixture_preset* second = key.add_fixture_preset();
    EXPECT_EQ(second->name, "Preset 2");
    EXPECT_EQ(second->tilt, 0.8);
    EXPECT_EQ(key.cur_fd, 1);

    key.fixture_presets[1].id = 3; // ids 1 and 3: the next is 2
    EXPECT_EQ(key.add_fixture_preset()->id, 2);
}

TEST(view_key, removing_presets_always_lowers_the_current_index)
{
    projector_animation_key key("State Key", 1);
    key.add_fixture_preset();
    key.remove_fixture_preset(0);
    EXPECT_EQ(key.get_fixture_preset_count(), 0);
    EXPECT_EQ(key.cur_fd, -1);

    key.add_fixture_preset();
    key.add_fixture_preset();
    key.remove_fixture_preset(5);
    EXPECT_EQ(key.get_fixture_preset_count(), 2);
    EXPECT_EQ(key.cur_fd, 0);
}

TEST(view_key, removing_views_never_leaves_the_key_without_one)
{
    projector_animation_key key("State Key", 1);
    view_control& only = *key.get_current_view_control();
    only.view_fovy = 22.0;
    only.view_aspect_ratio = 1.25;
    only.max_plength = 6.0;
    only.fix_data.pan = 0.7;
    only.set_position(vector3{{5, 5, 5}});
    key.remove_view_control(0);
    ASSERT_EQ(key.get_view_control_count(), 1);
    const view_control& fresh = *key.get_current_view_control();
    EXPECT_EQ(fresh.view_fovy, 22.0);
    EXPECT_EQ(fresh.view_aspect_ratio, 1.25);
    EXPECT_EQ(fresh.max_plength, 6.0);
    EXPECT_EQ(fresh.fix_data.pan, 0.7);
    EXPECT_EQ(fresh.get_position()[0], 0.0);
    EXPECT_EQ(key.cur_vc, 0);

    key.add_view_control();
    key.add_view_control();
    ASSERT_EQ(key.cur_vc, 2);
    key.remove_view_control(2);
    EXPECT_EQ(key.cur_vc, 1);

    for (view_control& view : key.view_controls)
        view.prim_ref_id = 7;
    key.remove_view_controls_of(7);
    ASSERT_EQ(key.get_view_control_count(), 1);
    EXPECT_EQ(key.get_current_view_control()->prim_ref_id, -1);
    EXPECT_EQ(key.cur_vc, 0);
}

TEST(view_key, visibility_acts_on_the_current_preset_or_gathers_every_view)
{
    projector_animation_key key("State Key", 1);
    key.add_visibility_id(12);
    key.add_visibility_id(12);
    key.add_visibility_id(4);
    key.get_current_fixture_preset()->find_item(4)->blocker = true;
    EXPECT_EQ(key.get_fixture_preset_items(true), (std::vector<int32_t>{12, 4}));
    EXPECT_EQ(key.get_fixture_preset_items(false), (std::vector<int32_t>{12}));

    key.add_view_control()->add_visibility_id(8);
    key.cur_fd = 3;
    key.cur_vc = 9; // neither index in range: no current preset
    EXPECT_EQ(key.get_current_fixture_preset(), nullptr);
    key.add_visibility_id(99);
    EXPECT_EQ(key.get_fixture_preset_items(true), (std::vector<int32_t>{12, 4, 8}));
    EXPECT_EQ(key.get_fixture_preset_items(false), (std::vector<int32_t>{12, 8}));
}

} // namespace
} // namespace vesk::sg
