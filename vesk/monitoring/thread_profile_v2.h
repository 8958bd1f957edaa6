#pragma once

#include "vesk/monitoring/code_profiler_v2.h"

#include <cstdint>
#include <map>
#include <memory>

namespace vesk::monitoring {

// Version 2's profile of one thread: its tree of sections and the innermost open one.
// Threads: under the repository's lock; only the owning thread moves current_profiler_.
struct thread_profile_v2 {
    uint32_t thread_id = 0;
    std::shared_ptr<code_profiler_v2> root;
    std::shared_ptr<code_profiler_v2> current_profiler_; // the root when nothing is open
    // Every section made on the thread, the root included, by signature: the live object of each
    // signature, so that the monitoring views switch the section that is measuring.
    std::map<uint32_t, std::shared_ptr<code_profiler_v2>> sections;
};

} // namespace vesk::monitoring
