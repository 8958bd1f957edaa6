#include "vesk/video/playback_clock.h"

#include <algorithm>
#include <cmath>

namespace vesk::video {

namespace {

// Frames run through, with their fraction.
double frames_run(int64_t elapsed_ms, double rate_1000, double speed)
{
    const double per_second_1000 = std::trunc(rate_1000 * speed);
    return static_cast<double>(elapsed_ms) * per_second_1000 / 1000000.0;
}

} // namespace

int64_t playback_clock_frame(int64_t start_frame, int64_t elapsed_ms, double rate_1000, double speed)
{
    constexpr double limit = 1e15;
    const double advance = std::trunc(frames_run(elapsed_ms, rate_1000, speed));
    const double frame = std::isfinite(advance) ? std::clamp(static_cast<double>(start_frame) + advance, -limit, limit)
                                                : static_cast<double>(start_frame);
    return static_cast<int64_t>(frame);
}

double playback_clock_phase(int64_t elapsed_ms, double rate_1000, double speed)
{
    const double x = frames_run(elapsed_ms, rate_1000, speed);
    return std::isfinite(x) ? std::fabs(x - std::trunc(x)) : 0.0;
}

} // namespace vesk::video
