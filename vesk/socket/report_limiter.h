#pragma once

#include <atomic>
#include <cstdint>

namespace vesk::socket {

// Limits a repeated report to one per period (64-bit monotonic milliseconds) and counts what was held back,
// so that the next report can say how many events it stands for. Threads: any thread.
class report_limiter {
public:
    explicit report_limiter(uint64_t period_ms) : period_ms_(period_ms) {}

    // Counts the events; true when a report is due (the first event, or a period after the last report).
    bool due(uint64_t now_ms, uint64_t events = 1);
    // Events counted since the last report that was due (including that one); resets the count.
    uint64_t take_count();

private:
    const uint64_t period_ms_;
    std::atomic<uint64_t> last_report_ms_{0};
    std::atomic<bool> reported_{false};
    std::atomic<uint64_t> count_{0};
};

} // namespace vesk::socket
