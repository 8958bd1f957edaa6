#include "vesk/timing/sample_statistics.h"

#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk::timing {

sample_statistics::sample_statistics(std::string name, int32_t window_ms, uint64_t max_samples, microsecond_clock clock)
    : name_(std::move(name)), clock_(std::move(clock)), window_ms_(window_ms), max_samples_(max_samples)
{
    const double now = now_us();
    window_start_ms_ = static_cast<int64_t>(now / 1000.0);
}

double sample_statistics::now_us() const
{
    return clock_ ? clock_() : get_time_us();
}

void sample_statistics::add_sample(int32_t value, bool reset)
{
    const double now = now_us();
    samples_.push_back({value, now});
    while (samples_.size() > max_samples_)
        samples_.pop_front();

    const int64_t elapsed_ms = static_cast<int64_t>(now / 1000.0) - window_start_ms_;
    if (elapsed_ms < window_ms_)
        return;
    if (samples_.empty()) {
        minimum_ = 0;
        maximum_ = 0;
    } else {
        const auto [low, high] = std::minmax_element(
            samples_.begin(), samples_.end(), [](const sample& a, const sample& b) { return a.value < b.value; });
        minimum_ = low->value;
        maximum_ = high->value;
    }
    if (reset)
        samples_.clear();
    window_start_ms_ += elapsed_ms;
}

int64_t sample_statistics::sum() const
{
    int64_t total = 0;
    for (const sample& s : samples_)
        total += s.value;
    return total;
}

double sample_statistics::mean() const
{
    const int64_t total = sum();
    if (samples_.empty())
        return static_cast<double>(total);
    return static_cast<double>(total) / static_cast<double>(samples_.size());
}

uint64_t sample_statistics::mean_int() const
{
    const uint64_t total = static_cast<uint64_t>(sum());
    if (samples_.empty())
        return total;
    return total / samples_.size();
}

double sample_statistics::standard_deviation() const
{
    if (samples_.empty())
        return 0.0;
    const double average = mean();
    double squares = 0.0;
    for (const sample& s : samples_) {
        const double difference = static_cast<double>(s.value) - average;
        squares += difference * difference;
    }
    return std::sqrt(squares / static_cast<double>(samples_.size()));
}

double sample_statistics::rate() const
{
    if (samples_.size() < 2)
        return 0.0;
    const double span_us = samples_.back().time_us - samples_.front().time_us;
    if (!(span_us > 0.0))
        return 0.0;
    return static_cast<double>(samples_.size() - 1) * 1.0e6 / span_us;
}

} // namespace vesk::timing
