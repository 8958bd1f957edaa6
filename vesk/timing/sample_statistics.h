#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace vesk::timing {

// Keeps the most recent timed samples of an integer quantity: their mean, standard deviation and rate,
// and the minimum and maximum seen at the end of each time window.
// Threads: not locked; the owner calls it from one thread or under its own lock.
class sample_statistics {
public:
    // Microseconds of a monotonic clock; tests pass their own.
    using microsecond_clock = std::function<double()>;

    struct sample {
        int64_t value;
        double time_us;
    };

    sample_statistics(std::string name, int32_t window_ms, uint64_t max_samples, microsecond_clock clock = {});

    // Appends a sample, drops the oldest beyond the maximum count and, when the window has passed,
    // computes minimum and maximum and (with reset) forgets the samples.
    void add_sample(int32_t value, bool reset);

    // Sum / count; 0 without samples.
    double mean() const;
    uint64_t mean_int() const;
    // Population standard deviation; 0 without samples.
    double standard_deviation() const;
    // Samples per second between the oldest and the newest; 0 with fewer than two or no time between.
    double rate() const;

    int64_t minimum() const { return minimum_; }
    int64_t maximum() const { return maximum_; }
    const std::deque<sample>& samples() const { return samples_; }
    const std::string& name() const { return name_; }

private:
    double now_us() const;
    int64_t sum() const;

    std::deque<sample> samples_;
    std::string name_;
    microsecond_clock clock_;
    int64_t window_start_ms_;
    int32_t window_ms_;
    int64_t minimum_ = 0;
    int64_t maximum_ = 0;
    uint64_t max_samples_;
};

} // namespace vesk::timing
