#include "vesk/media/media_library.h"

#include "vesk/media/media_library_scoped_lock.h"
#include "vesk/media/media_library_watch_state.h"
#include "vesk/threading/action_queue.h"
#include "vesk/threading/timer.h"

#include <algorithm>
#include <climits>

namespace vesk::media {

int32_t media_library::watch_period_ms_for(int32_t frequency_minutes)
{
    // A frequency of 0 or less would make the timer spin; a huge one would overflow the period.
    constexpr int32_t minute_ms = 60000;
    const int32_t minutes = std::clamp<int32_t>(frequency_minutes, 1, INT32_MAX / minute_ms);
    return minutes * minute_ms;
}

void media_library::start_watch_timer(int32_t period_ms)
{
    if (watch_timer_)
        watch_timer_->stop_timer(); // its tick takes no library lock, so this cannot wait on us
    watch_timer_ = std::make_unique<timer>(period_ms);
    // The engine's timer ticks right after its start; the first scan belongs one period later.
    auto first_tick = std::make_shared<bool>(true);
    watch_timer_->set_callback([this, first_tick] {
        if (*first_tick) {
            *first_tick = false;
            return;
        }
        watch_tick();
    });
    watch_timer_->start_timer();
}

void media_library::set_watch_folder_parameters(const watch_folder_parameters& parameters)
{
    scoped_lock lock(*this);
    const bool restart = parameters.watch_frequency != watch_parameters_.watch_frequency;
    watch_parameters_ = parameters;
    watch_state_->paused.store(parameters.watch_pause);
    if (restart)
        start_watch_timer(watch_period_ms_for(parameters.watch_frequency));
}

watch_folder_parameters media_library::get_watch_folder_parameters() const
{
    scoped_lock lock(*this);
    return watch_parameters_;
}

int32_t media_library::get_watch_period_ms() const
{
    scoped_lock lock(*this);
    return watch_timer_ ? watch_timer_->period_ms() : 0;
}

void media_library::set_watch_callback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(watch_state_->mutex);
    watch_state_->callback = std::move(callback);
}

void media_library::watch_tick()
{
    if (watch_state_->paused.load())
        return;
    std::weak_ptr<watch_state> weak_state = watch_state_;
    action_queue::instance()->post([weak_state] {
        const std::shared_ptr<watch_state> state = weak_state.lock();
        if (!state)
            return;
        std::function<void()> callback;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            callback = state->callback;
        }
        if (callback)
            callback();
    });
}

} // namespace vesk::media
