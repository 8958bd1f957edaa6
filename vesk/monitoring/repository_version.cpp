#include "vesk/monitoring/repository_version.h"

#include "vesk/core/log_stream.h"
#include "vesk/monitoring/linux/process_threads.h"

#include <algorithm>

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

void repository_version::report_thread_usage(const char* class_name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string prefix = std::string(class_name) + "::get_thread_usage() :";
    std::vector<process_thread_info> threads;
    switch (list_process_threads(threads)) {
    case process_threads_result::no_snapshot:
        log_error << log_module("thread") << prefix << " Cannot take a snapshot of all running threads." << log_end();
        return;
    case process_threads_result::no_first_thread:
        log_error << log_module("thread") << prefix << " Cannot retrieve information about the first thread."
                  << log_end();
        return;
    case process_threads_result::ok: break;
    }
    const std::map<uint32_t, std::string> names = thread_names();
    std::vector<thread_cpu_time> seen;
    seen.reserve(threads.size());
    log_info << log_module("thread") << prefix << "\n";
    for (const process_thread_info& thread : threads) {
        auto previous = std::find_if(thread_cpu_times_.begin(), thread_cpu_times_.end(),
                                     [&](const thread_cpu_time& t) { return t.thread_id == thread.thread_id; });
        const bool known = previous != thread_cpu_times_.end();
        // A thread's clock can only go forward; a reused id with a smaller time counts as new.
        const uint64_t diff = known && thread.cpu_time_100ns >= previous->cpu_time_100ns
                                  ? thread.cpu_time_100ns - previous->cpu_time_100ns
                                  : thread.cpu_time_100ns;
        log_info << thread.priority << (known ? " thread id : " : " NEW thread id : ") << thread.thread_id;
        auto name = names.find(thread.thread_id);
        if (name != names.end())
            log_info << " (" << name->second << ")";
        log_info << " - " << diff * 100 << " ns - " << diff / 10000 << " ms\n";
        seen.push_back({thread.thread_id, thread.cpu_time_100ns});
    }
    log_info << log_end();
    thread_cpu_times_ = std::move(seen);
}

} // namespace vesk::monitoring
