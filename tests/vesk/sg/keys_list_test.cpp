// Animation key lists and keys: ids, the current key, copies, removal and moves, projector-key views,
// fixture presets and visibility, LED-processor quads and linked ids.

// First and alone: the key header compiles without its users' includes.
#include "vesk/sg/animation_key.h"

#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/led_processor.h"
#include "vesk/sg/view_control.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::sg {
namespace {

// A list whose keys have the given ids (names "k<id>"), kind 0, the last one current.
animation_key_list list_with_ids(const std::vector<int32_t>& ids)
{
    animation_key_list list;
    for (const int32_t id : ids) {
        list.keys.push_back(std::make_unique<primitive_animation_key>("k" + std::to_string(id), id));
        list.current_id = id;
    }
    return list;
}

std::vector<int32_t> ids_of(const animation_key_list& list)
{
    std::vector<int32_t> ids;
    for (const auto& key : list.keys)
        ids.push_back(key->id);
    return ids;
}

TEST(keys_list, add_key_takes_the_smallest_free_id_names_it_and_makes_it_current)
{
    struct add_case {
        std::vector<int32_t> ids;
        int32_t expected;
    };
    const add_case cases[] = {{{}, 1}, {{1, 2}, 3}, {{2, 3}, 1}, {{1, 2, 4}, 3}, {{4, 1, 2}, 3}, {{1, 1, 2}, 3}};
    for (const auto& c : cases) {
        auto list = list_with_ids(c.ids);
        EXPECT_EQ(list.add_key(""), c.expected);
        EXPECT_EQ(list.current_id, c.expected);
        EXPECT_EQ(list.keys.back()->name, "Preset " + std::to_string(c.expected));
        EXPECT_EQ(list.get_current_key(), list.keys.back().get());
    }
    auto named = list_with_ids({1});
    named.add_key("Finale");
    EXPECT_EQ(named.keys.back()->name, "Finale");
}

TEST(keys_list, a_new_key_copies_the_current_key_of_its_kind_only)
{
    animation_key_list list;
    list.add_key("");
    list.get_current_key()->translate = vector3{{1.0, 2.0, 3.0}};
    list.get_current_key()->opacity = 0.25;
    list.add_key("");
    EXPECT_EQ(list.keys[1]->translate, (vector3{{1.0, 2.0, 3.0}}));
    EXPECT_EQ(list.keys[1]->opacity, 0.25);
    EXPECT_EQ(list.keys[1]->name, "Preset 2");
    EXPECT_EQ(list.keys[1]->id, 2);

    // A current id that names no key: defaults.
    list.current_id = 42;
    list.add_key("");
    EXPECT_EQ(list.keys[2]->translate, (vector3{{0.0, 0.0, 0.0}}));
    EXPECT_EQ(list.keys[2]->opacity, 1.0);

    // The kind switches: the projector key does not copy the primitive key.
    list.key_type = projector_key_kind;
    list.add_key("");
    ASSERT_EQ(list.keys[3]->type(), projector_key_kind);
    EXPECT_EQ(list.keys[3]->translate, (vector3{{0.0, 0.0, 0.0}}));

    // A projector key copies the current projector key's views and fixture presets.
    auto* current = static_cast<projector_animation_key*>(list.keys[3].get());
    current->add_view_control()->view_fovy = 30.0;
    current->add_fixture_preset()->pan = 0.5;
    list.add_key("");
    const auto* copy = static_cast<const projector_animation_key*>(list.keys[4].get());
    ASSERT_EQ(copy->get_view_control_count(), 2);
    EXPECT_EQ(copy->view_controls[1].view_fovy, 30.0);
    ASSERT_EQ(copy->get_fixture_preset_count(), 1);
    EXPECT_EQ(copy->fixture_presets[0].pan, 0.5);
    EXPECT_EQ(copy->name, "Preset 5");
    EXPECT_EQ(copy->id, 5);

    // An LED processor list: a key without a current one to copy has one quad.
    animation_key_list leds;
    leds.key_type = led_processor_key_kind;
    leds.add_key("");
    const auto* led = static_cast<const led_processor_animation_key*>(leds.keys[0].get());
    ASSERT_EQ(led->quads.size(), 1u);
    EXPECT_EQ(led->quads[0].name, "Quad1");
    EXPECT_EQ(led->quads[0].id, 1);
    EXPECT_EQ(led->cur_q, 0);
}

TEST(keys_list, removal_moves_the_current_key_to_a_neighbour)
{
    struct remove_case {
        std::vector<int32_t> ids;
        int32_t current;
        int index;
        bool removed;
        int32_t current_after;
    };
    const remove_case cases[] = {
        {{1}, 1, 0, true, -1},        // the only key
        {{1, 2, 3}, 3, 2, true, 2},   // the current last key: the previous becomes current
        {{1, 2, 3}, 1, 0, true, 2},   // the current first key: the next becomes current
        {{1, 2, 3}, 2, 1, true, 3},   // the current middle key: the next
        {{1, 2, 3}, 1, 2, true, 1},   // not the current key
        {{1, 2, 3}, 1, -1, false, 1}, // out of range
        {{1, 2, 3}, 1, 3, false, 1},
    };
    for (const auto& c : cases) {
        auto list = list_with_ids(c.ids);
        list.current_id = c.current;
        EXPECT_EQ(list.remove_key(c.index), c.removed) << c.index;
        EXPECT_EQ(list.current_id, c.current_after) << c.index;
        EXPECT_EQ(list.size(), static_cast<int>(c.ids.size()) - (c.removed ? 1 : 0));
    }
}

TEST(keys_list, repeated_ids_current_key_is_the_last_and_current_index_the_first)
{
    auto list = list_with_ids({5, 7, 5});
    list.current_id = 5;
    EXPECT_EQ(list.find_key(5), list.keys[2].get());
    EXPECT_EQ(list.get_current_key(), list.keys[2].get());
    EXPECT_EQ(list.get_current_index(), 0);
    EXPECT_EQ(list.find_key(9), nullptr);
}

TEST(keys_list, set_current_and_move_key_refuse_what_is_out_of_range)
{
    auto list = list_with_ids({1, 2, 3});
    list.set_current(-1);
    list.set_current(3);
    EXPECT_EQ(list.current_id, 3);
    list.set_current(0);
    EXPECT_EQ(list.current_id, 1);

    EXPECT_FALSE(list.move_key(0, true));
    EXPECT_FALSE(list.move_key(2, false));
    EXPECT_FALSE(list.move_key(-1, false));
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(list.move_key(0, false));
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(list.current_id, 1); // the current key stays current wherever it moves
    EXPECT_TRUE(list.move_key(2, true));
    EXPECT_EQ(ids_of(list), (std::vector<int32_t>{2, 3, 1}));

    auto single = list_with_ids({1});
    EXPECT_FALSE(single.move_key(0, true));
    EXPECT_FALSE(single.move_key(0, false));
}

TEST(keys_list, a_copied_list_is_deep_with_equal_names_ids_and_values)
{
    animation_key_list list;
    list.key_type = projector_key_kind;
    list.add_key("Front");
    list.keys.push_back(std::make_unique<primitive_animation_key>("Plain", 9));
    list.auto_save_locked = true;
    auto* source_key = static_cast<projector_animation_key*>(list.keys[0].get());
    source_key->view_controls[0].view_fovy = 40.0;
    source_key->fix_flip_fade_angle = 33.0;

    animation_key_list copy(list);
    ASSERT_EQ(copy.size(), 2);
    EXPECT_EQ(copy.current_id, list.current_id);
    EXPECT_EQ(copy.key_type, projector_key_kind);
    EXPECT_TRUE(copy.auto_save_locked);
    ASSERT_EQ(copy.keys[0]->type(), projector_key_kind);
    EXPECT_EQ(copy.keys[1]->type(), primitive_key_kind);
    EXPECT_EQ(copy.keys[1]->name, "Plain");
    EXPECT_EQ(copy.keys[1]->id, 9);
    auto* copied_key = static_cast<projector_animation_key*>(copy.keys[0].get());
    EXPECT_EQ(copied_key->name, "Front");
    EXPECT_EQ(copied_key->fix_flip_fade_angle, 33.0);
    EXPECT_EQ(copied_key->view_controls[0].view_fovy, 40.0);
    copied_key->view_controls[0].view_fovy = 70.0;
    copied_key->add_view_control();
    EXPECT_EQ(source_key->view_controls[0].view_fovy, 40.0);
    EXPECT_EQ(source_key->get_view_control_count(), 1);
}

TEST(keys_projector, a_new_key_has_one_view_whose_own_preset_is_current)
{
    projector_animation_key key("Key", 1);
    EXPECT_EQ(key.get_view_control_count(), 1);
    EXPECT_EQ(key.cur_vc, 0);
    EXPECT_EQ(key.get_fixture_preset_count(), 0);
    EXPECT_EQ(key.cur_fd, -1);
    EXPECT_EQ(key.get_current_fixture_preset(), &key.view_controls[0].fix_data);

    key.view_controls[0].fix_data.pan = 0.75;
    fixture_preset* first = key.add_fixture_preset();
    EXPECT_EQ(first->name, "Preset 1");
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(first->pan, 0.75);
    EXPECT_EQ(key.cur_fd, 0);
    first->tilt = 0.5;
    fixture_preset* second = key.add_fixture_preset();
    EXPECT_EQ(second->name, "Preset 2");
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(second->tilt, 0.5);

    key.fixture_presets[1].id = 3;
    EXPECT_EQ(key.add_fixture_preset()->id, 2);
}

TEST(keys_projector, removing_fixture_presets_lowers_cur_fd_in_every_case)
{
    projector_animation_key key("Key", 1);
    key.add_fixture_preset();
    key.remove_fixture_preset(0);
    EXPECT_EQ(key.get_fixture_preset_count(), 0);
    EXPECT_EQ(key.cur_fd, -1);

    key.add_fixture_preset();
    key.add_fixture_preset();
    EXPECT_EQ(key.cur_fd, 1);
    key.remove_fixture_preset(5);
    EXPECT_EQ(key.get_fixture_preset_count(), 2);
    EXPECT_EQ(key.cur_fd, 0);
}

TEST(keys_projector, removing_view_controls_never_leaves_the_key_without_one)
{
    projector_animation_key key("Key", 1);
    view_control& only = key.view_controls[0];
    only.view_fovy = 35.0;
    only.view_aspect_ratio = 1.25;
    only.max_plength = 4.0;
    only.fix_data.pan = 0.3;
    only.distance = 9.0;
    key.remove_view_control(0);
    ASSERT_EQ(key.get_view_control_count(), 1);
    EXPECT_EQ(key.cur_vc, 0);
    EXPECT_EQ(key.view_controls[0].view_fovy, 35.0);
    EXPECT_EQ(key.view_controls[0].view_aspect_ratio, 1.25);
    EXPECT_EQ(key.view_controls[0].max_plength, 4.0);
    EXPECT_EQ(key.view_controls[0].fix_data.pan, 0.3);
    EXPECT_EQ(key.view_controls[0].distance, 2.0); // the rest is reset

    key.add_view_control();
    key.add_view_control();
    EXPECT_EQ(key.cur_vc, 2);
    key.remove_view_control(2);
    EXPECT_EQ(key.cur_vc, 1);

    for (auto& view : key.view_controls)
        view.prim_ref_id = 7;
    key.remove_view_controls_of(7);
    ASSERT_EQ(key.get_view_control_count(), 1);
    EXPECT_EQ(key.view_controls[0].prim_ref_id, -1);
    EXPECT_EQ(key.cur_vc, 0);
}

TEST(keys_projector, moving_views_and_presets_shifts_the_current_index_whichever_was_current)
{
    projector_animation_key key("Key", 1);
    key.add_fixture_preset();
    key.add_fixture_preset();
    key.add_fixture_preset();
    key.cur_fd = 0;
    EXPECT_TRUE(key.move_fixture_preset(1, false)); // preset 1 was not current; cur_fd still moves
    EXPECT_EQ(key.cur_fd, 1);
    EXPECT_EQ(key.fixture_presets[2].id, 2);
    EXPECT_FALSE(key.move_fixture_preset(0, true));
    EXPECT_FALSE(key.move_fixture_preset(2, false));
    EXPECT_FALSE(key.move_fixture_preset(3, true));
    EXPECT_EQ(key.cur_fd, 1);

    key.add_view_control()->view_fovy = 20.0;
    EXPECT_TRUE(key.move_view_control(1, true));
    EXPECT_EQ(key.cur_vc, 0);
    EXPECT_EQ(key.view_controls[0].view_fovy, 20.0);
    EXPECT_FALSE(key.move_view_control(0, true));
    EXPECT_FALSE(key.move_view_control(1, false));
}

TEST(keys_projector, visibility_lists_follow_the_current_preset_or_every_view)
{
    projector_animation_key key("Key", 1);
    key.add_visibility_id(12);
    key.add_visibility_id(12);
    key.add_visibility_id(13);
    key.view_controls[0].fix_data.items[1].blocker = true;
    EXPECT_EQ(key.get_fixture_preset_items(true), (std::vector<int32_t>{12, 13}));
    EXPECT_EQ(key.get_fixture_preset_items(false), (std::vector<int32_t>{12}));

    key.reorder_fixture_preset_items({13, 99, 12});
    EXPECT_EQ(key.get_fixture_preset_items(true), (std::vector<int32_t>{13, 12}));
    key.reorder_fixture_preset_items({});
    EXPECT_TRUE(key.get_fixture_preset_items(true).empty());

    // Neither index in range: no current preset; additions do nothing, the list gathers every view's ids.
    key.view_controls[0].add_visibility_id(4);
    key.add_view_control()->add_visibility_id(5);
    key.cur_vc = 8;
    key.cur_fd = 8;
    EXPECT_EQ(key.get_current_fixture_preset(), nullptr);
    key.add_visibility_id(6);
    key.reorder_fixture_preset_items({5});
    EXPECT_EQ(key.get_fixture_preset_items(true), (std::vector<int32_t>{4, 5}));
}

// A DMX service with one fixture.
class one_fixture : public calibration_tools::fixture_data_source {
public:
    void get_fixture_pan_tilt_range(int32_t, double& pan_min, double& pan_max, double& tilt_min,
                                    double& tilt_max) override
    {
        pan_min = 0.0;
        pan_max = 540.0;
        tilt_min = 0.0;
        tilt_max = 270.0;
    }
    double get_fixture_pan(int32_t id) override { return id == 3 ? 120.0 : 0.0; }
    double get_fixture_tilt(int32_t id) override { return id == 3 ? 45.0 : 0.0; }
    bool is_fixture_pan_inverted(int32_t) override { return false; }
    bool is_fixture_tilt_inverted(int32_t) override { return false; }
    bool is_fixture_pan_reversed(int32_t) override { return false; }
};

TEST(keys_projector, fixture_id_pose_and_reference_reach_the_view_calibrations)
{
    projector_animation_key key("Key", 1);
    key.add_view_control();
    key.set_fixture_id(3);
    EXPECT_EQ(key.fix_id, 3);
    for (const auto& view : key.view_controls)
        EXPECT_EQ(view.calib_interface.get_linked_fixture_id(), 3);

    // Store the current view's calibrated pose into the current preset, then reset it.
    key.add_fixture_preset();
    matrix3x4 pose = matrix3x4::identity();
    pose(0, 3) = 1.5;
    pose(2, 3) = -2.0;
    key.get_current_view_control()->calib_interface.set_pose(pose);
    key.get_current_view_control()->calib_interface.set_p_err(0.125);
    key.store_fixture_pose(nullptr);
    EXPECT_EQ(key.fixture_presets[0].pose, pose);
    EXPECT_EQ(key.fixture_presets[0].pee, 0.125);
    key.reset_fixture_pose();
    EXPECT_EQ(key.fixture_presets[0].pose, matrix3x4::identity());
    EXPECT_EQ(key.fixture_presets[0].pee, 0.0);
    EXPECT_EQ(key.get_current_view_control()->calib_interface.get_pose_transform(), matrix3x4::identity());
    EXPECT_EQ(key.get_current_view_control()->calib_interface.get_p_err(), 0.0);

    // The reference: eye, forward of pan and tilt alone, up, and the fixture's present angles.
    view_control view;
    view.frame(0, 3) = 1.0;
    view.frame(1, 3) = 2.0;
    view.frame(2, 3) = 3.0;
    view.pan = 0.5;
    view.tilt = 0.25;
    calibration_tools::fixture_data_source::set_instance(std::make_shared<one_fixture>());
    key.capture_fixture_reference(view);
    calibration_tools::fixture_data_source::set_instance(nullptr);
    EXPECT_EQ(key.fix_center, (vector3{{1.0, 2.0, 3.0}}));
    EXPECT_NEAR(key.fix_direction[0], -std::sin(0.5) * std::cos(0.25), 1e-15);
    EXPECT_NEAR(key.fix_direction[1], std::sin(0.25), 1e-15);
    EXPECT_NEAR(key.fix_direction[2], -std::cos(0.5) * std::cos(0.25), 1e-15);
    EXPECT_EQ(key.fix_up_vector, (vector3{{0.0, 1.0, 0.0}}));
    EXPECT_EQ(key.fix_pt, (vector2{{120.0, 45.0}}));

    // Without the DMX service the angles are 0.
    key.capture_fixture_reference(view);
    EXPECT_EQ(key.fix_pt, (vector2{{0.0, 0.0}}));
}

TEST(keys_led, quads_take_new_ids_and_names_and_linked_ids_stay_unique)
{
    led_processor_animation_key key("LED", 1);
    key.add_quad(nullptr);
    key.add_quad(nullptr);
    EXPECT_EQ(key.quads[0].name, "Quad1");
    EXPECT_EQ(key.quads[1].name, "Quad2");
    EXPECT_EQ(key.quads[1].id, 2);
    EXPECT_EQ(key.cur_q, 1);

    led_quad source;
    source.src_pos = vector2{{0.1, 0.2}};
    source.dst_size = vector2{{0.5, 0.25}};
    source.orientation = 3;
    source.flip = true;
    source.name = "Original";
    source.id = 40;
    const led_quad* copy = key.add_quad(&source);
    EXPECT_EQ(copy->src_pos, source.src_pos);
    EXPECT_EQ(copy->dst_size, source.dst_size);
    EXPECT_EQ(copy->orientation, 3);
    EXPECT_TRUE(copy->flip);
    EXPECT_EQ(copy->id, 3);
    EXPECT_EQ(copy->name, "Quad3");
    EXPECT_EQ(key.get_current_quad(), copy);

    key.add_linked_id(4);
    key.add_linked_id(4);
    key.add_linked_id(6);
    EXPECT_EQ(key.linked_ids, (std::vector<int32_t>{4, 6}));
    key.linked_ids.push_back(4);
    key.cur_pr = 1;
    EXPECT_EQ(key.get_current_linked_id(), 6);
    key.remove_linked_id(4);
    EXPECT_EQ(key.linked_ids, (std::vector<int32_t>{6}));
    EXPECT_EQ(key.cur_pr, 1);
    EXPECT_EQ(key.get_current_linked_id(), -1);
    key.remove_linked_id_at(3);
    key.remove_linked_id_at(0);
    EXPECT_TRUE(key.linked_ids.empty());
}

} // namespace
} // namespace vesk::sg
