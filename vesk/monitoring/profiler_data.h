#pragma once

#include <cstdint>

namespace vesk::monitoring {

// One section's statistics over one period, as published and recorded; durations in milliseconds.
struct profiler_data {
    uint32_t signature = 0;
    float min = 0.0f;
    float max = 0.0f;
    float total = 0.0f;
    int32_t count = 0;
};

} // namespace vesk::monitoring
