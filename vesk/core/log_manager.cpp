#include "vesk/core/log_manager.h"

#include "vesk/core/assert.h"

#include <algorithm>
#include <cstdio>

namespace vesk {

log_manager::log_manager() = default;
log_manager::~log_manager() = default;

std::string log_manager::level_name(int32_t level)
{
    switch (level) {
    case log_level::info: return "INFO";
    case log_level::warning: return "WARNING";
    case log_level::error: return "ERROR";
    case log_level::debug: return "DEBUG";
    case log_level::android: return "ANDROID";
    default: return std::string();
    }
}

std::string log_manager::format_line(const log_entry& entry)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d/%02d/%02d - %02d:%02d:%02d", entry.time.year, entry.time.month,
                  entry.time.day, entry.time.hour, entry.time.minute, entry.time.second);
    return "[" + entry.module + "] - " + level_name(entry.level) + " - " + stamp + " : " + entry.text;
}

void log_manager::log(const std::string& text, int32_t& level, const std::string& module,
                      const timing::date_time& time)
{
    if (level == log_level::debug || static_cast<uint32_t>(level) > 4u || disabled_.load())
        return;

    log_entry entry;
    entry.id = next_entry_id_.fetch_add(1);
    entry.time = time;
    entry.level = level;
    entry.text = text;
    if (module.empty()) {
        entry.module = root_module_;
    } else if (module.size() < root_module_.size() || module.compare(0, root_module_.size(), root_module_) != 0) {
        entry.module = root_module_ + "." + module;
    } else {
        entry.module = module;
    }

    {
        std::lock_guard<std::recursive_mutex> lock(manager_mutex_);
        writer_queue_.push_back(entry);
        messages_.push_back(entry);
    }

    std::lock_guard<std::recursive_mutex> lock(manager_mutex_);
    if (std::find(known_modules_.begin(), known_modules_.end(), entry.module) == known_modules_.end()) {
        known_modules_.push_back(entry.module);
        std::string name = entry.module;
        for (auto dot = name.rfind('.'); dot != std::string::npos; dot = name.rfind('.')) {
            name.erase(dot);
            if (std::find(known_modules_.begin(), known_modules_.end(), name) != known_modules_.end())
                break;
            known_modules_.push_back(name);
        }
        std::sort(known_modules_.begin(), known_modules_.end());
    }
    if (++level_counts_[static_cast<size_t>(entry.level)] > max_num_messages_per_log_level_) {
        auto oldest = std::find_if(messages_.begin(), messages_.end(),
                                   [&](const log_entry& e) { return e.level == entry.level; });
        if (oldest != messages_.end())
            messages_.erase(oldest);
    }
    VESK_ASSERT(messages_.size() <= static_cast<size_t>(log_level_all * max_num_messages_per_log_level_));
}

bool log_manager::is_known_module(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(manager_mutex_);
    return std::find(known_modules_.begin(), known_modules_.end(), name) != known_modules_.end();
}

std::vector<std::string> log_manager::known_modules()
{
    std::lock_guard<std::recursive_mutex> lock(manager_mutex_);
    return known_modules_;
}

std::vector<log_entry> log_manager::messages()
{
    std::lock_guard<std::recursive_mutex> lock(manager_mutex_);
    return {messages_.begin(), messages_.end()};
}

std::array<int32_t, log_level_all> log_manager::level_counts()
{
    std::lock_guard<std::recursive_mutex> lock(manager_mutex_);
    return level_counts_;
}

} // namespace vesk
