#pragma once

#include "vesk/monitoring/code_profiler_v1.h"

#include <cstdint>
#include <memory>

namespace vesk::monitoring {

// Version 1's profile of one thread: its tree of sections and the innermost open one.
// Threads: under the repository's lock; only the owning thread moves current_profiler_.
struct thread_profile_v1 {
    uint32_t thread_id = 0;
    std::unique_ptr<code_profiler_v1> root;
    code_profiler_v1* current_profiler_ = nullptr; // the root when nothing is open
};

} // namespace vesk::monitoring
