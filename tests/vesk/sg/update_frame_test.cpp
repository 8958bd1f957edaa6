// The scene's per-frame step: its order, the dirty notification and the mask-blending request, the changed
// flags, running fades and the depth maps, the automation axes mapped onto primitives (clamp, curve, output
// range, channels, prediction, one automation state per frame) and the Corvax device's points becoming its
// primitive's model.

#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/primitive_data.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_graph_update.h"
#include "vesk/sg/tracking_hub.h"

#include "tests/support/well_known_folders.h"
#include "tests/vesk/sg/edit_scene_support.h"
#include "tests/vesk/sg/update_tracking_double.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace vesk::sg {
namespace {

[[maybe_unused]] const ::testing::Environment* const folders =
    ::testing::AddGlobalTestEnvironment(new vesk::test::well_known_folders);

using test_scene::add;

automation_data entry_of(double src_v1, double src_v2, double axis_v1, double axis_v2)
{
    automation_data entry;
    entry.src_v1 = src_v1;
    entry.src_v2 = src_v2;
    entry.axis_v1 = axis_v1;
    entry.axis_v2 = axis_v2;
    entry.curve_interpolation_enable = false;
    entry.clamp_enable = false;
    return entry;
}

TEST(update_automation, values_map_through_clamp_curve_and_output_range)
{
    // The curve (0, 0) -> (1, 1) with handles (0.5, 1) and (0.5, 0): y(e) = 3 (1 - e)^2 e + e^3.
    const std::vector<automation_curve_point> s_curve = {
        {vector2{{0.0, 0.0}}, vector2{{0.0, 0.0}}, vector2{{0.5, 1.0}}},
        {vector2{{1.0, 1.0}}, vector2{{0.5, 0.0}}, vector2{{1.0, 1.0}}},
    };
    struct map_case {
        const char* what;
        double src_v1, src_v2, axis_v1, axis_v2;
        bool clamp;
        bool curve;
        double value;
        double expected;
    };
    const map_case cases[] = {
        {"linear", 0.0, 10.0, 100.0, 200.0, false, false, 2.5, 125.0},
        {"beyond the input, no clamp", 0.0, 10.0, 100.0, 200.0, false, false, 20.0, 300.0},
        {"beyond the input, clamped", 0.0, 10.0, 100.0, 200.0, true, false, 20.0, 200.0},
        {"reversed input, clamped below", 10.0, 0.0, 0.0, 1.0, true, false, -5.0, 1.0},
        {"equal input ends: the output start", 4.0, 4.0, 7.0, 9.0, false, false, 123.0, 7.0},
        {"curve at a quarter", 0.0, 1.0, 0.0, 2.0, false, true, 0.25, 2.0 * 0.4375},
        {"curve in the middle", 0.0, 1.0, 0.0, 2.0, false, true, 0.5, 1.0},
        {"curve outside its points: unchanged", 0.0, 1.0, 0.0, 2.0, false, true, 1.5, 3.0},
    };
    for (const map_case& c : cases) {
        automation_data entry = entry_of(c.src_v1, c.src_v2, c.axis_v1, c.axis_v2);
        entry.clamp_enable = c.clamp;
        entry.curve_interpolation_enable = c.curve;
        entry.curve = s_curve;
        EXPECT_NEAR(map_automation_value(entry, c.value), c.expected, 1e-12) << c.what;
    }
}

TEST(update_automation, enabled_axes_drive_their_channels_and_later_entries_win)
{
    scene_graph scene;
    primitive* lift = add(scene, null_primitive_type, "Lift");
    lift->set_tco(vector3{{0.0, 1.0, 2.0}});
    std::vector<automation_data>& list = lift->get_automation_data_list();
    list.clear();
    const auto bound = [](int axis, int channel, double axis_v1, double axis_v2) {
        automation_data entry = entry_of(0.0, 10.0, axis_v1, axis_v2);
        entry.axis = axis;
        entry.id = channel;
        return entry;
    };
    list.push_back(bound(1, 0, 0.0, 10.0)); // x = 5
    list.push_back(bound(1, 0, 0.0, 2.0));  // x = 1: the later entry wins
    list.push_back(bound(2, 5, 0.0, 90.0)); // rotation y = 45
    list.push_back(bound(1, 3, 0.0, 4.0));  // axis angle = 2
    automation_data inactive = bound(1, 1, 0.0, 100.0);
    inactive.active = false;
    inactive.axis_value = -3.0;
    list.push_back(inactive);
    automation_data unbound = bound(-1, 1, 0.0, 100.0);
    unbound.axis_value = -4.0;
    list.push_back(unbound);
    automation_data missing_axis = bound(9, 1, 0.0, 100.0);
    missing_axis.axis_value = -5.0;
    list.push_back(missing_axis);

    automation& stage = scene.get_automation();
    stage.set_axis({1, 5.0, 0.0, 0.0, 0.0, 1000.0, 0.0});
    stage.set_axis({2, 5.0, 0.0, 0.0, 0.0, 1000.0, 0.0});
    scene_update_options options;
    options.clock = [] { return int64_t{1000}; };

    update_scene(scene, options); // disabled: nothing
    EXPECT_EQ(lift->get_translation_abs()[0], 0.0);
    stage.set_enabled(true);
    update_scene(scene, options);
    EXPECT_DOUBLE_EQ(lift->get_translation_abs()[0], 1.0);
    EXPECT_DOUBLE_EQ(lift->get_rotation_abs()[1], 45.0);
    EXPECT_DOUBLE_EQ(lift->get_axis_rotation_angle(), 2.0);
    EXPECT_EQ(lift->get_translation_abs()[1], 0.0);
    EXPECT_EQ(list[4].axis_value, -3.0);
    EXPECT_EQ(list[5].axis_value, -4.0);
    EXPECT_EQ(list[6].axis_value, -5.0);
    EXPECT_EQ(list[0].axis_value, 5.0);

    // Prediction: mode 1 adds velocity x (now + latency - last update).
    stage.set_axis({1, 5.0, 2.0, 0.0, 0.0, 1000.0, 0.0});
    stage.set_prediction_mode(1);
    stage.set_latency_ms(500.0);
    options.clock = [] { return int64_t{2000}; };
    update_scene(scene, options);
    EXPECT_DOUBLE_EQ(list[0].axis_value, 5.0 + 2.0 * 1.5);
    EXPECT_DOUBLE_EQ(lift->get_translation_abs()[0], 8.0 / 10.0 * 2.0);
}

TEST(update_automation, channels_seven_to_eleven_turn_about_the_centre_and_move_the_screen_box)
{
    scene_graph scene;
    primitive* arm = add(scene, null_primitive_type, "no such model");
    arm->set_tco(vector3{{0.5, 1.0, 2.0}}); // no model: d = -tco
    arm->csbbm = math::quad();
    arm->csbbm.set_vertex(0, {{0.1, 0.2}});
    arm->csbbm.set_vertex(1, {{0.1, 0.5}});
    arm->csbbm.set_vertex(2, {{0.4, 0.5}});
    arm->csbbm.set_vertex(3, {{0.4, 0.2}});
    const double w = 30.0 * 3.1416 / 180.0;
    const vector3 d{{-0.5, -1.0, -2.0}};
    struct channel_case {
        int channel;
        vector3 translation;
    };
    const channel_case cases[] = {
        {7, {{0.0, std::cos(w) * d[1] - std::sin(w) * d[2] - d[1], std::sin(w) * d[1] + std::cos(w) * d[2] - d[2]}}},
        {8, {{std::cos(w) * d[0] - std::sin(w) * d[2] - d[0], 0.0, std::sin(w) * d[0] + std::cos(w) * d[2] - d[2]}}},
        {9, {{std::cos(w) * d[0] - std::sin(w) * d[1] - d[0], std::sin(w) * d[0] + std::cos(w) * d[1] - d[1], 0.0}}},
    };
    automation_frame frame;
    frame.enabled = true;
    frame.axes = {{1, automation_axis{1, 30.0, 0, 0, 0, 0, 0}}};
    for (const channel_case& c : cases) {
        arm->set_translation_abs(vector3{{0.0, 0.0, 0.0}}, false);
        automation_data entry = entry_of(0.0, 1.0, 0.0, 1.0);
        entry.axis = 1;
        entry.id = c.channel;
        arm->get_automation_data_list() = {entry};
        apply_automation_data(arm, frame, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(arm->get_translation_abs()[i], c.translation[i], 1e-12) << c.channel << " " << i;
    }
    automation_data horizontal = entry_of(0.0, 100.0, 0.0, 1.0); // 30 -> u 0.3
    horizontal.axis = 1;
    horizontal.id = 10;
    arm->get_automation_data_list() = {horizontal};
    apply_automation_data(arm, frame, 0);
    EXPECT_FALSE(arm->csbbm.has_points());
    EXPECT_NEAR(arm->csbbm.vertex(0)[0], 0.3, 1e-12);
    EXPECT_NEAR(arm->csbbm.vertex(2)[0], 0.6, 1e-12);
    EXPECT_NEAR(arm->csbbm.vertex(2)[1], 0.5, 1e-12);
}

// A lift that the automation's receiver acts on while the frame moves it: the receiver's thread may change
// the latency between any two entries of a frame, here each time an entry places the lift.
class lift_under_receiver : public null_primitive {
public:
    explicit lift_under_receiver(automation& stage) : null_primitive("Lift"), stage_(stage) {}
    void set_translation_abs(const vector3& v, bool to_key) override
    {
        null_primitive::set_translation_abs(v, to_key);
        stage_.set_latency_ms(stage_.get_latency_ms() + 1000.0);
    }

private:
    automation& stage_;
};

TEST(update_automation, every_entry_of_a_frame_sees_one_mode_and_latency)
{
    scene_graph scene;
    automation& stage = scene.get_automation();
    auto lift = std::make_shared<lift_under_receiver>(stage);
    ASSERT_TRUE(scene.add_primitive(lift, false));
    std::vector<automation_data>& list = lift->get_automation_data_list();
    list.clear();
    for (int channel : {0, 1, 2}) {
        automation_data entry = entry_of(0.0, 10.0, 0.0, 10.0);
        entry.axis = 1;
        entry.id = channel;
        list.push_back(entry);
    }
    stage.set_axis({1, 5.0, 1.0, 0.0, 0.0, 1000.0, 0.0}); // 5, rising 1 per second
    stage.set_prediction_mode(1);
    stage.set_enabled(true);
    scene_update_options options;
    options.clock = [] { return int64_t{1000}; };

    update_scene(scene, options);
    for (const automation_data& entry : list)
        EXPECT_DOUBLE_EQ(entry.axis_value, 5.0) << "channel " << entry.id << ": the latency as the frame began";
    const vector3 placed = lift->get_translation_abs();
    EXPECT_DOUBLE_EQ(placed[1], placed[0]);
    EXPECT_DOUBLE_EQ(placed[2], placed[0]);
    // The receiver's three changes count from the next frame.
    update_scene(scene, options);
    for (const automation_data& entry : list)
        EXPECT_DOUBLE_EQ(entry.axis_value, 8.0) << "channel " << entry.id;
}

TEST(update_frame, steps_run_in_order_and_a_change_is_announced_once)
{
    scene_graph scene;
    primitive* box = add(scene, null_primitive_type, "Box");
    add(scene, null_primitive_type, "Inner", box);
    std::vector<std::string> order;
    scene_update_options options;
    options.clock = [] { return int64_t{0}; };
    options.dynamic_blending = [&](scene_graph&) { order.push_back("dynamic"); };
    options.tracking_automation = [&](scene_graph&) { order.push_back("tracking"); };
    options.mask_blending = [&](scene_graph& s) {
        order.push_back("mask");
        s.mask_blending_pending = false;
    };
    test_scene::message_counter messages;
    update_scene(scene, options);
    EXPECT_EQ(order, (std::vector<std::string>{"dynamic", "tracking", "mask"}));
    EXPECT_EQ(messages.count("DIRTY_NOTIFICATION_MESSAGE"), 1) << "many edits, one message";
    EXPECT_FALSE(scene.get_root().changed);
    for (const primitive* prim : scene.get_primitive_list())
        EXPECT_FALSE(prim->changed) << prim->id;

    order.clear();
    update_scene(scene, options); // nothing changed, nothing pending
    EXPECT_EQ(order, (std::vector<std::string>{"dynamic", "tracking"}));
    EXPECT_EQ(messages.count("DIRTY_NOTIFICATION_MESSAGE"), 1);

    request_mask_blending(scene);
    update_scene(scene, options);
    EXPECT_EQ(order.back(), "mask");
    EXPECT_EQ(messages.count("DIRTY_NOTIFICATION_MESSAGE"), 1) << "a request is not a change";
}

TEST(update_frame, a_running_fade_keeps_the_depth_maps_dirty_until_it_ends)
{
    scene_graph scene;
    primitive* box = add(scene, null_primitive_type, "Box");
    int64_t now = 0;
    scene_update_options options;
    options.clock = [&now] { return now; };
    update_scene(scene, options);
    scene.get_renderer().depth_maps_dirty = false;
    update_scene(scene, options);
    EXPECT_FALSE(scene.get_renderer().depth_maps_dirty) << "no fade";

    box->fade_out_at(false, 1000, 0);
    for (const int64_t at : {100, 500, 999}) {
        now = at;
        scene.get_renderer().depth_maps_dirty = false;
        update_scene(scene, options);
        EXPECT_TRUE(scene.get_renderer().depth_maps_dirty) << at;
    }
    now = 1000;
    scene.get_renderer().depth_maps_dirty = false;
    update_scene(scene, options);
    EXPECT_FALSE(scene.get_renderer().depth_maps_dirty);
}

TEST(update_frame, the_corvax_points_become_the_tracking_model_and_an_empty_list_keeps_it)
{
    scene_graph scene;
    primitive* tracking = add(scene, corvax_primitive_type, "tracking points model");
    auto model = std::make_shared<model_3d>();
    model->name = tracking->get_model_name();
    model->add_vertex(vector3{{9.0, 9.0, 9.0}});
    model_library::instance()->add_model(model);
    scene_update_options options;
    options.clock = [] { return int64_t{0}; };

    update_scene(scene, options); // no device
    EXPECT_EQ(model->get_vertex_count(), 1);
    {
        test_scene::tracking_double hub;
        hub.device().set_tracked_positions({vector3{{1.0, 2.0, 3.0}}, vector3{{4.0, 5.0, 6.0}}});
        hub.device().set_running(false);
        update_scene(scene, options);
        EXPECT_EQ(model->get_vertex_count(), 1) << "a device that does not run";
        hub.device().set_running(true);
        update_scene(scene, options);
        ASSERT_EQ(model->get_vertex_count(), 2);
        EXPECT_EQ(model->get_vertex_position(1), (vector3{{4.0, 5.0, 6.0}}));
        hub.device().set_tracked_positions({});
        update_scene(scene, options);
        EXPECT_EQ(model->get_vertex_count(), 2);
    }
    EXPECT_EQ(varnix_interface::instance().get_active_device(), nullptr);
    model_library::instance()->remove_model(model->name);
}

TEST(update_frame, the_device_hands_out_copies_while_its_feeder_writes)
{
    test_scene::tracking_double hub;
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        for (int i = 0; !stop; ++i) {
            std::vector<corvax_tracker> trackers(static_cast<size_t>(i % 7 + 1));
            for (auto& tracker : trackers)
                tracker.id = i;
            hub.device().set_trackers(std::move(trackers));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const std::vector<corvax_tracker> copy = hub.device().get_trackers();
        for (const corvax_tracker& tracker : copy)
            ASSERT_EQ(tracker.id, copy.front().id) << "a copy is one state of the list";
    }
    stop = true;
    feeder.join();
}

} // namespace
} // namespace vesk::sg
