#pragma once

#include "vesk/threading/thread.h"

#include <functional>
#include <mutex>

namespace vesk {

// Runs one stored job on a thread of its own (named "async") and clears its busy flag when the job
// returns. Owners replace their async with a new one per job: make it, set it busy, start it.
// A job that throws is logged like any thread body and leaves the flag set.
// Threads: set_busy and is_busy from any thread; destroying the async waits for its job to end.
class async : public threading::thread {
public:
    explicit async(std::function<void()> job);
    ~async() override;

    void set_busy(bool busy);
    bool is_busy() const;

    void before_run() override {}
    void run(void* parameter) override;

private:
    std::function<void()> job_;
    mutable std::mutex mutex_;
    bool busy_ = false;
};

} // namespace vesk
