#include "vesk/monitoring/repository_version.h"

#include "vesk/core/log_stream.h"

namespace vesk::monitoring {

std::string repository_version::thread_name(uint32_t thread_id) const
{
    std::lock_guard<std::mutex> lock(names_mutex_);
    auto it = thread_names_.find(thread_id);
    return it != thread_names_.end() ? it->second : std::string();
}

std::map<uint32_t, std::string> repository_version::thread_names() const
{
    std::lock_guard<std::mutex> lock(names_mutex_);
    return thread_names_;
}

void repository_version::store_thread_name(uint32_t thread_id, const std::string& name)
{
    std::lock_guard<std::mutex> lock(names_mutex_);
    thread_names_[thread_id] = name;
}

std::vector<std::string> repository_version::open_sections(uint32_t thread_id) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = open_sections_.find(thread_id);
    return it != open_sections_.end() ? it->second : std::vector<std::string>();
}

void repository_version::push_section(const std::string& name)
{
    const uint32_t thread_id = current_thread_id();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    open_sections_[thread_id].push_back(name);
}

bool repository_version::pop_section(const std::string& name)
{
    const uint32_t thread_id = current_thread_id();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = open_sections_.find(thread_id);
    if (it == open_sections_.end() || it->second.empty() || it->second.back() != name)
        return false;
    it->second.pop_back();
    return true;
}

} // namespace vesk::monitoring
