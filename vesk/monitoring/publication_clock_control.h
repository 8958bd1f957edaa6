#pragma once

namespace vesk::monitoring {

// What version 2's repository needs of the clock that paces the publication of its profiles: the clock
// publishes the statistics once a second and then rolls the repository's period over. The clock lives with
// the network publication, above this library, and attaches itself to the repository.
// Threads: start and stop from whichever thread enables or disables the repository, never while holding the
// repository's lock (stopping waits for a tick in progress, and ticks take that lock).
class publication_clock_control {
public:
    virtual ~publication_clock_control() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool is_running() const = 0;
};

} // namespace vesk::monitoring
