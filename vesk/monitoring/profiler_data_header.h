#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vesk::monitoring {

// One node of a section tree as published in hierarchy messages and stored in recording headers: the root
// is unnamed, its children are the threads (named by their id), theirs the sections.
struct profiler_data_header {
    bool enabled = true;
    std::string name;
    std::vector<std::shared_ptr<profiler_data_header>> children;
};

} // namespace vesk::monitoring
