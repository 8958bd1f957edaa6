#include "vesk/show/composition_time.h"
#include "vesk/show/free_run_clock.h"
#include "vesk/show/time_engine/time_engine.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk::show {
namespace {

TEST(free_run_clock, pause_keeps_the_first_held_position_and_resume_continues_from_it)
{
    free_run_clock clock;
    clock.set_time(0, 1000);
    EXPECT_EQ(clock.get_time(3000), 2000);
    EXPECT_EQ(clock.pause(3000), 2000);
    EXPECT_EQ(clock.pause(9000), 2000); // a second pause keeps the first held position
    EXPECT_EQ(clock.get_time(20000), 2000);
    clock.resume(20000);
    EXPECT_EQ(clock.get_time(20500), 2500);
    clock.resume(21000); // resuming a running clock leaves it running where it is
    EXPECT_EQ(clock.get_time(21000), 3000);
}

TEST(free_run_clock, setting_the_position_holds_while_paused_and_runs_otherwise)
{
    const struct {
        bool paused;
        int64_t a_second_later;
    } cases[] = {{true, 5000}, {false, 6000}};
    for (const auto& c : cases) {
        free_run_clock clock;
        if (c.paused)
            clock.pause(100);
        clock.set_time(5000, 1000);
        EXPECT_EQ(clock.get_time(1000), 5000);
        EXPECT_EQ(clock.get_time(2000), c.a_second_later);
    }
}

TEST(composition_time, play_modes_fold_the_local_time_into_the_in_out_length)
{
    const struct {
        double local_s;
        double speed;
        bool has_speed;
        int32_t mode;
        double expected_s;
    } cases[] = {
        {25, 1, true, 0, 5},     // loop
        {25, 1, true, 1, 10},    // once: held at the end
        {25, 1, true, 2, 5},     // ping-pong, pass 2 (even)
        {15, 1, true, 2, 5},     // ping-pong, pass 1 (odd): 10 x (1 - 0.5)
        {2.5, -1, true, 0, 7.5}, // backwards loop
        {2.5, -1, true, 1, 7.5}, // backwards once
        {12.5, -1, true, 1, 0},  // backwards once, past the start
        {2.5, 2, true, 0, 5},    // double speed
        {7, 1, true, 9, 7},      // unknown mode: unchanged
        {25, 1, false, 0, 0},    // no "speed" parameter: the in point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.local_s << " s, speed " << c.speed << ", mode " << c.mode);
        composition_timing t;
        t.clip_start_us = 100e6;
        t.show_time_us = t.clip_start_us + c.local_s * 1e6;
        t.offset_start_us = 0;
        t.offset_end_us = 10e6;
        t.has_speed = c.has_speed;
        t.speed = c.speed;
        t.play_mode = c.mode;
        EXPECT_DOUBLE_EQ(composition_local_time(t), c.expected_s * 1e6);
    }
}

TEST(composition_time, free_run_position_and_default_length_and_in_point)
{
    composition_timing t;
    t.show_time_us = 999e6; // ignored in free run
    t.free_run = true;
    t.free_run_ms = 13000;
    t.offset_start_us = 2e6;
    t.offset_end_us = 2e6;     // no in-out length: the composition's duration
    t.default_length_us = 4e6; // 13 s in a 4 s loop: 1 s, plus the in point
    t.has_speed = true;
    t.speed = 1;
    EXPECT_DOUBLE_EQ(composition_local_time(t), 3e6);
}

TEST(free_run_resync, followers_move_layers_only_beyond_the_tolerance)
{
    // media: frames; composition: ms against frames at 30 fps (2 frames = 66.67 ms); own clock: frames.
    EXPECT_TRUE(media_needs_resync(103, 100, 2));
    EXPECT_FALSE(media_needs_resync(102, 100, 2));
    EXPECT_TRUE(media_needs_resync(-1, 1, 1)); // no media open
    EXPECT_TRUE(composition_needs_resync(1067, 1000, 2, 30000));
    EXPECT_FALSE(composition_needs_resync(1066, 1000, 2, 30000));
    EXPECT_FALSE(own_clock_needs_resync(48, 50, 2));
    EXPECT_TRUE(own_clock_needs_resync(47, 50, 2));
}

TEST(free_run_resync, only_a_follower_applies_entries_of_existing_layers_once)
{
    time_engine engine(30000, true);
    engine.set_free_run_sync_entries({{-1, 7}, {0, 1500}, {2, 9}, {3, 4}});
    std::vector<std::pair<int32_t, int64_t>> applied;
    const auto apply = [&](int32_t i, int64_t v) { applied.emplace_back(i, v); };
    EXPECT_EQ(receive_free_run_sync(engine, 3, apply), 2);
    EXPECT_EQ(applied, (std::vector<std::pair<int32_t, int64_t>>{{0, 1500}, {2, 9}}));
    EXPECT_EQ(receive_free_run_sync(engine, 3, apply), 0); // taken and emptied

    engine.set_sync_master(true);
    engine.set_free_run_sync_entry(0, 1);
    EXPECT_EQ(receive_free_run_sync(engine, 3, apply), 0);
    EXPECT_EQ(engine.take_free_run_sync_entries().size(), 1u); // the master's own entries stay for sending
}

} // namespace
} // namespace vesk::show
