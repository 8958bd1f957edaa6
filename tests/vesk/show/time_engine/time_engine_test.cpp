#include "vesk/show/time_engine/time_engine.h"

#include "vesk/timing/clock/clocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vesk {
namespace {

int64_t now_ms()
{
    return timing::get_time_ms();
}

TEST(time_engine, a_new_engine_reads_zero_whatever_its_speed_and_rates_are_frames_times_1000)
{
    time_engine engine;
    EXPECT_EQ(engine.get_frame_rate(), 29970);
    EXPECT_EQ(engine.get_current_time(), 0);
    engine.set_speed_keep_anchor(2.0);
    EXPECT_EQ(engine.get_current_time(now_ms() + 5000), 0);
    EXPECT_FALSE(engine.has_started());

    const int64_t t0 = now_ms();
    engine.set_current_time_at(2e6, t0);
    EXPECT_DOUBLE_EQ(engine.get_current_time(t0 + 500), 3e6);
}

TEST(time_engine, backwards_stops_at_zero_and_the_next_speed_change_reanchors_there)
{
    time_engine engine;
    engine.set_speed(-1);
    // 2 s of show time, anchored 3 s ago, playing backwards: it reached 0 a second ago and stays there.
    engine.set_current_time_at(2e6, now_ms() - 3000);
    EXPECT_EQ(engine.get_current_time(), 0);
    EXPECT_EQ(engine.get_current_time(now_ms() + 10000), 0);
    engine.set_speed(1); // 0 differs from the anchor time of 2 s: re-anchored at 0, plays forward from there
    const double later = engine.get_current_time(now_ms() + 500);
    EXPECT_GT(later, 400e3);
    EXPECT_LT(later, 600e3);
}

TEST(time_engine, pause_holds_the_time_reached_to_the_microsecond)
{
    time_engine engine;
    engine.set_current_time_at(1e6, now_ms() - 250);
    engine.pause();
    const double held = engine.get_current_time();
    EXPECT_GE(held, 1.25e6);
    EXPECT_EQ(engine.get_current_time(now_ms() + 1000), held);
    engine.play();
    EXPECT_GE(engine.get_current_time(), held);
    EXPECT_LT(engine.get_current_time(), held + 100e3);
}

// A speed strictly between -0.001 and 0.001 counts as paused: the next speed change re-anchors even when
// the time has not moved, which takes the frame counter as the new frame-lock anchor. A running speed
// whose anchor time was not left keeps the anchor (and the clock path).
TEST(time_engine, a_speed_below_a_thousandth_counts_as_paused_for_the_next_change)
{
    const struct {
        double speed;
        bool reanchors;
    } cases[] = {{0.0005, true}, {-0.0005, true}, {0.001, false}, {-0.001, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        time_engine engine;
        engine.set_refresh_rate(50);
        engine.set_speed(c.speed);
        engine.set_current_time(1e6 + 0.5); // mid-microsecond, so that the time reached still equals it
        engine.set_frame_count(100);
        engine.set_speed(1);
        engine.set_frame_count(150);
        const double t = engine.get_current_time();
        if (c.reanchors) {
            EXPECT_EQ(engine.get_anchor_frame_count(), 100u);
            EXPECT_NEAR(t, 2e6, 1000); // the frame path: 50 frames at 50 Hz from the anchor
        } else {
            EXPECT_EQ(engine.get_anchor_frame_count(), 0u);
            EXPECT_NEAR(t, 1e6, 100e3); // the clock path from the kept anchor
        }
    }
}

TEST(time_engine, frame_lock_reads_the_counter_not_the_clock_and_counts_across_the_wrap)
{
    time_engine a;
    time_engine b;
    for (time_engine* e : {&a, &b}) {
        e->set_refresh_rate(50);
        e->set_frame_count(4294967290u);
        e->set_current_time(1e6);
    }
    // Same anchor, same counter: the same time whatever the local clock reading asked for.
    a.set_frame_count(4294967290u + 10u); // wraps to 4
    b.set_frame_count(4294967290u + 10u);
    EXPECT_DOUBLE_EQ(a.get_current_time(), 1e6 + 10.0 / 50.0 * 1e6);
    EXPECT_DOUBLE_EQ(a.get_current_time(now_ms() + 7000), b.get_current_time(now_ms() - 1));

    // A follower takes the master's frame anchor and computes the master's time from the shared counter.
    time_engine follower;
    follower.set_refresh_rate(50);
    follower.set_current_time(42e6);
    follower.set_frame_count(4294967290u + 10u);
    follower.set_frame_anchor(a.get_anchor_frame_count(), a.get_frame_base_time());
    EXPECT_DOUBLE_EQ(follower.get_current_time(), a.get_current_time());

    // Counter 0: back to the clock path at once, from the clock anchor of the last re-anchor.
    const int64_t t0 = now_ms();
    a.set_current_time_at(3e6, t0);
    a.set_frame_count(0);
    EXPECT_DOUBLE_EQ(a.get_current_time(t0 + 100), 3.1e6);
}

TEST(time_engine, a_frame_rate_change_reanchors_at_the_time_reached)
{
    time_engine engine(30000);
    engine.set_current_time_at(5e6, now_ms() - 1000);
    engine.set_frame_rate(25000);
    EXPECT_EQ(engine.get_frame_rate(), 25000);
    engine.pause();
    // The new anchor is the time reached, not the old anchor time.
    EXPECT_GE(engine.get_current_time(), 6e6);
}

// Readers never lock; a writer that publishes a new anchor must never let one see half of it. Two anchors
// alternate (base 1 s or 5 s, with matching frame anchors): every read is one of the two times.
TEST(time_engine, readers_see_whole_anchors_while_writers_publish)
{
    time_engine engine;
    const double start_us = timing::get_time_us();
    engine.set_current_time_at_us(1e6, start_us);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            engine.set_current_time_at_us(i % 2 == 0 ? 5e6 : 1e6, i % 2 == 0 ? start_us - 1e6 : start_us);
            engine.set_speed_keep_anchor(1.0);
        }
        stop = true;
    });
    int torn = 0;
    while (!stop) {
        const double t = engine.get_current_time_at_us(start_us + 1e6);
        if (t != 2e6 && t != 7e6)
            ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace vesk
