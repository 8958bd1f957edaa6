#include "vesk/timing/rate_counter.h"

#include "vesk/timing/clock/clocks.h"

#include <iostream>
#include <utility>

namespace vesk::timing {

rate_counter::rate_counter(std::string name, double period_s, bool print, microsecond_clock clock)
    : name_(std::move(name)), period_s_(period_s), print_(print), clock_(std::move(clock))
{
    origin_us_ = now_us();
}

int64_t rate_counter::now_us() const
{
    return static_cast<int64_t>(clock_ ? clock_() : get_time_us());
}

int64_t rate_counter::elapsed_us()
{
    const int64_t now = now_us();
    if (origin_us_ == 0)
        origin_us_ = now;
    return now - origin_us_;
}

double rate_counter::update()
{
    const int64_t now = elapsed_us();
    const int64_t span = now - last_us_;
    // A span of zero (a period of 0 read twice in the same microsecond) would divide by zero.
    if (static_cast<double>(span) < period_s_ * 1.0e6 || span <= 0)
        return rate_;
    rate_ = count_ / static_cast<double>(span) * 1.0e6;
    last_us_ = now;
    count_ = 0.0;
    if (print_)
        std::cout << name_ << rate_ << std::endl;
    return rate_;
}

} // namespace vesk::timing
