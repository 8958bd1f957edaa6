#include "vesk/show/keyframe_parameter_table.h"

#include <mutex>

namespace vesk::show {

keyframe_parameter_table::keyframe_parameter_table()
{
    struct row {
        int64_t id;
        const char* name;
        double min;
        double max;
        double default_value;
        double range_high;
    };
    static constexpr row rows[] = {
        {147, "media index", 0, 255, 0, 255},
        {148, "media playlist index", 0, 255, 0, 255},
        {0, "position x", -1.5, 2.5, 0.5, 100},
        {1, "position y", -1.5, 2.5, 0.5, 100},
        {2, "size x", -1, 3, 1, 100},
        {3, "size y", -1, 3, 1, 100},
        {4, "blend mode", 1, 25, 1, 1},
        {5, "opacity", 0, 1, 1, 1},
        {6, "fx parameters", 0, 1, 1, 1},
        {7, "snap to source", 0, 1, 1, 1},
        {8, "play mov", 0, 1, 0, 1},
        {9, "free run", 0, 1, 0, 1},
        {150, "free run play/pause", 0, 1, 1, 1},
        {10, "frame accurate", 0, 1, 1, 1},
        {11, "frame blending", 0, 1, 0, 1},
        {146, "RT splitting", 0, 1, 1, 1},
        {145, "downscale hq", 0, 1, 1, 1},
        {149, "cross mix duration", 0, 5, 0, 1},
        {144, "scaling quality", 0, 2, 1, 1},
        {14, "volume", 0, 100, 0, 1},
        {15, "speed", -5, 5, 1, 1},
        {18, "play mode", 0, 2, 0, 1},
        {151, "in point (F)", 0, 65535, 0, 1},
        {152, "in point (S)", 0, 65535, 0, 1},
        {153, "in point (M)", 0, 65535, 0, 1},
        {154, "in point (H)", 0, 65535, 0, 1},
        {155, "out point (F)", 0, 65535, 0, 1},
        {156, "out point (S)", 0, 65535, 0, 1},
        {157, "out point (M)", 0, 65535, 0, 1},
        {158, "out point (H)", 0, 65535, 0, 1},
        {121, "rotation x", -360, 360, 0, 1},
        {122, "rotation y", -360, 360, 0, 1},
        {123, "angle", -360, 360, 0, 1},
        {124, "translate z", -20, 20, 0, 1},
        {125, "perspective", 0, 180, 0, 1},
        {126, "brightness", -1, 1, 0, 1},
        {127, "contrast", -1, 1, 0, 1},
        {128, "gamma", 0, 2, 1, 1},
        {129, "hue", 0, 360, 0, 1},
        {130, "saturation", 0, 2, 1, 1},
        {131, "color r", 0, 2, 1, 1},
        {132, "color g", 0, 2, 1, 1},
        {133, "color b", 0, 2, 1, 1},
        {134, "crop left", 0, 1, 0, 1},
        {135, "crop right", 0, 1, 1, 1},
        {136, "crop bottom", 0, 1, 0, 1},
        {137, "crop top", 0, 1, 1, 1},
        {138, "crop soft edge", 0, 1, 0, 1},
        {139, "crop pan x", -1, 1, 0, 1},
        {140, "crop pan y", -1, 1, 0, 1},
        {141, "crop resize", 0, 1, 0, 1},
        {142, "center x", -5, 5, 0, 1},
        {143, "center y", -5, 5, 0, 1},
    };
    entries_.reserve(std::size(rows));
    for (const row& r : rows)
        entries_.push_back({r.name, r.id, r.min, r.max, r.default_value, 0.0, r.range_high});
}

const keyframe_parameter_table& keyframe_parameter_table::instance()
{
    // Clips are made and read on more than one thread (the XML readers, the render copies), so the first
    // build must not race: call_once builds it exactly once and every other caller waits for it.
    static std::once_flag once;
    static const keyframe_parameter_table* table = nullptr;
    std::call_once(once, [] { table = new keyframe_parameter_table(); });
    return *table;
}

const keyframe_parameter_descriptor* keyframe_parameter_table::find(int64_t id) const
{
    for (const auto& entry : entries_)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const keyframe_parameter_descriptor* keyframe_parameter_table::find(const std::string& name) const
{
    for (const auto& entry : entries_)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool is_effect_parameter_id(int64_t id)
{
    return (id >= 20 && id <= 119) || (id >= 500 && id <= 9999999);
}

bool is_color_parameter_id(int64_t id)
{
    return id >= color_parameter_base && id < graph_parameter_base;
}

bool is_graph_parameter_id(int64_t id)
{
    return id >= graph_parameter_base && id <= 29999999;
}

} // namespace vesk::show
