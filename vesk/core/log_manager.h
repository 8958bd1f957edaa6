#pragma once

#include "vesk/core/log_entry.h"
#include "vesk/core/singleton.h"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vesk {

// The singleton behind the log call. Keeps every accepted entry twice: in the bounded list the
// log panel shows, and in the writer queue that the writer thread drains into the log file.
// Threads: log() from any thread; the writer runs on its own thread; stop() from the main thread.
class log_manager : public singleton<log_manager> {
    friend class singleton<log_manager>;

public:
    // The log call: drops DEBUG, out-of-range levels and everything once the manager is disabled.
    void log(const std::string& text, int32_t& level, const std::string& module, const timing::date_time& time);

    static std::string level_name(int32_t level);
    static std::string format_line(const log_entry& entry);

    bool is_known_module(const std::string& name);
    std::vector<std::string> known_modules();
    std::vector<log_entry> messages();
    std::array<int32_t, log_level_all> level_counts();
    int32_t max_num_messages_per_log_level() const { return max_num_messages_per_log_level_; }

    bool disabled() const { return disabled_.load(); }

private:
    log_manager();
    ~log_manager();

    const int32_t max_num_messages_per_log_level_ = 500;
    std::recursive_mutex manager_mutex_;
    std::deque<log_entry> messages_;
    std::deque<log_entry> writer_queue_;
    std::array<int32_t, log_level_all> level_counts_{};
    const std::string root_module_ = "global";
    std::vector<std::string> known_modules_{"global"};
    std::atomic<int64_t> next_entry_id_{0};
    std::atomic<bool> disabled_{false};
};

} // namespace vesk
