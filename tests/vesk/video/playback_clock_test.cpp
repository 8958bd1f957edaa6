#include "vesk/video/playback_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vesk::video {
namespace {

TEST(playback_clock, frames_follow_the_rate_in_whole_thousandths_and_a_hostile_rate_or_speed_cannot_run_away)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct row {
        const char* what;
        int64_t start, elapsed_ms;
        double rate_1000, speed;
        int64_t frame;
        double phase;
    };
    const row rows[] = {
        {"25 fps, one second", 10, 1000, 25000, 1.0, 35, 0.0},
        {"a frame is whole only when reached", 0, 1020, 25000, 1.0, 25, 0.5},
        {"29.97 fps", 0, 1001, 29970, 1.0, 29, 0.99997},
        {"half speed", 0, 1000, 25000, 0.5, 12, 0.5},
        {"backwards", 100, 420, 25000, -1.0, 90, 0.5},
        {"a rate below one thousandth of a frame per second stands still", 7, 1000000, 25000, 0.00001, 7, 0.0},
        {"paused", 7, 5000, 25000, 0.0, 7, 0.0},
        {"a speed that is not a number", 7, 1000, 25000, nan, 7, 0.0},
        {"an infinite rate", 7, 1000, inf, 1.0, 7, 0.0},
        {"a huge speed forwards", 7, 1000, 25000, 1e300, 1000000000000000, 0.0},
        {"a huge speed backwards", 7, 1000, 25000, -1e300, -1000000000000000, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(playback_clock_frame(r.start, r.elapsed_ms, r.rate_1000, r.speed), r.frame);
        EXPECT_NEAR(playback_clock_phase(r.elapsed_ms, r.rate_1000, r.speed), r.phase, 1e-9);
    }
}

} // namespace
} // namespace vesk::video
