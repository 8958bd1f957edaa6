#include "vesk/show/time_engine/time_engine.h"

#include "vesk/timing/clock/clocks.h"

#include <cmath>
#include <utility>

namespace vesk {

namespace {

// Equality and order of times are taken on whole microseconds.
int64_t time_engine_whole_us(double t)
{
    return static_cast<int64_t>(t);
}

bool time_engine_running(double speed)
{
    return speed <= -0.001 || speed >= 0.001;
}

} // namespace

time_engine::time_engine(int32_t frame_rate, bool network_sync) : frame_rate_(frame_rate), network_sync_(network_sync)
{
}

double time_engine::time_at(const anchor& a, double now_us)
{
    if (!a.started)
        return 0;
    double result;
    if (a.anchor_frame_count != 0 && a.frame_count != 0 && a.refresh_rate > 0) {
        const uint32_t frames = a.frame_count - a.anchor_frame_count; // a wrapped counter still counts forward
        result = a.frame_base_time;
        if (a.speed != 0)
            result += static_cast<double>(frames) / a.refresh_rate * 1000.0 * 1000.0 * a.speed;
    } else {
        result = a.base_time;
        if (a.speed != 0)
            result += (now_us - a.start_us) * a.speed;
    }
    return time_engine_whole_us(result) <= 0 ? 0 : result;
}

double time_engine::get_current_time(int64_t timestamp_ms) const
{
    return get_current_time_at_us(timestamp_ms != 0 ? static_cast<double>(timestamp_ms) * 1000.0
                                                    : timing::get_time_us());
}

double time_engine::get_current_time_at_us(double now_us) const
{
    anchor a;
    for (;;) {
        const uint64_t before = sequence_.load(std::memory_order_acquire);
        if ((before & 1) != 0)
            continue; // a writer is publishing
        a.started = published_started_.load(std::memory_order_relaxed);
        a.base_time = published_base_time_.load(std::memory_order_relaxed);
        a.start_us = published_start_us_.load(std::memory_order_relaxed);
        a.frame_base_time = published_frame_base_time_.load(std::memory_order_relaxed);
        a.frame_count = published_frame_count_.load(std::memory_order_relaxed);
        a.anchor_frame_count = published_anchor_frame_count_.load(std::memory_order_relaxed);
        a.refresh_rate = published_refresh_rate_.load(std::memory_order_relaxed);
        a.speed = published_speed_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before)
            break;
    }
    return time_at(a, now_us);
}

