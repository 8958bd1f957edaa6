#include "vesk/timing/timeout.h"

#include "vesk/timing/clock/clocks.h"

#include <utility>

namespace vesk::timing {

timeout::timeout(int64_t duration_ms, millisecond_clock clock) : duration_ms_(duration_ms), clock_(std::move(clock)) {}

int64_t timeout::now_ms() const
{
    return static_cast<int64_t>(clock_ ? clock_() : get_milliseconds64());
}

void timeout::restart()
{
    if (duration_ms_ < 1)
        duration_ms_ = 1;
    start_ms_ = now_ms();
}

bool timeout::expired() const
{
    return now_ms() - start_ms_ > duration_ms_;
}

} // namespace vesk::timing
