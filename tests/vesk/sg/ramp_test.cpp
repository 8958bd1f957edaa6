#include "vesk/sg/value_ramp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::sg {
namespace {

constexpr int64_t T = 1'000'000; // a start time on the test's own clock

TEST(value_ramp, a_ramp_without_duration_or_delay_jumps_to_its_target)
{
    value_ramp ramp;
    ramp.start(0.25, 0.0, 0.0, T);
    EXPECT_EQ(ramp.progress(T), 1.0);
    EXPECT_EQ(ramp.value(T), 0.25);
    EXPECT_TRUE(ramp.is_finished(T));
}

TEST(value_ramp, a_delayed_ramp_waits_moves_linearly_and_keeps_its_target_after_the_end)
{
    value_ramp ramp;
    ramp.start(0.0, 0.0, 0.0, T); // settled at 0
    ramp.start(1.0, 2.0, 1.0, T); // 2 s after a 1 s delay
    struct sample {
        int64_t at_ms;
        double progress;
        double value;
    };
    const sample samples[] = {
        {0, 0.0, 0.0},    {999, 0.0, 0.0},  {1000, 0.0, 0.0}, {1500, 0.25, 0.25},
        {2000, 0.5, 0.5}, {3000, 1.0, 1.0}, {5000, 2.0, 1.0}, // progress goes on growing, the value stays at the target
    };
    for (const sample& s : samples) {
        EXPECT_DOUBLE_EQ(ramp.progress(T + s.at_ms), s.progress) << s.at_ms;
        EXPECT_DOUBLE_EQ(ramp.value(T + s.at_ms), s.value) << s.at_ms;
        EXPECT_EQ(ramp.is_finished(T + s.at_ms), s.progress >= 1.0) << s.at_ms;
    }
}

TEST(value_ramp, asking_again_for_the_running_target_never_restarts_the_fade)
{
    value_ramp ramp;
    ramp.start(1.0, 0.0, 0.0, T);
    ramp.start(0.0, 4.0, 0.0, T);
    // The same request every frame: the ramp keeps its start, so it still arrives after 4 s.
    for (int64_t at = 0; at <= 2000; at += 500)
        ramp.start(0.0, 4.0, 0.0, T + at);
    EXPECT_DOUBLE_EQ(ramp.value(T + 2000), 0.5);
    EXPECT_TRUE(ramp.is_finished(T + 4000));

    // A new target restarts from where the value stands.
    ramp.start(1.0, 1.0, 0.0, T + 3000);
    EXPECT_DOUBLE_EQ(ramp.from, 0.25);
    EXPECT_DOUBLE_EQ(ramp.value(T + 3500), 0.625);
}

TEST(value_ramp, a_delay_without_duration_holds_the_start_value_then_arrives)
{
    // Callers are meant to give a duration with every delay; one that does not must still give numbers.
    value_ramp ramp;
    ramp.start(0.2, 0.0, 0.0, T);
    ramp.start(0.8, 0.0, 1.5, T);
    for (const int64_t at : {0, 700, 1500}) {
        EXPECT_TRUE(std::isfinite(ramp.progress(T + at))) << at;
        EXPECT_DOUBLE_EQ(ramp.value(T + at), 0.2) << at;
        EXPECT_FALSE(ramp.is_finished(T + at)) << at;
    }
    EXPECT_DOUBLE_EQ(ramp.value(T + 1501), 0.8);
    EXPECT_TRUE(ramp.is_finished(T + 1501));
}

} // namespace
} // namespace vesk::sg
