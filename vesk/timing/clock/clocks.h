#pragma once

#include <cstdint>

namespace vesk::timing {

// The clocks every subsystem reads. All are monotonic (they never jump with the wall clock), make one
// system call and allocate nothing, so they may be read in hot loops from any thread.

// Monotonic milliseconds; intervals, time-outs and rate limits are computed from this 64-bit value.
uint64_t get_milliseconds64();

// The 32-bit millisecond clock, for the stored and wire formats that carry one; wraps after 49.7 days.
// Never subtract two of its values to measure an interval: use get_milliseconds64().
uint32_t get_milliseconds();

// The high-resolution ("performance counter") clocks.
// Milliseconds, truncated.
int64_t get_time_ms();
// Milliseconds with their fraction.
double get_time_ms_double();
// Microseconds with their fraction.
double get_time_us();

// Raw ticks of the high-resolution clock and their number per second, for stopwatches that keep ticks.
int64_t get_performance_counter();
double get_performance_frequency();

// Milliseconds since the first call of this function in the process.
uint64_t get_uptime_ms();

} // namespace vesk::timing
