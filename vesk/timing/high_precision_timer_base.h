#pragma once

#include <cstdint>

namespace vesk::timing {

// A stopwatch on the high-resolution clock, as the profiler and the scoped timers see it.
class high_precision_timer_base {
public:
    virtual ~high_precision_timer_base() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Milliseconds from the start to the given counter value (get_performance_counter()).
    virtual double elapsed_ms_to(int64_t counter) const = 0;
    // Milliseconds from the start to the stop.
    virtual double elapsed_ms() const = 0;
};

} // namespace vesk::timing
