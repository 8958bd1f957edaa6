#pragma once

#include "vesk/timing/high_precision_timer.h"

#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vesk::monitoring {

// One section of version 1's per-thread tree, keyed by name under its parent. A thread's root is named
// with the decimal thread id, has no parent and is never begun or ended; its count counts the ends of every
// section of the thread.
// Threads: under the repository's lock.
struct code_profiler_v1 {
    struct section_data {
        std::string name_;
        double min = DBL_MAX; // milliseconds, over the period
        double max = 0.0;
        double total = 0.0;
        int32_t count = 0;
        bool active = false; // entered and not yet ended

        void reset()
        {
            min = DBL_MAX;
            max = 0.0;
            total = 0.0;
            count = 0;
        }
    };

    timing::high_precision_timer timer;
    section_data data_;
    code_profiler_v1* parent = nullptr;
    std::map<std::string, std::unique_ptr<code_profiler_v1>> children; // by name, byte-wise order
};

} // namespace vesk::monitoring
