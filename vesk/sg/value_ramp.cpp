#include "vesk/sg/value_ramp.h"

#include "vesk/timing/clock/clocks.h"

namespace vesk::sg {

namespace {

int64_t ramp_clock_now()
{
    return static_cast<int64_t>(timing::get_milliseconds64());
}

} // namespace

double value_ramp::progress(int64_t now_ms) const
{
    if (duration <= 0.0 && delay <= 0.0)
        return 1.0;
    double t = static_cast<double>(now_ms - start_ms) / 1000.0 - delay;
    if (!(t > 0.0))
        t = 0.0;
    if (duration <= 0.0)
        // Waiting without moving: nothing before the delay has passed, the whole way once it has.
        return t > 0.0 ? 1.0 : 0.0;
    return t / duration;
}

double value_ramp::progress() const
{
    return progress(ramp_clock_now());
}

double value_ramp::value(int64_t now_ms) const
{
    const double p = progress(now_ms);
    if (p >= 1.0)
        return to;
    return p * to + (1.0 - p) * from;
}

double value_ramp::value() const
{
    return value(ramp_clock_now());
}

void value_ramp::start(double target, double duration_s, double delay_s, int64_t now_ms)
{
    if (duration_s == 0.0 && delay_s == 0.0) {
        from = target;
        to = target;
        start_ms = now_ms;
    } else if (target == to) {
        duration = duration_s;
        delay = delay_s;
        return;
    } else {
        from = value(now_ms);
        to = target;
        start_ms = now_ms;
    }
    duration = duration_s;
    delay = delay_s;
}

void value_ramp::start(double target, double duration_s, double delay_s)
{
    start(target, duration_s, delay_s, ramp_clock_now());
}

} // namespace vesk::sg
