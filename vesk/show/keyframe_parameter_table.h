#pragma once

// The static table of a clip's built-in keyframable parameters (ids 0 to 158; 12, 13, 16, 17 and 19 have no
// entry) with their names, bounds and defaults, in the order the keyframe editor lists them. Lookups by id
// or by name answer the first matching entry.
//
// Threads: any. The table is built on its first use under std::call_once, so clips made or read on several
// threads at once find it whole; it never changes afterwards and lives until the process exits.

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::show {

struct keyframe_parameter_descriptor {
    std::string name; // shown, and naming a key's parameter in the oldest text layout
    int64_t id = 0;
    double min = 0.0;
    double max = 0.0;
    double default_value = 0.0;
    double range_low = 0.0;  // kept with every parameter for the keyframe editor
    double range_high = 0.0; // likewise
};

class keyframe_parameter_table {
public:
    static const keyframe_parameter_table& instance();

    const std::vector<keyframe_parameter_descriptor>& entries() const { return entries_; }
    // Null when no entry has the id (or the name).
    const keyframe_parameter_descriptor* find(int64_t id) const;
    const keyframe_parameter_descriptor* find(const std::string& name) const;

private:
    keyframe_parameter_table();
    std::vector<keyframe_parameter_descriptor> entries_;
};

// Effect parameters of an FX Stack clip: 20 to 119 (an older numbering) and 500 to 9,999,999.
bool is_effect_parameter_id(int64_t id);
// 10,000,000 plus the id of a colour-correction parameter.
bool is_color_parameter_id(int64_t id);
// 20,000,000 + module id x 256 + value index of an FX Graph clip's numeric source module.
bool is_graph_parameter_id(int64_t id);

inline constexpr int64_t color_parameter_base = 10000000;
inline constexpr int64_t graph_parameter_base = 20000000;

} // namespace vesk::show
