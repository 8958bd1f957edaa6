#include "vesk/core/directory_manager.h"

#include "vesk/core/assert.h"

#include <mutex>

namespace vesk {

void directory_manager::set_directory(uint32_t id, const std::string& path)
{
    std::unique_lock<std::shared_mutex> lock(mutex_);
    directories_[id] = path;
}

std::string directory_manager::get_directory(uint32_t id)
{
    bool registered = false;
    std::string path;
    {
        std::shared_lock<std::shared_mutex> lock(mutex_);
        auto it = directories_.find(id);
        if (it != directories_.end()) {
            registered = true;
            path = it->second;
        }
    }
    if (!registered) {
        // Reported outside the lock: the report logs, and logging may ask for a directory.
        const std::string message = "directory id " + std::to_string(id) +
                                    " is not registered; start-up registers the well-known folders before use";
        VESK_ASSERT(registered, message.c_str());
    }
    return path;
}

} // namespace vesk
