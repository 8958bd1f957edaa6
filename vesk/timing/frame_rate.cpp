#include "vesk/timing/frame_rate.h"

#include <atomic>

namespace vesk::timing {

namespace frame_rate_detail {

constexpr int64_t default_rate = 29970;
constexpr int64_t min_base = 1000;       // 1 frame per second
constexpr int64_t max_base = 1000000000; // 1,000,000 frames per second

// Constant-initialised, so it is ready before any static constructor reads it.
std::atomic<int64_t> stored_rate{0};

} // namespace frame_rate_detail

void set_frame_rate(int64_t rate_milli_fps)
{
    frame_rate_detail::stored_rate.store(rate_milli_fps < 0 ? 0 : rate_milli_fps);
}

int64_t get_frame_rate_or_default()
{
    const int64_t rate = frame_rate_detail::stored_rate.load();
    return rate <= 0 ? frame_rate_detail::default_rate : rate;
}

int64_t get_frame_rate()
{
    const int64_t rate = get_frame_rate_or_default();
    if (rate >= frame_rate_detail::max_base)
        return frame_rate_detail::max_base;
    // Round half up to whole frames per second, in integers (no overflow below max_base).
    const int64_t whole = (rate + 500) / 1000 * 1000;
    return whole < frame_rate_detail::min_base ? frame_rate_detail::min_base : whole;
}

} // namespace vesk::timing
