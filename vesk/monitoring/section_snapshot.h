#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::monitoring {

// A copy of one of version 1's sections with its subtree, taken under the repository's lock so that the
// "Code Profiler" table is built without holding it.
struct section_snapshot {
    std::string name;
    double min = 0.0;
    double max = 0.0;
    double total = 0.0;
    int32_t count = 0;
    bool active = false;
    std::vector<section_snapshot> children; // in name order
};

} // namespace vesk::monitoring
