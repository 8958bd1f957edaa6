#pragma once

// A wait on readable handles for a loop that takes what arrives and waits again (the main loop, a cluster
// owner). When the previous wait ended with work, the next one first looks again without sleeping for a short
// while: a stream of arrivals is then taken as it comes, instead of costing a sleep and a wake-up each, and a
// quiet loop still sleeps at once.
//
// Threads: any; each loop keeps its own handle_wait.

#include <poll.h>

#include <chrono>
#include <cstddef>

namespace vesk::threading {

class handle_wait {
public:
    // How long a wait after a busy one looks again before sleeping.
    static constexpr std::chrono::microseconds default_linger{200};

    explicit handle_wait(std::chrono::microseconds linger = default_linger) : linger_(linger) {}

    // poll(2) on the handles for at most `timeout` (negative: no limit); the count of ready handles, 0 at the
    // timeout, -1 on an error other than an interruption.
    int wait(pollfd* handles, size_t count, std::chrono::nanoseconds timeout);
    // Tells the next wait whether this round found work (it then looks again before sleeping).
    void set_busy(bool busy) { busy_ = busy; }

private:
    std::chrono::microseconds linger_;
    bool busy_ = false;
};

} // namespace vesk::threading
