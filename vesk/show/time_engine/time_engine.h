#pragma once

#include "vesk/timing/clock/date_time.h"

#include <cstdint>
#include <mutex>

namespace vesk {

// The show clock. It does not tick: it keeps an anchor (a show time, the local clock reading at
// which that time was true, and a play speed) and computes the current time on demand. Under
// hardware frame lock the elapsed time comes from the graphics frame counter instead.
// Times are microseconds (double). Threads: any; every operation takes the engine's mutex.
// Network synchronisation between servers is not part of this class yet: an engine built with
// network_sync true behaves as a local clock.
class time_engine {
public:
    // frame_rate is frames per second times 1000 (30000 is 30 fps).
    explicit time_engine(int32_t frame_rate = 30000, bool network_sync = false);
    time_engine(const time_engine&) = delete;
    time_engine& operator=(const time_engine&) = delete;

    // Show time at the local clock reading timestamp_ms (0: now); 0 until first started, never negative.
    double get_current_time(int64_t timestamp_ms = 0);
    void set_current_time(double time_us);
    void set_current_time_at(double time_us, int64_t timestamp_ms);

    void set_speed(double speed);
    void play() { set_speed(1.0); }
    void pause() { set_speed(0.0); }
    double get_speed();

    int32_t get_frame_rate();
    void set_frame_count(uint32_t count);
    void set_refresh_rate(double rate);

    // The date and time the show master sent last (the local one on the master).
    timing::date_time get_date_time();
    void set_date_time(const timing::date_time& value);

    bool network_sync() const { return network_sync_; }

private:
    // Both need the mutex held.
    double current_time(int64_t timestamp_ms);
    void reanchor(double time_us, int64_t timestamp_ms);

    std::mutex mutex_;
    double base_time_ = 0;
    int64_t start_ms_ = 0;
    double frame_base_time_ = 0;
    uint32_t frame_count_ = 0;
    uint32_t anchor_frame_count_ = 0;
    double refresh_rate_ = 0;
    double speed_ = 1.0;
    int32_t frame_rate_;
    const bool network_sync_;
    timing::date_time system_time_;
};

} // namespace vesk
