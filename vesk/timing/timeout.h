#pragma once

#include <cstdint>
#include <functional>

namespace vesk::timing {

// A millisecond time-out: restart() starts it, expired() tells when more than the duration has passed.
// Measured on the 64-bit monotonic clock, so it never misfires when the 32-bit clock wraps.
// Threads: not locked; one owner.
class timeout {
public:
    // Monotonic milliseconds; tests pass their own.
    using millisecond_clock = std::function<uint64_t()>;

    explicit timeout(int64_t duration_ms, millisecond_clock clock = {});

    // Starts again from now; a duration below 1 ms becomes 1 ms.
    void restart();
    bool expired() const;

    int64_t duration_ms() const { return duration_ms_; }

private:
    int64_t now_ms() const;

    int64_t start_ms_ = 0;
    int64_t duration_ms_;
    millisecond_clock clock_;
};

} // namespace vesk::timing
