#pragma once

#include <cstdint>

namespace vesk::calibration_tools {

// Lets a repeated failure report through at most once per period: the first failure is always
// reported, later ones only when more than `period_ms` have passed since the last report.
// Threads: a plain value, used by the thread of its owner.
class report_throttle {
public:
    explicit report_throttle(int64_t period_ms = 1000) : period_ms_(period_ms) {}

    // True when a report is due at `now_ms` (which then becomes the time of the last report).
    bool allow(int64_t now_ms)
    {
        if (has_reported_ && now_ms - last_report_ms_ <= period_ms_)
            return false;
        has_reported_ = true;
        last_report_ms_ = now_ms;
        return true;
    }

private:
    int64_t period_ms_;
    int64_t last_report_ms_ = 0;
    bool has_reported_ = false;
};

} // namespace vesk::calibration_tools
