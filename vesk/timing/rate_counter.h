#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vesk::timing {

// Counts events (or amounts, such as megabytes read) and turns them into a rate per second once per
// measuring period, optionally printing "<name><rate>" on standard output.
// Threads: not locked; the owner calls it from one thread or under its own lock.
class rate_counter {
public:
    // Microseconds of a monotonic clock; tests pass their own.
    using microsecond_clock = std::function<double()>;

    rate_counter(std::string name, double period_s, bool print, microsecond_clock clock = {});

    void add_events(double amount) { count_ += amount; }
    // Microseconds since construction.
    int64_t elapsed_us();
    // Once a period has passed since the last computation: rate = events / elapsed time, the count
    // starts again and the rate is printed when asked. Before that, the last rate (0 at first).
    double update();

    double rate() const { return rate_; }
    const std::string& name() const { return name_; }

private:
    int64_t now_us() const;

    std::string name_;
    double period_s_;
    int64_t origin_us_ = 0;
    int64_t last_us_ = 0;
    double count_ = 0.0;
    double rate_ = 0.0;
    bool print_;
    microsecond_clock clock_;
};

} // namespace vesk::timing
