#include "vesk/threading/async.h"

namespace vesk {

async::async(std::function<void()> job) : threading::thread("async"), job_(std::move(job)) {}

// The job and the mutex belong to this class: the run must end before they go.
async::~async()
{
    join();
}

void async::set_busy(bool busy)
{
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = busy;
}

bool async::is_busy() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

void async::run(void*)
{
    if (job_)
        job_();
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
}

} // namespace vesk
