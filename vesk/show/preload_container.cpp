#include "vesk/show/preload_container.h"

#include "vesk/show/player.h"

#include <chrono>
#include <thread>

namespace vesk::show {

preload_container::preload_container() : threading::thread("preload_container") {}

preload_container::~preload_container()
{
    wait_idle();
}

bool preload_container::is_idle() const
{
    // busy_ is cleared at the end of the run body; the thread counts as running until the body returned,
    // so a start right after this answer never waits for the previous run.
    return !busy_.load(std::memory_order_acquire) && is_finished();
}

bool preload_container::request(int32_t container_id, const std::string& container_name, player* target,
                                std::string file_name)
{
    if (!is_idle() || !target)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        container_id_ = container_id;
        container_name_ = container_name;
        player_ = target;
        file_name_ = std::move(file_name);
    }
    busy_.store(true, std::memory_order_release);
    start();
    return true;
}

bool preload_container::holds(int32_t container_id, const std::string& container_name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return container_id_ == container_id && container_name_ == container_name;
}

std::string preload_container::file_name() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return file_name_;
}

void preload_container::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    container_id_ = -1;
    container_name_.clear();
    player_ = nullptr;
    file_name_.clear();
}

void preload_container::wait_idle()
{
    while (!is_idle())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    join();
}

void preload_container::run(void*)
{
    // The open itself runs without the record's lock, so the layer's look at the record (holds) never waits
    // for a file that takes long to open; the layer leaves the record alone until busy_ is cleared.
    player* target = nullptr;
    std::string file_name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target = player_;
        file_name = file_name_;
    }
    if (target)
        target->open(file_name, false, true);
    busy_.store(false, std::memory_order_release);
}

} // namespace vesk::show
