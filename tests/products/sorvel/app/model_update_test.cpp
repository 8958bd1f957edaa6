// The model's frame: the 25 steps in their order, the throttled foreground warning, the device families'
// hosting, the autosave, the fade, and the 5 ms timer thread that touches only its flags.
#include "tests/products/sorvel/app/model_test_support.h"

#include "products/sorvel/project/data.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/threading/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

using model_test::loopback_model_settings;
using model_test::manual_clock;

struct model_update_fixture : ::testing::Test {
    model_update_fixture()
    {
        settings = loopback_model_settings();
        settings.make_monitoring_diagrams = false;
        settings.clock = clock.function();
        settings.fade_clock = clock.signed_function();
        model = std::make_unique<sorvel_model>(settings);
    }
    model_test::private_environment keys;
    manual_clock clock;
    sorvel_model_settings settings;
    std::unique_ptr<sorvel_model> model;
};

TEST_F(model_update_fixture, the_steps_run_in_their_fixed_order)
{
    const auto& names = sorvel_model::update_step_names();
    // Every step, the two conditional ones included (auto-move is on by default; the sleep state is asked for).
    model->set_interface_lock_mode(1);
    model->local_data().ui_options.auto_move_windows = true;
    model->timer_update();
    EXPECT_EQ(model->last_update_steps(), std::vector<const char*>(names.begin(), names.end()));

    // Without them, the others keep their order.
    model->set_interface_lock_mode(0);
    model->local_data().ui_options.auto_move_windows = false;
    model->timer_update();
    std::vector<const char*> expected;
    for (size_t i = 0; i < names.size(); ++i)
        if (i + 1 != 3 && i + 1 != 8)
            expected.push_back(names[i]);
    EXPECT_EQ(model->last_update_steps(), expected);
    EXPECT_STREQ(names.front(), "update_linked_outputs");
    EXPECT_STREQ(names.back(), "vglui_view_update");
}

// Another application stays in front: the desktop says so every frame.
class model_update_foreign_front : public desktop_control {
public:
    void keep_awake(bool) override {}
    int32_t lock_foreground(bool lock) override
    {
        locks.push_back(lock);
        return 1;
    }
    bool other_application_in_front() override { return true; }
    std::optional<std::string> foreground_process_path() override { return std::string("/usr/bin/xeyes"); }
    bool restore_foreground() override { return false; }
    std::vector<bool> locks;
};

TEST_F(model_update_fixture, another_application_in_front_is_reported_once_per_period_not_every_frame)
{
    auto desktop = std::make_unique<model_update_foreign_front>();
    auto* front = desktop.get();
    model->set_desktop_control(std::move(desktop));
    model->local_data().ui_options.force_foreground_application = true;

    const int64_t since = model_test::next_log_id();
    const std::string text = "Another foreground application detected - ";
    for (int frame = 0; frame < 300; ++frame) { // five seconds at 60 frames a second
        model->timer_update();
        clock.advance(16);
    }
    EXPECT_EQ(model_test::count_log(text, since, vesk::log_level::warning), 1);
    EXPECT_EQ(model_test::count_log(" process name: /usr/bin/xeyes", since), 1);
    EXPECT_EQ(model_test::count_log("Lock : 1 - result: 1", since), 1);
    EXPECT_EQ(model_test::count_log("Restored to foreground : 0", since), 1);
    EXPECT_EQ(front->locks, std::vector<bool>{true});

    // Once the period has passed the condition is said again, marked as repeated.
    clock.advance(settings.repeated_warning_period_ms);
    model->timer_update();
    EXPECT_EQ(model_test::count_log(text, since, vesk::log_level::warning), 2);
    EXPECT_EQ(model_test::count_log("/usr/bin/xeyes" + std::string(vesk::repeated_report_note), since), 1);
    EXPECT_EQ(model_test::count_log("Restored to foreground : 0", since), 2);
}

