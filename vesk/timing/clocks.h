#pragma once

#include <cstdint>

namespace vesk::timing {

// Monotonic milliseconds; intervals, time-outs and rate limits are computed from this 64-bit value.
uint64_t get_milliseconds64();

// The 32-bit millisecond clock, for the stored and wire formats that carry one; wraps after 49.7 days.
uint32_t get_milliseconds();

} // namespace vesk::timing
