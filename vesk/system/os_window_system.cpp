#include "vesk/system/os_window_system.h"

#include <mutex>

namespace vesk::system {

namespace os_window_system_slot {
std::mutex mutex;
std::shared_ptr<os_window_system> implementation;
} // namespace os_window_system_slot

void os_window_system::install(std::shared_ptr<os_window_system> implementation)
{
    std::lock_guard<std::mutex> lock(os_window_system_slot::mutex);
    os_window_system_slot::implementation = std::move(implementation);
}

std::shared_ptr<os_window_system> os_window_system::installed()
{
    std::lock_guard<std::mutex> lock(os_window_system_slot::mutex);
    return os_window_system_slot::implementation;
}

} // namespace vesk::system