TEST(model_update, device_families_run_where_their_host_choice_says)
{
    using choices = sorvel_model::host_choices;
    struct row {
        const char* name;
        bool time_master, main_role, offline;
        choices chosen;
        bool main, io, ds, corvax, autocalib, dmx, input;
    };
    const row rows[] = {
        {"time master in a main role runs the defaults",
         true,
         true,
         false,
         {},
         true,
         true,
         true,
         true,
         true,
         true,
         true},
        {"offline keeps the I/O modules off", true, true, true, {}, true, false, true, true, true, true, true},
        {"time master in Display mode is not main",
         true,
         false,
         false,
         {},
         false,
         false,
         false,
         false,
         false,
         false,
         false},
        {"io_master names another server",
         true,
         true,
         false,
         {"", "", "", "", "other"},
         false,
         false,
         false,
         false,
         false,
         false,
         false},
        {"io_master names another, dmx_master this one",
         true,
         true,
         false,
         {"", "", "local", "", "other"},
         false,
         false,
         false,
         false,
         false,
         true,
         false},
        {"-inactive- runs nowhere, time master included",
         true,
         true,
         false,
         {"-inactive-", "", "", "", ""},
         true,
         true,
         true,
         false,
         true,
         true,
         true},
        {"camera tracking here brings the input devices",
         false,
         false,
         false,
         {"local", "", "", "", ""},
         false,
         false,
         false,
         true,
         false,
         false,
         true},
        {"names compare exactly",
         false,
         false,
         false,
         {"", "LOCAL", "", "", ""},
         false,
         false,
         false,
         false,
         false,
         false,
         false},
    };
    for (const row& r : rows) {
        const auto hosting =
            sorvel_model::decide_device_hosting("local", r.time_master, r.main_role, r.offline, r.chosen);
        EXPECT_EQ(hosting.main, r.main) << r.name;
        EXPECT_EQ(hosting.io_modules, r.io) << r.name;
        EXPECT_EQ(hosting.depth_sensors, r.ds) << r.name;
        EXPECT_EQ(hosting.camera_tracking, r.corvax) << r.name;
        EXPECT_EQ(hosting.structured_light, r.autocalib) << r.name;
        EXPECT_EQ(hosting.dmx, r.dmx) << r.name;
        EXPECT_EQ(hosting.input_devices, r.input) << r.name;
    }
}

TEST_F(model_update_fixture, autosave_raises_the_incremental_save_after_its_period)
{
    std::vector<int32_t> raised;
    auto* ui = vesk::vglui::vglui_interface::instance();
    ui->set_event_handler([&](const vesk::vglui::event& e) { raised.push_back(e.id); });
    model->get_data().settings().autosave_enable = true;
    model->get_data().settings().autosave_frequency = 0.5f;
    model->timer_update(); // the first frame starts the timer
    clock.advance(30000);
    model->timer_update();
    EXPECT_TRUE(raised.empty()) << "exactly 30 s is not more than the period";
    clock.advance(1);
    model->timer_update();
    EXPECT_EQ(raised, std::vector<int32_t>{model_ids::incremental_save});
    clock.advance(1000);
    model->timer_update();
    EXPECT_EQ(raised.size(), 1u) << "the period starts again at the save";
    ui->set_event_handler(nullptr);
}

TEST_F(model_update_fixture, the_fade_runs_from_its_origin_to_its_target)
{
    // At construction a fade from 0 to 0 runs: the windows stay black.
    model->timer_update();
    EXPECT_DOUBLE_EQ(model->fade_level(), 0.0);
    clock.advance(1000);
    model->timer_update();
    EXPECT_FALSE(model->is_fade_running());

    model->fade_to(1.0);
    clock.advance(250);
    model->timer_update();
    EXPECT_DOUBLE_EQ(model->fade_level(), 0.25);
    clock.advance(750);
    model->timer_update();
    EXPECT_DOUBLE_EQ(model->fade_level(), 1.0);
    EXPECT_FALSE(model->is_fade_running());
}

TEST_F(model_update_fixture, the_time_sync_timer_shares_only_its_flags_with_the_frame)
{
    // The real 5 ms timer against frames on this thread: the role the frame sets reaches the timer thread,
    // the time-master flag the timer thread sets reaches the frame, and ThreadSanitizer sees no other sharing.
    vesk::timer sync_timer(5);
    std::atomic<int> ticks{0};
    sync_timer.set_callback([&] {
        model->timer_update_sync();
        ++ticks;
    });
    sync_timer.start_timer();
    for (int round = 0; round < 40; ++round) {
        model->local_data().sorvel_type = round % 2 == 0 ? sorvel_type_controller : sorvel_type_display;
        model->timer_update();
        EXPECT_EQ(model->is_main_role(), round % 2 == 0);
        EXPECT_FALSE(model->is_time_master()) << "no time engine hears its own message yet";
        clock.advance(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(vesk::test::wait_until([&] { return ticks.load() > 3; }));
    sync_timer.stop_timer();
}

} // namespace
} // namespace sorvel
