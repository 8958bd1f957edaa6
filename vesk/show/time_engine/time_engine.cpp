#include "vesk/show/time_engine/time_engine.h"

#include <chrono>
#include <cmath>

namespace vesk {

namespace {

double time_engine_now_us()
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t whole_us(double t)
{
    return static_cast<int64_t>(t);
}

} // namespace

time_engine::time_engine(int32_t frame_rate, bool network_sync) : frame_rate_(frame_rate), network_sync_(network_sync)
{
}

double time_engine::get_current_time(int64_t timestamp_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return current_time(timestamp_ms);
}

double time_engine::current_time(int64_t timestamp_ms)
{
    const double now_us = timestamp_ms != 0 ? static_cast<double>(timestamp_ms) * 1000.0 : time_engine_now_us();
    if (start_ms_ == 0)
        return 0;
    double result;
    if (anchor_frame_count_ != 0 && frame_count_ != 0 && refresh_rate_ > 0) {
        const uint32_t frames = frame_count_ - anchor_frame_count_; // wraps forward
        result = frame_base_time_;
        if (speed_ != 0)
            result += static_cast<double>(frames) / refresh_rate_ * 1000.0 * 1000.0 * speed_;
    } else {
        result = base_time_;
        if (speed_ != 0)
            result += (now_us - static_cast<double>(start_ms_) * 1000.0) * speed_;
    }
    return whole_us(result) <= 0 ? 0 : result;
}

void time_engine::reanchor(double time_us, int64_t timestamp_ms)
{
    base_time_ = time_us;
    frame_base_time_ = time_us;
    anchor_frame_count_ = frame_count_;
    start_ms_ = timestamp_ms != 0 ? timestamp_ms : static_cast<int64_t>(time_engine_now_us() / 1000.0);
}

void time_engine::set_current_time(double time_us)
{
    std::lock_guard<std::mutex> lock(mutex_);
    reanchor(time_us, 0);
}

void time_engine::set_current_time_at(double time_us, int64_t timestamp_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    reanchor(time_us, timestamp_ms);
}

void time_engine::set_speed(double speed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const double now = current_time(0);
    const bool running = speed_ <= -0.001 || speed_ >= 0.001;
    if (!(start_ms_ != 0 && running && whole_us(now) == whole_us(base_time_)))
        reanchor(now, 0);
    speed_ = speed;
}

double time_engine::get_speed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return speed_;
}

int32_t time_engine::get_frame_rate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frame_rate_;
}

void time_engine::set_frame_count(uint32_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    frame_count_ = count;
}

void time_engine::set_refresh_rate(double rate)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refresh_rate_ = rate;
}

timing::date_time time_engine::get_date_time()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return system_time_;
}

void time_engine::set_date_time(const timing::date_time& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    system_time_ = value;
}

} // namespace vesk
