#pragma once

// The threads of this process and the processor time each has used, read from /proc/self/task: what the
// profiler's thread-usage report needs of the operating system (the design took a snapshot of all threads
// of the system and kept those of its own process).

#include <cstdint>
#include <vector>

namespace vesk::monitoring {

struct process_thread_info {
    uint32_t thread_id = 0;
    int32_t priority = 0;        // the scheduler's priority of the thread
    uint64_t cpu_time_100ns = 0; // kernel plus user time
};

enum class process_threads_result {
    ok,
    no_snapshot,    // the thread list could not be read
    no_first_thread // the list was read but no thread could be
};

process_threads_result list_process_threads(std::vector<process_thread_info>& threads);

} // namespace vesk::monitoring
