#include "vesk/show/time_engine/time_engine.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vesk {
namespace {

int64_t steady_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TEST(time_engine, starts_at_zero_and_runs_from_its_anchor)
{
    time_engine engine;
    EXPECT_EQ(engine.get_current_time(), 0);
    const int64_t t0 = steady_ms();
    engine.set_current_time_at(2e6, t0);
    EXPECT_DOUBLE_EQ(engine.get_current_time(t0 + 500), 2.5e6);
}

TEST(time_engine, backwards_stops_at_zero_and_speed_change_reanchors_there)
{
    time_engine engine;
    const int64_t t0 = steady_ms();
    engine.set_current_time_at(2e6, t0);
    engine.set_speed(-1);
    // set_speed re-anchored "now"; 3 s later the time would be -1 s: it stays 0.
    EXPECT_EQ(engine.get_current_time(steady_ms() + 3000), 0);
}

TEST(time_engine, pause_holds_the_time_reached)
{
    time_engine engine;
    engine.set_current_time(1e6);
    engine.pause();
    const double held = engine.get_current_time();
    EXPECT_EQ(engine.get_current_time(steady_ms() + 1000), held);
    engine.set_speed(0.0005); // counts as paused for the next change
    EXPECT_DOUBLE_EQ(engine.get_speed(), 0.0005);
}

TEST(time_engine, frame_lock_counts_frames_across_the_wrap)
{
    time_engine a;
    a.set_refresh_rate(50);
    a.set_frame_count(4294967290u);
    a.set_current_time(1e6);
    a.set_frame_count(4294967290u + 10u); // wraps to 4
    EXPECT_DOUBLE_EQ(a.get_current_time(), 1e6 + 10.0 / 50.0 * 1e6);
    a.set_frame_count(0); // back to the clock path
    EXPECT_GE(a.get_current_time(), 1e6);
}

} // namespace
} // namespace vesk
