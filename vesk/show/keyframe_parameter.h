#pragma once

// keyframe_parameter: one keyframable parameter of a clip: its default key (the value while the parameter
// does not follow its keys), its name and bounds, and the flags the keyframe editor and the evaluation use.
// The keys themselves live in the clip's key lists (layer_container::keyframes).
//
// Rules:
// - enabled: the parameter follows its keys; otherwise it keeps its default key's value. The enabled ids are
//   the clip's <epn> list.
// - visible: the keyframe editor shows the parameter's keys.
// - changed: raised when every key of the clip is cleared, when the keys are shifted and when enabled is set;
//   cleared by the consumers that react.
//
// Threads: owned by its clip (main thread; the drawing reads it while the main thread waits).

#include "vesk/show/container_keyframe.h"
#include "vesk/show/keyframe_parameter_table.h"

#include <cstdint>
#include <string>

namespace vesk::show {

struct keyframe_parameter {
    keyframe_parameter() = default;
    // From a table entry: default key at time 0 with the entry's default, name and bounds; changed and
    // visible set, enabled clear.
    explicit keyframe_parameter(const keyframe_parameter_descriptor& descriptor);
    // From a parameter that is not in the table (effect, graph module, colour correction).
    keyframe_parameter(int64_t id, std::string name, double min, double max, double default_value);

    int64_t id() const { return default_key.get_parameter_id(); }

    container_keyframe default_key;
    std::string name;
    double min = 0.0;
    double max = 0.0;
    double default_value = 0.0;
    double range_low = 0.0;
    double range_high = 0.0;
    bool changed = true;
    bool enabled = false;
    bool visible = true;
};

} // namespace vesk::show
