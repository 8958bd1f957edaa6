#pragma once

// mask_blending: the real-time blending data of the scene (the cache of blending_interface, per blending
// channel and object: every projector view that lights the object) and dynamic blending, which picks per
// frame the best projector of every object in blend mode 6 ("Dynamic") and fades the views' weights toward
// it.
//
// prepare_gpu_cache(scene, preset): rebuilds the cache from the projectors that have mask-blending targets;
// a view of an object in blend mode 0, 2, 4 or 6 that is not a blocker (mode 3 or a blocker item) adds a
// quad; a rebuilt cache keeps, position by position, the weights and the selection of the previous one; new
// views start at the projector's contrast. Null arguments: the cache is emptied.
//
// dynamic_blending(scene, now_ms): score = occlusion x 10 + orientation (+ the threshold bonus for the
// selected view); the weights move by elapsed / transition time (elapsed since the last step, at most
// 0.25 s so a stall does not jump; the first step counts 1/60 s). Rigid points behind a view (w <= 0) are
// dropped before the box is made: their projection would mirror through the eye.
//
// Threads: main thread (the update and the panels); the drawing threads read the cache while it waits.

#include "vesk/blending/blending_interface.h"

#include <cfloat>
#include <cstdint>

namespace vesk::sg {

class primitive;
class scene_graph;
struct scene_preset;

// A 2D box; empty: min +DBL_MAX, max -DBL_MAX, not valid.
struct blend_bbox {
    double min_x = DBL_MAX, min_y = DBL_MAX, max_x = -DBL_MAX, max_y = -DBL_MAX;
    bool valid = false;

    void extend(double x, double y);
    double area() const; // 0 when not valid
    bool intersects(const blend_bbox& other) const;
    blend_bbox intersection(const blend_bbox& other) const;
};

class mask_blending {
public:
    static void prepare_gpu_cache(scene_graph* scene, const scene_preset* preset);
    static void dynamic_blending(scene_graph& scene, int64_t now_ms);
    static blend_bbox compute_rigid_points_bbox(const blending::blending_quad& quad, const primitive& object,
                                                bool clip);
    // The weight change of one step: elapsed seconds / transition time (1 / transition when the time is 0
    // or less: one second's worth of 60 steps).
    static double weight_step(double transition_time_s, double elapsed_s);
};

} // namespace vesk::sg
