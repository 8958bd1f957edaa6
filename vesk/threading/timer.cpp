#include "vesk/threading/timer.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_stream.h"
#include "vesk/timing/clock/clocks.h"

#include <chrono>
#include <exception>
#include <system_error>

namespace vesk {

namespace timer_detail {

// The state of the timer whose worker runs on this thread, so that a tick can recognise its own timer.
thread_local const timer::worker_state* current_worker = nullptr;

void run_tick(const std::function<void()>& tick)
{
    try {
        tick();
    } catch (const std::exception& e) {
        VESK_LOG_EVERY(1000, log_level::error, "timer",
                       std::string("A timer tick threw an exception (") + e.what() +
                           "); the timer goes on with its next tick.");
    } catch (...) {
        VESK_LOG_EVERY(1000, log_level::error, "timer",
                       "A timer tick threw an unknown exception; the timer goes on with its next tick.");
    }
}

void worker_loop(std::shared_ptr<timer::worker_state> state, std::function<void()> tick, int32_t period_ms,
                 timer::clock_function clock)
{
    current_worker = state.get();
    uint64_t cycle_start = clock();
    for (;;) {
        run_tick(tick);
        const uint64_t after_tick = clock();
        std::unique_lock<std::mutex> lock(state->mutex);
        const uint64_t wait_ms = timer::remaining_wait_ms(period_ms, cycle_start, after_tick);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        for (;;) {
            if (state->stop)
                return;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            // A wake-up that is neither a stop nor the deadline is ignored.
            state->wake_up.wait_until(lock, deadline);
        }
        lock.unlock();
        cycle_start = clock();
    }
}

} // namespace timer_detail

timer::timer(int32_t period_ms, clock_function clock)
    : period_ms_(period_ms), clock_(clock ? std::move(clock) : clock_function(&timing::get_milliseconds64))
{
}

timer::~timer()
{
    worker_state* const own = running_state_.load();
    if (own != nullptr && timer_detail::current_worker == own) {
        // Destroyed by its own tick: the worker ends after this tick, on its own.
        {
            std::lock_guard<std::mutex> lock(own->mutex);
            own->stop = true;
        }
        worker_.detach();
        return;
    }
    stop_timer();
}

void timer::set_callback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(control_mutex_);
    callback_ = std::move(callback);
}

uint64_t timer::remaining_wait_ms(int32_t period_ms, uint64_t cycle_start_ms, uint64_t after_tick_ms)
{
    const uint64_t period = period_ms > 0 ? static_cast<uint64_t>(period_ms) : 0;
    const uint64_t elapsed = after_tick_ms > cycle_start_ms ? after_tick_ms - cycle_start_ms : 0;
    return elapsed >= period ? 0 : period - elapsed;
}

bool timer::is_running() const
{
    std::lock_guard<std::mutex> lock(control_mutex_);
    if (!worker_.joinable() || !state_)
        return false;
    std::lock_guard<std::mutex> state_lock(state_->mutex);
    return !state_->stop;
}

void timer::start_timer()
{
    std::lock_guard<std::mutex> lock(control_mutex_);
    if (worker_.joinable()) {
        bool stopping = false;
        {
            std::lock_guard<std::mutex> state_lock(state_->mutex);
            stopping = state_->stop;
        }
        if (!stopping) {
            log_error << "timer::start_timer() : thread already running, could not start timer." << log_end();
            return;
        }
        // A tick stopped its own timer: that worker ends by itself; collect it before starting anew.
        worker_.join();
        running_state_.store(nullptr);
    }
    std::function<void()> tick = callback_ ? callback_ : std::function<void()>([this] { on_timer(); });
    state_ = std::make_shared<worker_state>();
    running_state_.store(state_.get());
    try {
        worker_ = std::thread(&timer_detail::worker_loop, state_, std::move(tick), period_ms_, clock_);
    } catch (const std::system_error& e) {
        log_error << log_module("timer") << "Could not start the timer thread (" << e.what()
                  << "); the system is short of threads or memory." << log_end();
        running_state_.store(nullptr);
    }
}

void timer::stop_timer()
{
    worker_state* const own = running_state_.load();
    if (own != nullptr && timer_detail::current_worker == own) {
        // Called from its own tick: joining itself would deadlock, and the owner may hold the control
        // lock while it waits for this very tick, so only ask the worker to end.
        std::lock_guard<std::mutex> lock(own->mutex);
        own->stop = true;
        return;
    }
    std::lock_guard<std::mutex> lock(control_mutex_);
    if (!worker_.joinable())
        return;
    {
        std::lock_guard<std::mutex> state_lock(state_->mutex);
        state_->stop = true;
    }
    state_->wake_up.notify_one();
    worker_.join();
    running_state_.store(nullptr);
}

} // namespace vesk
