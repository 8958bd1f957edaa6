#include "vesk/timing/rate_counter.h"

#include <gtest/gtest.h>

namespace vesk::timing {
namespace {

// A clock the test moves by hand; starts away from 0, since an origin of 0 means "not taken yet".
struct manual_clock {
    double now_us = 5.0e6;
    rate_counter::microsecond_clock function()
    {
        return [this] { return now_us; };
    }
};

TEST(rate_counter, gives_the_rate_once_per_period_and_the_previous_rate_before)
{
    manual_clock clock;
    rate_counter counter("events: ", 1.0, false, clock.function());
    for (int i = 0; i < 10; ++i) {
        counter.add_events(5);
        clock.now_us += 50000;
    }
    EXPECT_EQ(counter.update(), 0.0); // 0.5 s: the period has not passed
    clock.now_us += 500000;
    EXPECT_DOUBLE_EQ(counter.update(), 50.0);
    EXPECT_DOUBLE_EQ(counter.rate(), 50.0);

    // The count starts again; the next period measures from the last computation.
    counter.add_events(3);
    clock.now_us += 999999;
    EXPECT_DOUBLE_EQ(counter.update(), 50.0);
    clock.now_us += 1;
    EXPECT_DOUBLE_EQ(counter.update(), 3.0);
    clock.now_us += 2.0e6;
    EXPECT_DOUBLE_EQ(counter.update(), 0.0);
}

TEST(rate_counter, elapsed_time_counts_from_construction)
{
    manual_clock clock;
    rate_counter counter("x", 1.0, false, clock.function());
    clock.now_us += 1234.9;
    EXPECT_EQ(counter.elapsed_us(), 1234);
}

TEST(rate_counter, zero_period_never_divides_by_zero)
{
    manual_clock clock;
    rate_counter counter("x", 0.0, false, clock.function());
    counter.add_events(1);
    EXPECT_EQ(counter.update(), 0.0);
    clock.now_us += 10;
    EXPECT_DOUBLE_EQ(counter.update(), 100000.0);
    EXPECT_DOUBLE_EQ(counter.update(), 100000.0);
}

TEST(rate_counter, prints_name_and_rate_on_standard_output)
{
    manual_clock clock;
    rate_counter counter("Read MB counter:", 1.0, true, clock.function());
    counter.add_events(2.5);
    clock.now_us += 2.0e6;
    testing::internal::CaptureStdout();
    counter.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Read MB counter:1.25\n");

    rate_counter quiet("quiet", 1.0, false, clock.function());
    quiet.add_events(1);
    clock.now_us += 2.0e6;
    testing::internal::CaptureStdout();
    quiet.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(rate_counter, runs_on_the_real_clock)
{
    rate_counter counter("real", 1000.0, false);
    counter.add_events(1);
    EXPECT_EQ(counter.update(), 0.0);
    EXPECT_GE(counter.elapsed_us(), 0);
}

} // namespace
} // namespace vesk::timing
