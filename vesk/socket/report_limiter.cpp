#include "vesk/socket/report_limiter.h"

namespace vesk::socket {

bool report_limiter::due(uint64_t now_ms, uint64_t events)
{
    count_.fetch_add(events);
    if (!reported_.load()) {
        if (!reported_.exchange(true)) {
            last_report_ms_.store(now_ms);
            return true;
        }
        return false;
    }
    uint64_t last = last_report_ms_.load();
    if (now_ms - last < period_ms_ || now_ms < last)
        return false;
    // One caller wins the report of this period.
    return last_report_ms_.compare_exchange_strong(last, now_ms);
}

uint64_t report_limiter::take_count()
{
    return count_.exchange(0);
}

} // namespace vesk::socket
