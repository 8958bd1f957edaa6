#include "vesk/timing/clock/clocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace vesk::timing {
namespace {

TEST(clocks, all_clocks_read_the_same_monotonic_time)
{
    const uint64_t ms64 = get_milliseconds64();
    const int64_t ms = get_time_ms();
    const double ms_double = get_time_ms_double();
    const double us = get_time_us();
    const int64_t ticks = get_performance_counter();
    const uint64_t ms64_after = get_milliseconds64();

    EXPECT_LE(ms64, static_cast<uint64_t>(ms));
    EXPECT_LE(static_cast<double>(ms), ms_double);
    EXPECT_LE(ms_double * 1000.0, us + 1.0);
    EXPECT_LE(us, static_cast<double>(ticks) / get_performance_frequency() * 1.0e6 + 1.0);
    EXPECT_LE(static_cast<uint64_t>(ticks / 1000000), ms64_after);
    // The 32-bit clock is the low half of the 64-bit one (read in that order, at most a tick apart).
    const uint32_t ms32 = get_milliseconds();
    EXPECT_LE(static_cast<uint32_t>(get_milliseconds64()) - ms32, 1u);
}

TEST(clocks, never_go_backwards)
{
    double previous_us = get_time_us();
    int64_t previous_ticks = get_performance_counter();
    for (int i = 0; i < 10000; ++i) {
        const double us = get_time_us();
        const int64_t ticks = get_performance_counter();
        ASSERT_GE(us, previous_us);
        ASSERT_GE(ticks, previous_ticks);
        previous_us = us;
        previous_ticks = ticks;
    }
}

TEST(clocks, uptime_starts_once_for_all_threads_and_follows_the_64_bit_clock)
{
    std::vector<std::thread> threads;
    std::vector<uint64_t> first(8);
    for (size_t i = 0; i < first.size(); ++i)
        threads.emplace_back([&first, i] { first[i] = get_uptime_ms(); });
    for (auto& thread : threads)
        thread.join();
    // The uptime moves with the clock: a sleep of 5 ms lasts at least that long.
    const uint64_t before = get_uptime_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(get_uptime_ms(), before + 4);
    // All threads counted from the same start.
    for (uint64_t value : first)
        EXPECT_LE(value, before);
}

} // namespace
} // namespace vesk::timing
