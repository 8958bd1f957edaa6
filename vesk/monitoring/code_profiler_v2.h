#pragma once

#include "vesk/timing/high_precision_timer.h"

#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vesk::monitoring {

// One section of version 2's per-thread tree, with its statistics over the current one-second period.
// A thread's root section carries the thread id as name and path and is never begun or ended itself; its
// count and updated flag cover the ends of every section of the thread.
// Threads: read and changed under the repository's lock; the roll-over and the enabling of sections also
// take the section's own mutex, parent before child.
struct code_profiler_v2 {
    std::mutex mutex;
    bool enabled = true;  // measuring; nothing opens inside a disabled section
    bool prunable = true; // the roll-over may drop the section after an idle period
    timing::high_precision_timer timer;
    std::map<uint32_t, std::shared_ptr<code_profiler_v2>> children; // by signature
    std::string name_;
    std::string path;     // the parent's path, '\', the name
    double min = DBL_MAX; // milliseconds, over the period
    double max = 0.0;
    double total = 0.0;
    int32_t count = 0;
    bool active = false;  // entered and not yet ended
    bool updated = false; // at least one end in the period
    std::weak_ptr<code_profiler_v2> parent;
    uint32_t signature_ = 0;

    // Starts a new period: statistics and the updated flag cleared.
    void reset_statistics()
    {
        min = DBL_MAX;
        max = 0.0;
        total = 0.0;
        count = 0;
        updated = false;
    }
};

} // namespace vesk::monitoring