void time_engine::publish()
{
    const uint64_t s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    published_started_.store(anchor_.started, std::memory_order_relaxed);
    published_base_time_.store(anchor_.base_time, std::memory_order_relaxed);
    published_start_us_.store(anchor_.start_us, std::memory_order_relaxed);
    published_frame_base_time_.store(anchor_.frame_base_time, std::memory_order_relaxed);
    published_frame_count_.store(anchor_.frame_count, std::memory_order_relaxed);
    published_anchor_frame_count_.store(anchor_.anchor_frame_count, std::memory_order_relaxed);
    published_refresh_rate_.store(anchor_.refresh_rate, std::memory_order_relaxed);
    published_speed_.store(anchor_.speed, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
}

double time_engine::current_time_locked(double now_us)
{
    return time_at(anchor_, now_us);
}

void time_engine::reanchor(double time_us, double timestamp_us)
{
    anchor_.base_time = time_us;
    anchor_.frame_base_time = time_us;
    anchor_.anchor_frame_count = anchor_.frame_count;
    anchor_.start_us = timestamp_us != 0 ? timestamp_us : timing::get_time_us();
    anchor_.started = true;
}

void time_engine::set_current_time(double time_us)
{
    time_engine_lock lock(mutex_);
    reanchor(time_us, 0);
    publish();
}

void time_engine::set_current_time_at(double time_us, int64_t timestamp_ms)
{
    set_current_time_at_us(time_us, static_cast<double>(timestamp_ms) * 1000.0);
}

void time_engine::set_current_time_at_us(double time_us, double timestamp_us)
{
    time_engine_lock lock(mutex_);
    reanchor(time_us, timestamp_us);
    publish();
}

void time_engine::set_clock_anchor_at_us(double time_us, double timestamp_us)
{
    time_engine_lock lock(mutex_);
    anchor_.base_time = time_us;
    anchor_.start_us = timestamp_us;
    anchor_.started = true;
    publish();
}

void time_engine::set_speed(double speed)
{
    time_engine_lock lock(mutex_);
    const double now_us = timing::get_time_us();
    const double now = current_time_locked(now_us);
    if (!(anchor_.started && time_engine_running(anchor_.speed) &&
          time_engine_whole_us(now) == time_engine_whole_us(anchor_.base_time)))
        reanchor(now, now_us);
    anchor_.speed = speed;
    publish();
}

double time_engine::get_speed()
{
    time_engine_lock lock(mutex_);
    return anchor_.speed;
}

void time_engine::set_speed_keep_anchor(double speed)
{
    time_engine_lock lock(mutex_);
    anchor_.speed = speed;
    publish();
}

bool time_engine::has_started()
{
    time_engine_lock lock(mutex_);
    return anchor_.started;
}

int32_t time_engine::get_frame_rate()
{
    time_engine_lock lock(mutex_);
    return frame_rate_;
}

void time_engine::set_frame_rate(int32_t frame_rate)
{
    time_engine_lock lock(mutex_);
    if (frame_rate == frame_rate_)
        return;
    frame_rate_ = frame_rate;
    if (anchor_.started) {
        const double now_us = timing::get_time_us();
        reanchor(current_time_locked(now_us), now_us);
        publish();
    }
}

void time_engine::set_frame_count(uint32_t count)
{
    time_engine_lock lock(mutex_);
    anchor_.frame_count = count;
    publish();
}

void time_engine::set_refresh_rate(double rate)
{
    time_engine_lock lock(mutex_);
    anchor_.refresh_rate = rate;
    publish();
}

uint32_t time_engine::get_anchor_frame_count()
{
    time_engine_lock lock(mutex_);
    return anchor_.anchor_frame_count;
}

double time_engine::get_frame_base_time()
{
    time_engine_lock lock(mutex_);
    return anchor_.frame_base_time;
}

void time_engine::set_frame_anchor(uint32_t anchor_frame_count, double frame_base_time)
{
    time_engine_lock lock(mutex_);
    anchor_.anchor_frame_count = anchor_frame_count;
    if (frame_base_time > 0)
        anchor_.frame_base_time = frame_base_time;
    publish();
}

void time_engine::set_network_sync_max_frame_offset(double frames)
{
    time_engine_lock lock(mutex_);
    network_sync_max_frame_offset_ = frames;
}

double time_engine::get_network_sync_max_frame_offset()
{
    time_engine_lock lock(mutex_);
    return network_sync_max_frame_offset_;
}

void time_engine::set_network_sync_max_avg_frame_offset(double ms)
{
    time_engine_lock lock(mutex_);
    network_sync_max_avg_frame_offset_ = ms;
}

double time_engine::get_network_sync_max_avg_frame_offset()
{
    time_engine_lock lock(mutex_);
    return network_sync_max_avg_frame_offset_;
}

void time_engine::set_network_sync_max_system_time_frame_offset(int32_t frames)
{
    time_engine_lock lock(mutex_);
    network_sync_max_system_time_frame_offset_ = frames;
}

int32_t time_engine::get_network_sync_max_system_time_frame_offset()
{
    time_engine_lock lock(mutex_);
    return network_sync_max_system_time_frame_offset_;
}

bool time_engine::is_sync_master()
{
    time_engine_lock lock(mutex_);
    return is_sync_master_;
}

void time_engine::set_sync_master(bool master)
{
    time_engine_lock lock(mutex_);
    is_sync_master_ = master;
}

void time_engine::set_free_run_sync_entry(int32_t layer_index, int64_t value)
{
    time_engine_lock lock(mutex_);
    free_run_sync_entries_[layer_index] = value;
}

void time_engine::set_free_run_sync_entries(std::map<int32_t, int64_t> entries)
{
    time_engine_lock lock(mutex_);
    free_run_sync_entries_ = std::move(entries);
}

std::map<int32_t, int64_t> time_engine::take_free_run_sync_entries()
{
    time_engine_lock lock(mutex_);
    std::map<int32_t, int64_t> entries;
    entries.swap(free_run_sync_entries_);
    return entries;
}

void time_engine::set_send_system_time(bool send)
{
    time_engine_lock lock(mutex_);
    send_system_time_ = send;
}

bool time_engine::get_send_system_time()
{
    time_engine_lock lock(mutex_);
    return send_system_time_;
}

timing::date_time time_engine::get_date_time()
{
    time_engine_lock lock(mutex_);
    return system_time_;
}

void time_engine::set_date_time(const timing::date_time& value)
{
    time_engine_lock lock(mutex_);
    system_time_ = value;
}

} // namespace vesk
