#pragma once

#include "vesk/core/noncopyable.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vesk {

// A periodic callback on a thread of its own. Ticks start one period apart while a tick takes less
// than the period; a longer tick is followed at once by the next one, and lost time is not caught up.
// The first tick comes right after the start. A tick that throws is logged and the timer goes on.
//
// Threads: set_callback, start_timer, stop_timer and the destructor from the owner; stop_timer also
// from a tick (it then only asks the worker to end after that tick). A class that overrides on_timer
// stops the timer in its own destructor, before its part of the object is gone.
class timer : private noncopyable {
public:
    using clock_function = std::function<uint64_t()>;

    // clock: the millisecond clock the intervals are measured with (monotonic; tests give their own).
    explicit timer(int32_t period_ms, clock_function clock = nullptr);
    virtual ~timer();

    // Replaces the callback; takes effect at the next start.
    void set_callback(std::function<void()> callback);
    // Starts the worker; logs an ERROR and changes nothing when it already runs.
    void start_timer();
    // Stops the worker after the tick in progress and waits for it; nothing when none runs.
    void stop_timer();

    bool is_running() const;
    int32_t period_ms() const { return period_ms_; }

    // The wait after a tick: the period less the time since the cycle started, never negative.
    static uint64_t remaining_wait_ms(int32_t period_ms, uint64_t cycle_start_ms, uint64_t after_tick_ms);

protected:
    // The tick when no callback is set.
    virtual void on_timer() {}

public:
    // What the worker shares with its timer; it outlives the timer if a tick destroys its own timer.
    struct worker_state {
        std::mutex mutex;
        std::condition_variable wake_up;
        bool stop = false;
    };

private:
    const int32_t period_ms_;
    const clock_function clock_;
    mutable std::mutex control_mutex_;
    std::function<void()> callback_;
    std::shared_ptr<worker_state> state_;
    // The running worker's state, read without the control lock by a tick that stops its own timer.
    std::atomic<worker_state*> running_state_{nullptr};
    std::thread worker_;
};

} // namespace vesk
