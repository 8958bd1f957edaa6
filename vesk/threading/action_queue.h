#pragma once

#include "vesk/core/noncopyable.h"

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace vesk {

// The actions that must run on the main thread. Workers hand over callables; the main loop runs what
// was queued once per frame (execute). A call made on the owner thread itself runs at once. The owner
// is the thread that first asked for the queue. An action that throws is logged and the others run.
//
// Threads: post and invoke_sync from any thread; execute on the owner thread. A worker that the main
// thread waits for must not call invoke_sync: both would wait for ever.
class action_queue : private noncopyable {
public:
    // Created on the first call, which makes the calling thread the owner; lives until process exit.
    static action_queue* instance();

    // Runs the action now on the owner thread, else queues a copy for the next execute.
    void post(std::function<void()> action);
    // Runs the action on the owner thread and returns once it has run: true when it ran to its end,
    // false when it threw or was dropped unrun (the queue went away at exit).
    bool invoke_sync(const std::function<void()>& action);
    // Runs everything queued so far, in posting order; actions posted meanwhile wait for the next call.
    void execute();

    uint32_t owner_thread_id() const { return owner_thread_id_; }
    size_t size() const;

private:
    action_queue();
    ~action_queue();

    mutable std::mutex mutex_;
    std::list<std::function<void()>> actions_;
    const uint32_t owner_thread_id_;
};

} // namespace vesk
