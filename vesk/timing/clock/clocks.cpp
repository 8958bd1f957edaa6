#include "vesk/timing/clock/clocks.h"

#include <chrono>

namespace vesk::timing {

// steady_clock is CLOCK_MONOTONIC on Linux: nanosecond resolution, so no timer period has to be raised
// for the millisecond clock to be exact.
namespace clocks_detail {

int64_t steady_nanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace clocks_detail

uint64_t get_milliseconds64()
{
    return static_cast<uint64_t>(clocks_detail::steady_nanoseconds() / 1000000);
}

uint32_t get_milliseconds()
{
    return static_cast<uint32_t>(get_milliseconds64());
}

int64_t get_time_ms()
{
    return clocks_detail::steady_nanoseconds() / 1000000;
}

double get_time_ms_double()
{
    return static_cast<double>(clocks_detail::steady_nanoseconds()) / 1.0e6;
}

double get_time_us()
{
    return static_cast<double>(clocks_detail::steady_nanoseconds()) / 1.0e3;
}

int64_t get_performance_counter()
{
    return clocks_detail::steady_nanoseconds();
}

double get_performance_frequency()
{
    return 1.0e9;
}

uint64_t get_uptime_ms()
{
    // Taken from the 64-bit clock, so the uptime does not wrap after 49.7 days; the start is set once
    // (a thread-safe static).
    static const uint64_t start_ms = get_milliseconds64();
    return get_milliseconds64() - start_ms;
}

} // namespace vesk::timing
