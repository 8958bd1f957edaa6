#include "vesk/timing/high_precision_timer.h"

#include "vesk/timing/clock/clocks.h"

#include <atomic>

namespace vesk::timing {

namespace high_precision_timer_detail {

// Ticks per second, asked once by the first timer; atomic because timers are made on many threads.
std::atomic<double> frequency{0.0};

// Ticks from one counter value to another; wraps instead of overflowing on nonsense values.
int64_t ticks_between(int64_t from, int64_t to)
{
    return static_cast<int64_t>(static_cast<uint64_t>(to) - static_cast<uint64_t>(from));
}

double ticks_to_ms(int64_t ticks)
{
    const double per_second = frequency.load(std::memory_order_relaxed);
    if (per_second <= 0.0)
        return 0.0;
    return static_cast<double>(ticks) / per_second * 1000.0;
}

} // namespace high_precision_timer_detail

high_precision_timer::high_precision_timer()
{
    if (high_precision_timer_detail::frequency.load(std::memory_order_relaxed) == 0.0)
        high_precision_timer_detail::frequency.store(get_performance_frequency(), std::memory_order_relaxed);
}

void high_precision_timer::start()
{
    start_count_ = get_performance_counter();
}

void high_precision_timer::stop()
{
    stop_count_ = get_performance_counter();
}

double high_precision_timer::elapsed_ms_to(int64_t counter) const
{
    return high_precision_timer_detail::ticks_to_ms(high_precision_timer_detail::ticks_between(start_count_, counter));
}

double high_precision_timer::elapsed_ms() const
{
    return high_precision_timer_detail::ticks_to_ms(
        high_precision_timer_detail::ticks_between(start_count_, stop_count_));
}

} // namespace vesk::timing
