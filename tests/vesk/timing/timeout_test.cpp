#include "vesk/timing/high_precision_timer.h"
#include "vesk/timing/timeout.h"

#include "vesk/timing/clock/clocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vesk::timing {
namespace {

TEST(timeout, expires_once_more_than_the_duration_has_passed)
{
    uint64_t now = 4294967000u; // just below the point where a 32-bit clock wraps
    timeout wait(100, [&now] { return now; });
    wait.restart();
    now += 100;
    EXPECT_FALSE(wait.expired());
    now += 1;
    EXPECT_TRUE(wait.expired());
    wait.restart();
    EXPECT_FALSE(wait.expired());
}

TEST(timeout, a_zero_duration_lasts_one_millisecond)
{
    uint64_t now = 1000;
    timeout wait(0, [&now] { return now; });
    wait.restart();
    EXPECT_EQ(wait.duration_ms(), 1);
    now += 1;
    EXPECT_FALSE(wait.expired());
    now += 1;
    EXPECT_TRUE(wait.expired());
}

TEST(timeout, runs_on_the_monotonic_clock)
{
    timeout wait(0);
    wait.restart();
    const uint64_t give_up = get_milliseconds64() + 5000;
    while (!wait.expired() && get_milliseconds64() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(wait.expired());
}

TEST(high_precision_timer, measures_between_start_and_stop)
{
    high_precision_timer timer;
    EXPECT_EQ(timer.elapsed_ms(), 0.0);
    timer.start();
    EXPECT_DOUBLE_EQ(timer.elapsed_ms_to(timer.start_count() + static_cast<int64_t>(get_performance_frequency())),
                     1000.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    timer.stop();
    EXPECT_GE(timer.elapsed_ms(), 2.0);
    EXPECT_GE(timer.stop_count(), timer.start_count());

    high_precision_timer_base& base = timer;
    EXPECT_EQ(base.elapsed_ms(), timer.elapsed_ms());
}

} // namespace
} // namespace vesk::timing
