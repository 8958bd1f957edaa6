#pragma once

#include "vesk/timing/high_precision_timer_base.h"

namespace vesk::timing {

// A stopwatch that keeps the high-resolution clock's ticks at start and stop.
// Threads: not locked; one owner.
class high_precision_timer : public high_precision_timer_base {
public:
    high_precision_timer();

    void start() override;
    void stop() override;
    // 0 when the clock reports no frequency.
    double elapsed_ms_to(int64_t counter) const override;
    double elapsed_ms() const override;

    int64_t start_count() const { return start_count_; }
    int64_t stop_count() const { return stop_count_; }

private:
    int64_t start_count_ = 0;
    int64_t stop_count_ = 0;
};

} // namespace vesk::timing
