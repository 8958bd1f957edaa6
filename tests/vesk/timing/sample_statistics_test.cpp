#include "vesk/timing/sample_statistics.h"

#include <gtest/gtest.h>

namespace vesk::timing {
namespace {

struct manual_clock {
    double now_us = 1.0e6;
    sample_statistics::microsecond_clock function()
    {
        return [this] { return now_us; };
    }
};

TEST(sample_statistics, keeps_the_most_recent_samples)
{
    manual_clock clock;
    sample_statistics stats("s", 1000, 3, clock.function());
    for (int32_t value : {1, 2, 3, 4})
        stats.add_sample(value, false);
    ASSERT_EQ(stats.samples().size(), 3u);
    EXPECT_EQ(stats.samples().front().value, 2);
    EXPECT_DOUBLE_EQ(stats.mean(), 3.0);
    EXPECT_EQ(stats.mean_int(), 3u);
}

TEST(sample_statistics, mean_and_standard_deviation)
{
    manual_clock clock;
    sample_statistics stats("s", 1000, 100, clock.function());
    EXPECT_EQ(stats.mean(), 0.0);
    EXPECT_EQ(stats.mean_int(), 0u);
    EXPECT_EQ(stats.standard_deviation(), 0.0);
    EXPECT_EQ(stats.rate(), 0.0);
    for (int32_t value : {2, 4, 4, 4, 5, 5, 7, 9})
        stats.add_sample(value, false);
    EXPECT_DOUBLE_EQ(stats.mean(), 5.0);
    EXPECT_DOUBLE_EQ(stats.standard_deviation(), 2.0);
    // Same time for every sample: no span, no rate.
    EXPECT_EQ(stats.rate(), 0.0);

    sample_statistics extremes("big", 1000, 100, clock.function());
    extremes.add_sample(INT32_MAX, false);
    extremes.add_sample(INT32_MAX, false);
    EXPECT_DOUBLE_EQ(extremes.mean(), static_cast<double>(INT32_MAX));
    EXPECT_EQ(extremes.mean_int(), static_cast<uint64_t>(INT32_MAX));
}

TEST(sample_statistics, rate_of_samples_ten_milliseconds_apart)
{
    manual_clock clock;
    sample_statistics stats("VCI sync timer", 1000, 30, clock.function());
    for (int i = 0; i < 11; ++i) {
        stats.add_sample(i, false);
        clock.now_us += 10000;
    }
    EXPECT_DOUBLE_EQ(stats.rate(), 100.0);
}

TEST(sample_statistics, minimum_and_maximum_come_at_the_end_of_each_window)
{
    manual_clock clock;
    sample_statistics stats("s", 1000, 100, clock.function());
    stats.add_sample(5, true);
    stats.add_sample(-3, true);
    clock.now_us += 500000;
    stats.add_sample(9, true);
    EXPECT_EQ(stats.minimum(), 0); // the window has not ended yet
    EXPECT_EQ(stats.maximum(), 0);

    clock.now_us += 500000; // 1000 ms after construction
    stats.add_sample(1, true);
    EXPECT_EQ(stats.minimum(), -3);
    EXPECT_EQ(stats.maximum(), 9);
    EXPECT_TRUE(stats.samples().empty()); // reset

    // The next window starts at the end of the previous one.
    clock.now_us += 999000;
    stats.add_sample(4, false);
    EXPECT_EQ(stats.maximum(), 9);
    clock.now_us += 1000;
    stats.add_sample(2, false);
    EXPECT_EQ(stats.minimum(), 2);
    EXPECT_EQ(stats.maximum(), 4);
    EXPECT_EQ(stats.samples().size(), 2u); // no reset asked
}

} // namespace
} // namespace vesk::timing
