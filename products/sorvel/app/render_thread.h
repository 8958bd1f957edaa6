#pragma once

// The lock-step between the main thread and one window's render thread: two counting semaphores (frame
// start, frame done) and the named thread that runs the window's iterations back to back.
//
// Every wait is timed. The main thread hands a frame over with frame_start and waits on frame_done for at
// most render_thread_settings::frame_done_timeout_ms; a render thread that misses it is stalled, and the
// window falls back to the main thread (sorvel_dialog). The render thread waits on frame_start in short
// slices, so that a stop request always reaches it.
//
// Threads: frame_semaphore from any thread; render_thread's start_loop, try_join and the destructor from
// the owner (the main thread), its iterations on its own thread.

#include "vesk/threading/thread.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace sorvel {

// How long the lock-step waits. A field, so that tests give their own.
struct render_thread_settings {
    // The longest the main thread waits for a render thread to finish its frame (or its last iteration
    // when threaded drawing is switched off) before it calls the thread stalled.
    int64_t frame_done_timeout_ms = 1000;
    // The slice in which a render thread waits for its next frame before it looks at its stop flag again.
    int64_t frame_start_slice_ms = 50;
};

// A counting semaphore with a maximum, released and waited on with a time-out.
class frame_semaphore {
public:
    explicit frame_semaphore(int32_t initial = 0, int32_t maximum = 1024);

    // Adds one, unless the count is at its maximum (then false).
    bool release();
    // Takes one; false when none came within timeout_ms.
    bool wait_for(int64_t timeout_ms);
    // Drops every pending release.
    void reset();
    int32_t count() const;

private:
    const int32_t maximum_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    int32_t count_ = 0;
};

// The thread that runs a window's render iterations back to back until asked to stop.
class render_thread : public vesk::threading::thread {
public:
    // name: the thread's name ("render_thread " + window index); iteration: one render-thread iteration,
    // which returns after its frame (or after a frame_start slice without one), false after the last one.
    render_thread(std::string name, std::function<bool()> iteration);
    // Waits for the loop to end: the owner first makes the iteration return false.
    ~render_thread() override;
    render_thread(const render_thread&) = delete;
    render_thread& operator=(const render_thread&) = delete;

    // Starts the loop; nothing when it already runs.
    void start_loop();
    // Joins the thread when its loop has ended; false (without waiting) while it still runs.
    bool try_join();

    void before_run() override {}
    void run(void* parameter) override;

private:
    std::function<bool()> iteration_;
    bool started_ = false;
};

} // namespace sorvel
