#pragma once

// preset_transition_list: the running key transitions of the scene presets, one per primitive at most.
//
// Displays (projectors, cameras, moving lights) and LED processors fade their `contrast` out over fade_out,
// hold it at 0 for black while the target key is switched in (switch_key), fade in over fade_in to to_level.
// Other primitives ease translation, rotation, axis angle and scale over their max_speed_t / max_speed_r /
// max_speed_s durations and the opacity over fade_out, each with s = 3u^2 - 2u^3.
//
// Time: the millisecond clock, read through a clock function so that tests set it (default: the process's
// monotonic millisecond clock). Every update reads it once.
//
// Restarting: start() for a primitive that has a transition restarts it in place; a display keeps its earlier
// to_level (so two quick recalls still end at the level it had before the first one).
//
// Threads: main thread (the per-frame update and UI events).

#include "vesk/math/vector/vector.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vesk::sg {

class scene_graph;
class primitive;
struct sg_animation_key_data;

struct preset_transition {
    int32_t primitive_id = -1;
    math::vector<3, double> from_translation{{0.0, 0.0, 0.0}};
    math::vector<3, double> from_scale{{0.0, 0.0, 0.0}};
    math::vector<3, double> from_rotation{{0.0, 0.0, 0.0}};
    double from_axis_angle = 0.0;
    double from_level = 0.0;
    math::vector<3, double> to_translation{{0.0, 0.0, 0.0}};
    math::vector<3, double> to_scale{{0.0, 0.0, 0.0}};
    math::vector<3, double> to_rotation{{0.0, 0.0, 0.0}};
    double to_axis_angle = 0.0;
    double to_level = 0.0;
    double start_ms = 0.0;
    double fade_out = 0.0; // seconds
    double black = 0.0;
    double fade_in = 0.0;
    int32_t target_key_id = -1;
    int32_t target_fix_preset_id = -1;
    bool switched = false;
};

class preset_transition_list {
public:
    using clock_function = std::function<double()>; // milliseconds

    preset_transition_list();

    scene_graph* sg = nullptr; // null disables the list
    double last_update_ms = -1.0;
    std::vector<preset_transition> items;

    void set_clock(clock_function clock);
    double now_ms() const;

    // Creates or restarts the primitive's transition (nothing for null or a primitive without a current key).
    // A null entry means the primitive's current key (and, for a projector key, its current fixture preset).
    void start(primitive* prim, const sg_animation_key_data* entry, double fade_out, double black, double fade_in);
    // Advances every transition; notifies "scene_graph_notification_transformation_type" when any ran.
    void update();
    // The key switch of a display or LED processor.
    void switch_key(primitive* prim, preset_transition* transition);

    preset_transition* find(int32_t primitive_id);

private:
    clock_function clock_;
};

} // namespace vesk::sg
