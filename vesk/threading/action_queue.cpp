#include "vesk/threading/action_queue.h"

#include "vesk/core/log_stream.h"
#include "vesk/threading/thread.h"

#include <condition_variable>
#include <exception>
#include <memory>

namespace vesk {

namespace action_queue_detail {

// Runs one action; what it throws is logged, so one failing action never stops the others.
bool run_guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        log_error << log_module("action_queue") << "A main-thread action threw an exception (" << e.what()
                  << "); it was abandoned and the next actions run." << log_end();
    } catch (...) {
        log_error << log_module("action_queue")
                  << "A main-thread action threw an unknown exception; it was abandoned and the next actions run."
                  << log_end();
    }
    return false;
}

// How invoke_sync learns that its action ran. Released once: when the action has run, or when the
// last copy of the queued wrapper is destroyed without running, so the caller is never stranded.
struct sync_state {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    bool succeeded = false;

    void finish(bool ok)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (done)
                return;
            done = true;
            succeeded = ok;
        }
        done_changed.notify_all();
    }
};

struct release_on_drop {
    explicit release_on_drop(std::shared_ptr<sync_state> s) : state(std::move(s)) {}
    ~release_on_drop() { state->finish(false); }
    release_on_drop(const release_on_drop&) = delete;
    release_on_drop& operator=(const release_on_drop&) = delete;
    std::shared_ptr<sync_state> state;
};

} // namespace action_queue_detail

action_queue* action_queue::instance()
{
    static action_queue queue;
    return &queue;
}

action_queue::action_queue() : owner_thread_id_(threading::get_current_thread_id()) {}

action_queue::~action_queue() = default;

size_t action_queue::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return actions_.size();
}

void action_queue::post(std::function<void()> action)
{
    if (!action) {
        log_error << log_module("action_queue") << "action_queue::post : an empty action was given; nothing to run."
                  << log_end();
        return;
    }
    if (threading::get_current_thread_id() == owner_thread_id_) {
        action_queue_detail::run_guarded(action);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    actions_.push_back(std::move(action));
}

bool action_queue::invoke_sync(const std::function<void()>& action)
{
    if (!action) {
        log_error << log_module("action_queue")
                  << "action_queue::invoke_sync : an empty action was given; nothing to run." << log_end();
        return false;
    }
    if (threading::get_current_thread_id() == owner_thread_id_)
        return action_queue_detail::run_guarded(action);

    auto state = std::make_shared<action_queue_detail::sync_state>();
    // Only the queued wrapper holds the guard: dropping it unrun releases this caller.
    post([&action, state, guard = std::make_shared<action_queue_detail::release_on_drop>(state)] {
        state->finish(action_queue_detail::run_guarded(action));
    });
    std::unique_lock<std::mutex> lock(state->mutex);
    state->done_changed.wait(lock, [&] { return state->done; });
    return state->succeeded;
}

void action_queue::execute()
{
    std::list<std::function<void()>> taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        taken.swap(actions_);
    }
    for (const auto& action : taken)
        action_queue_detail::run_guarded(action);
}

} // namespace vesk
