#pragma once

#include "vesk/core/thread_annotations.h"
#include "vesk/timing/clock/date_time.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace vesk {

// The recursive mutex of a time engine, known to the thread-safety analysis as a lock. Recursive because
// the engine's operations call each other and the network synchronisation holds it across several calls.
class VESK_CAPABILITY("mutex") time_engine_mutex {
public:
    time_engine_mutex() = default;
    time_engine_mutex(const time_engine_mutex&) = delete;
    time_engine_mutex& operator=(const time_engine_mutex&) = delete;

    void lock() VESK_ACQUIRE() { mutex_.lock(); }
    void unlock() VESK_RELEASE() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

class VESK_SCOPED_CAPABILITY time_engine_lock {
public:
    explicit time_engine_lock(time_engine_mutex& mutex) VESK_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~time_engine_lock() VESK_RELEASE() { mutex_.unlock(); }
    time_engine_lock(const time_engine_lock&) = delete;
    time_engine_lock& operator=(const time_engine_lock&) = delete;

private:
    time_engine_mutex& mutex_;
};

// The show clock. It does not tick: it keeps an anchor (a show time, the local clock reading at which that
// time was true, and a play speed) and computes the current time on demand. Under hardware frame lock the
// elapsed time comes from the graphics frame counter instead, which every frame-locked server sees alike.
// Times are microseconds (double); local clock readings are timing::get_time_ms / get_time_us (monotonic).
//
// The engine also keeps what network time synchronisation shares with the show (whether this server is
// the sync master, the free-run positions a sync message carries, the master's date and time and the
// tolerances the show stores); the sockets and the election live in show::network_time_sync, above.
//
// Threads: main, output render, the 5 ms time-sync timer and graph evaluation. Every writer takes the
// recursive mutex; get_current_time reads a published copy of the anchor without locking (a sequence
// counter makes it retry while a writer is publishing), so drawing threads never wait on the sync step and
// the sync step never waits on drawing.
class time_engine {
public:
    // Frames per second times 1000 (29.97 fps) unless the owner says otherwise; the show clock uses 30000.
    static constexpr int32_t default_frame_rate = 29970;

    explicit time_engine(int32_t frame_rate = default_frame_rate, bool network_sync = false);
    time_engine(const time_engine&) = delete;
    time_engine& operator=(const time_engine&) = delete;

    // Show time at the local clock reading timestamp_ms (0: now); 0 until first started, never negative.
    // No lock and no allocation.
    double get_current_time(int64_t timestamp_ms = 0) const;
    // The same at a microsecond reading of the local clock (timing::get_time_us).
    double get_current_time_at_us(double now_us) const;

    // Re-anchor at time_us as of now, as of a millisecond reading, or as of a microsecond reading.
    void set_current_time(double time_us);
    void set_current_time_at(double time_us, int64_t timestamp_ms);
    void set_current_time_at_us(double time_us, double timestamp_us);

    // Re-anchors at the time reached unless the engine already runs from an anchor at that very time.
    void set_speed(double speed);
    void play() { set_speed(1.0); }
    void pause() { set_speed(0.0); }
    double get_speed();
    // Moves only the clock path's anchor (a follower re-anchoring to the master; the frame-lock anchor follows
    // the master separately) and starts the engine.
    void set_clock_anchor_at_us(double time_us, double timestamp_us);
    // Stores the speed without re-anchoring (a follower takes the master's speed this way).
    void set_speed_keep_anchor(double speed);
    bool has_started();

    int32_t get_frame_rate();
    // A new frame rate re-anchors the clock at the time it had just before.
    void set_frame_rate(int32_t frame_rate);
    // The hardware frame counter (0 while frame lock does not drive the clock) and its refresh rate; the
    // output render thread hands both over once per iteration.
    void set_frame_count(uint32_t count);
    void set_refresh_rate(double rate);
    uint32_t get_anchor_frame_count();
    double get_frame_base_time();
    // The frame-lock anchor of the sync master: the counter at its anchor and, when positive, its time.
    void set_frame_anchor(uint32_t anchor_frame_count, double frame_base_time);

    // Tolerances kept with the show: one time difference in frames, the mean difference in milliseconds
    // (compared without conversion), and the system-time offset in frames (stored only).
    void set_network_sync_max_frame_offset(double frames);
    double get_network_sync_max_frame_offset();
    void set_network_sync_max_avg_frame_offset(double ms);
    double get_network_sync_max_avg_frame_offset();
    void set_network_sync_max_system_time_frame_offset(int32_t frames);
    int32_t get_network_sync_max_system_time_frame_offset();

    // True while the last accepted sync message was this server's own.
    bool is_sync_master();
    void set_sync_master(bool master);

    // Free-run positions per layer index: the sync master writes them each frame, a sync message carries
    // and clears them, a follower stores what it received.
    void set_free_run_sync_entry(int32_t layer_index, int64_t value);
    void set_free_run_sync_entries(std::map<int32_t, int64_t> entries);
    // A copy of the entries; the map is empty afterwards.
    std::map<int32_t, int64_t> take_free_run_sync_entries();

    // Whether the next sync message carries the master's date and time, and that date and time (the local
    // one on the master, the received one on the others).
    void set_send_system_time(bool send);
    bool get_send_system_time();
    timing::date_time get_date_time();
    void set_date_time(const timing::date_time& value);

    bool network_sync() const { return network_sync_; }

    // For the network synchronisation, which applies one message as a whole under this lock.
    time_engine_mutex& mutex() { return mutex_; }

private:
    // What get_current_time reads: written only under the mutex, published through sequence_.
    struct anchor {
        bool started = false;
        double base_time = 0;
        double start_us = 0;
        double frame_base_time = 0;
        uint32_t frame_count = 0;
        uint32_t anchor_frame_count = 0;
        double refresh_rate = 0;
        double speed = 1.0;
    };

    static double time_at(const anchor& a, double now_us);
    double current_time_locked(double now_us) VESK_REQUIRES(mutex_);
    void reanchor(double time_us, double timestamp_us) VESK_REQUIRES(mutex_);
    void publish() VESK_REQUIRES(mutex_);

    mutable time_engine_mutex mutex_;
    anchor anchor_ VESK_GUARDED_BY(mutex_);

    // The published copy of anchor_ (a sequence lock: odd while a writer is copying).
    std::atomic<uint64_t> sequence_{0};
    std::atomic<bool> published_started_{false};
    std::atomic<double> published_base_time_{0};
    std::atomic<double> published_start_us_{0};
    std::atomic<double> published_frame_base_time_{0};
    std::atomic<uint32_t> published_frame_count_{0};
    std::atomic<uint32_t> published_anchor_frame_count_{0};
    std::atomic<double> published_refresh_rate_{0};
    std::atomic<double> published_speed_{1.0};

    int32_t frame_rate_ VESK_GUARDED_BY(mutex_);
    const bool network_sync_;
    bool is_sync_master_ VESK_GUARDED_BY(mutex_) = false;
    double network_sync_max_frame_offset_ VESK_GUARDED_BY(mutex_) = 0.5;
    double network_sync_max_avg_frame_offset_ VESK_GUARDED_BY(mutex_) = 0.1;
    int32_t network_sync_max_system_time_frame_offset_ VESK_GUARDED_BY(mutex_) = 2;
    std::map<int32_t, int64_t> free_run_sync_entries_ VESK_GUARDED_BY(mutex_);
    bool send_system_time_ VESK_GUARDED_BY(mutex_) = false;
    timing::date_time system_time_ VESK_GUARDED_BY(mutex_);
};

} // namespace vesk
