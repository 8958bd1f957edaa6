#include "tests/vesk/show/show_test_support.h"

#include "vesk/core/config_singleton.h"
#include "vesk/show/show_ui_ids.h"
#include "vesk/show/time_line.h"
#include "vesk/timing/clock/clocks.h"

#include <gtest/gtest.h>

namespace vesk::show {
namespace {

using test::seconds;
using test::show_fixture;

constexpr int32_t timeline_jump_fix = 73;

struct show_time_fixture : show_fixture {
    show_time_fixture() { config_singleton::set_menu_setting(timeline_jump_fix, true); }
    ~show_time_fixture() override { config_singleton::set_menu_setting(timeline_jump_fix, true); }
    double now_s() { return show.data().show_clock.get_current_time() / 1e6; }
};

TEST_F(show_time_fixture, a_follower_ignores_local_seeks_while_it_hears_the_master)
{
    struct row {
        bool jump_fix;
        bool check_sync;
        int64_t heard_ms_ago; // 0: never heard
        bool applied;
    };
    const row rows[] = {
        {true, false, 2000, false},                             // heard 2 s ago: ignored
        {true, false, 6000, true},                              // silent for 6 s: applied
        {true, true, 2000, false},  {false, true, 2000, false}, // asked to obey the guard
        {false, false, 2000, true}, // guard off: applied (the next sync message corrects it)
        {true, false, 0, true},
    };
    double target = 1.0;
    for (const row& r : rows) {
        config_singleton::set_menu_setting(timeline_jump_fix, r.jump_fix);
        const int64_t heard = r.heard_ms_ago == 0 ? 0 : timing::get_time_ms() - r.heard_ms_ago;
        show.set_last_sync_receive_source([heard] { return heard; });
        const double before = now_s();
        target += 1.0;
        show.set_current_time(seconds(target), 0, r.check_sync);
        show.data().show_clock.pause();
        if (r.applied)
            EXPECT_NEAR(now_s(), target, 0.001) << "row heard " << r.heard_ms_ago;
        else
            EXPECT_NEAR(now_s(), before, 0.5) << "row heard " << r.heard_ms_ago;
    }
    // The master itself always seeks.
    show.data().show_clock.set_sync_master(true);
    show.set_last_sync_receive_source([] { return timing::get_time_ms(); });
    show.set_current_time(seconds(30.0), 0, true);
    EXPECT_NEAR(now_s(), 30.0, 0.001);
}

TEST_F(show_time_fixture, a_seek_hands_the_time_on_and_keeps_the_last_processed_time_before_it)
{
    show.controller().time_code_interface.outputs.resize(3);
    show.controller().time_code_interface.outputs[0].enabled = true;
    show.controller().time_code_interface.outputs[2].enabled = true;
    show.data().show_clock.pause();
    show.last_processed_time = seconds(20.0);
    show.set_current_time(seconds(5.0), 0, false);
    EXPECT_EQ(show.last_processed_time.milliseconds(), 4999);
    EXPECT_EQ(show.controller().time_line.current_time.milliseconds(), 5000);
    EXPECT_EQ(show.module_time.milliseconds(), 5000);
    EXPECT_EQ(show.controller().time_code_interface.outputs[0].updates, 1);
    EXPECT_EQ(show.controller().time_code_interface.outputs[1].updates, 0);
    EXPECT_EQ(show.controller().time_code_interface.outputs[2].last_time.milliseconds(), 5000);
    // Forwards: last processed time stays.
    show.set_current_time(seconds(8.0), 0, false);
    EXPECT_EQ(show.last_processed_time.milliseconds(), 4999);

    show.controller().time_code_interface.current_time = seconds(9.0);
    show.update_current_time();
    EXPECT_EQ(show.controller().time_code_interface.current_time.milliseconds(), 7999);
}

struct pause_cue_fixture : show_time_fixture {
    pause_cue_fixture()
    {
        show.base_item_id = ui_ids::show_base_item_id;
        show_outside_services services;
        services.find_cue_action = [this](int32_t cue, int32_t command, int64_t& delay) {
            const auto it = cue_actions.find({cue, command});
            if (it == cue_actions.end())
                return false;
            delay = it->second;
            return true;
        };
        set_show_outside_services(services);
        row = add_layer();
    }
    void at(double s)
    {
        show.data().show_clock.pause();
        show.data().show_clock.set_current_time_at(s * 1e6, 0);
    }
    std::map<std::pair<int32_t, int32_t>, int64_t> cue_actions;
    layer* row = nullptr;
    const int32_t pause_command = ui_ids::show_base_item_id + ui_ids::time_line_pause_control;
};

TEST_F(pause_cue_fixture, a_pause_cue_stops_the_show_exactly_at_its_start)
{
    struct row_case {
        int64_t delay_frames;
        double last_processed_s;
        double frame_s;
        bool pauses;
    };
    const row_case cases[] = {
        {0, 9.99, 10.02, true},   // crossed since the last check: back to exactly 10 s
        {1, 9.99, 10.02, false},  // a delayed pause is no pause cue
        {0, 10.01, 10.02, false}, // already past at the last check
        {0, 9.0, 9.5, false},     // not reached
    };
    add_clip(row, 10.0, clip_type_cue, 1.0)->state.cue_id = 4;
    for (const row_case& r : cases) {
        cue_actions[{4, pause_command}] = r.delay_frames;
        at(r.frame_s);
        show.data().show_clock.set_speed(1.0);
        show.last_processed_time = seconds(r.last_processed_s);
        show.pre_check_pause_cue();
        if (r.pauses) {
            EXPECT_EQ(show.data().show_clock.get_speed(), 0.0);
            EXPECT_EQ(timing::time(show.data().show_clock.get_current_time()).milliseconds(), 10000);
            EXPECT_EQ(show.last_processed_time.milliseconds(), 10020);
        } else {
            EXPECT_EQ(show.data().show_clock.get_speed(), 1.0) << "delay " << r.delay_frames;
        }
    }
}

TEST_F(pause_cue_fixture, a_backwards_seek_lets_a_pause_cue_at_the_new_time_pause_on_the_next_frame)
{
    add_clip(row, 5.0, clip_type_cue, 1.0)->state.cue_id = 4;
    cue_actions[{4, pause_command}] = 0;
    at(20.0);
    show.pre_check_pause_cue();
    show.set_current_time(seconds(5.0), 0, false);
    show.data().show_clock.set_speed(1.0);
    EXPECT_EQ(show.last_processed_time.milliseconds(), 4999);
    show.pre_check_pause_cue();
    EXPECT_EQ(show.data().show_clock.get_speed(), 0.0);
}

TEST_F(pause_cue_fixture, an_own_clock_screen_pauses_its_own_clock_at_the_cue)
{
    sub_sequence& screen = master();
    screen.own_clock = true;
    add_clip(row, 3.0, clip_type_cue, 1.0)->state.cue_id = 6;
    cue_actions[{6, ui_ids::show_base_item_id + ui_ids::time_line_pause}] = 0;
    screen.clock.set_current_time_at(2.5e6, 0);
    screen.clock.set_speed(0.0);
    show.pre_check_pause_cue(); // records 2.5 s for the screen
    screen.clock.set_current_time_at(3.2e6, 0);
    screen.clock.set_speed(1.0);
    show.data().show_clock.set_speed(1.0);
    show.pre_check_pause_cue();
    EXPECT_EQ(screen.clock.get_speed(), 0.0);
    EXPECT_EQ(timing::time(screen.clock.get_current_time()).milliseconds(), 3000);
    EXPECT_EQ(show.data().show_clock.get_speed(), 1.0); // the master goes on
}

TEST_F(show_time_fixture, the_end_of_the_sequence_sends_pause_or_return_to_start)
{
    std::vector<int32_t> sent;
    time_line& line = show.controller().time_line;
    line.base_item_id = ui_ids::show_base_item_id;
    line.send_event = [&](int32_t id) { sent.push_back(id); };
    first().duration = seconds(60.0);
    line.set_current_time(seconds(59.0));
    line.set_current_time(seconds(60.0));
    first().auto_loop = true;
    line.set_current_time(seconds(61.0));
    EXPECT_EQ(sent, (std::vector<int32_t>{20001016, 20001013}));
}

TEST(show_regions, the_current_region_follows_whole_frames)
{
    show_data data;
    sub_sequence& screen = *data.sequences.sequences.front()->sub_sequences.front();
    const auto frames = [](int64_t f) {
        timing::time t;
        t.set_frames(f);
        return t;
    };
    const auto region = [&](int32_t id, int64_t start, int64_t length) {
        return time_region{"r", frames(start), frames(length), id};
    };
    struct row {
        std::vector<time_region> regions;
        int64_t frame;
        int32_t expected;
    };
    const row rows[] = {
        {{region(1, 0, 100), region(2, 100, 100)}, 100, 2}, {{region(1, 0, 100), region(2, 150, 50)}, 100, 1},
        {{region(1, 0, 100), region(2, 150, 50)}, 120, 7}, // none: the id stays
        {{region(1, 0, 100), region(2, 150, 50)}, 50, 1},   {{region(1, 0, 100), region(2, 150, 50)}, 160, 2},
    };
    for (const row& r : rows) {
        screen.regions = r.regions;
        screen.current_region_id = 7;
        update_current_region(screen, frames(r.frame));
        EXPECT_EQ(screen.current_region_id, r.expected) << "frame " << r.frame;
    }
}

} // namespace
} // namespace vesk::show
