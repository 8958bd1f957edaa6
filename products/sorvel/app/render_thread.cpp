#include "products/sorvel/app/render_thread.h"

#include <chrono>

namespace sorvel {

frame_semaphore::frame_semaphore(int32_t initial, int32_t maximum) : maximum_(maximum), count_(initial) {}

bool frame_semaphore::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ >= maximum_)
            return false;
        ++count_;
    }
    released_.notify_one();
    return true;
}

bool frame_semaphore::wait_for(int64_t timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!released_.wait_for(lock, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                            [this] { return count_ > 0; }))
        return false;
    --count_;
    return true;
}

void frame_semaphore::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
}

int32_t frame_semaphore::count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

render_thread::render_thread(std::string name, std::function<bool()> iteration)
    : vesk::threading::thread(std::move(name)), iteration_(std::move(iteration))
{
}

render_thread::~render_thread()
{
    join();
}

void render_thread::start_loop()
{
    if (started_ && !is_finished())
        return;
    started_ = true;
    start(nullptr);
}

bool render_thread::try_join()
{
    if (!is_finished())
        return false;
    join();
    return true;
}

void render_thread::run(void*)
{
    while (iteration_()) {
    }
}

} // namespace sorvel
