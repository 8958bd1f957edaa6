#pragma once

// The scene's once-per-frame step (update_scene), run by the main loop on the main thread before any view
// is drawn. In order, each in its profiling scope:
//   1 "scene_graph::update() - sg_animation_key_interface_.update()"  preset transitions advance
//   2 "scene_graph::update() - dynamic_blending()"                    the blending follows moving objects
//   3 "scene_graph::update() - update primitives"                     opacity fades; a running fade marks the
//                                                                     depth maps dirty
//   4 "scene_graph::update() - update_varnix_automation"              primitives driven by tracked objects
//   5 "scene_graph::update() - update_automation"                     automation axes mapped onto primitives
//   6 scene changed (the root's `changed` flag): one "DIRTY_NOTIFICATION_MESSAGE", mask blending requested
//   7 mask blending and coverage (when requested)
//   8 the root's flag cleared; 9 every other primitive's `changed` cleared
//   10 the Corvax device's reconstructed points become the vertices of the tracking primitive's model
//
// Steps 2, 4 and 7 belong to the blending and tracking components: they are passed in the options (empty:
// skipped), so this file names none of them. The clock is passed in too (tests set it).
//
// Automation mapping (apply_automation_data): active entries with an axis id present in the axis copy take
// the predicted axis value, map it through clamp, normalisation, the optional Bezier curve and the output
// range, and write it to channel 0-2 translation, 3 axis angle, 4-6 rotation (degrees), 7-9 rotation about
// the model's bounding-box centre (translation only, 3.1416 / 180 per degree), 10-11 the custom screen box's
// position; later entries win.
//
// Threads: main thread. The automation's flag, mode, latency and axes are read once per frame under one lock
// of its mutex (the axes copied); the Corvax positions are copied under the device's mutex.

#include "vesk/sg/automation.h"

#include <cstdint>
#include <functional>

namespace vesk::sg {

class scene_graph;
class primitive;
struct automation_data;

struct scene_update_options {
    std::function<int64_t()> clock;                        // ms; empty: the monotonic millisecond clock
    std::function<void(scene_graph&)> dynamic_blending;    // step 2
    std::function<void(scene_graph&)> tracking_automation; // step 4
    std::function<void(scene_graph&)> mask_blending;       // step 7 (runs only when requested)
};

void update_scene(scene_graph& scene, const scene_update_options& options);

// Step 5 for one primitive with the frame's copy of the automation (mode, latency, axes), at now_ms.
void apply_automation_data(primitive* prim, const automation_frame& frame, int64_t now_ms);
// The mapping of one entry's input value (clamp, normalise, curve, output range).
double map_automation_value(const automation_data& entry, double value);

void request_mask_blending(scene_graph& scene);
void clear_calibration_selection(scene_graph& scene);
// Clears `changed` on the primitive and all its descendants.
void clear_changed_flags(primitive& prim);

} // namespace vesk::sg
