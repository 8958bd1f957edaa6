#pragma once

// Object drawing: `object::render` (the primitive's render slot, object_render.cpp), the bounding-box overlay
// of the closing pass and the GPU path of vertex tracking, in which the vertex program "vertex_tracking_vp"
// moves each vertex by the tracked rigid points near it with a Gaussian falloff (base 2.71, as the program
// always had).
//
//   render_bbox ............ the model's box edges (display_bbox on): grey, orange when selected; with world
//                            through the world matrix without offsets
//   render_vertex_tracking . the model deformed by at most 100 tracked rigid points (v_max_track); without a
//                            running Corvax device, drawn undeformed
//   tracked_point_weight ... a point's weight from its stamps: 1, or with a fade time the smooth step of
//                            fade-in x keep, so a point whose tracker stays away fades out
//
// A vertex program that does not load is reported once ("vertex_tracking_vp" and what to check) and the
// model is drawn undeformed, never with a program left bound.
//
// Threads: drawing on the thread whose GL context is current. The per-object tracking stamps are shared by
// every thread that draws the object and guarded by the object's own tracking-state mutex; the program is
// one per GL context.

#include "vesk/sg/primitive_data.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vesk::sg {

class object;

inline constexpr int max_tracked_points = 100;

// Run-time state of the GPU tracking path, kept by the object (a copied object starts with none).
class object_tracking_state {
public:
    object_tracking_state() = default;
    object_tracking_state(const object_tracking_state&) {}
    object_tracking_state& operator=(const object_tracking_state&) { return *this; }

    std::mutex mutex;
    // Tracked position of point i in the object's local space (x, y, z, 1); allocated on the first tracked
    // draw, kept while the tracker is away.
    std::vector<std::array<float, 4>> trans_trackers;
    std::vector<int64_t> first_seen;
    std::vector<int64_t> last_seen;
};

// Weight of a tracked point (fade in ms; now, first and last seen in ms).
double tracked_point_weight(double fade_ms, int64_t now, int64_t first_seen, int64_t last_seen);

// The closing overlay pass's box; colour alpha = opacity x bbox_alpha.
void render_bbox(const object& o, bool world);
// See above; true when the program drew the deformed model.
bool render_vertex_tracking(object& o);

// The program's text (GLSL of the vertex stage, entry point "vertex_tracking_vp"); parameters in this order:
// modelview, projection, object2world, params, ori_trackers_pos[100], trans_trackers_pos[100].
const char* vertex_tracking_vp_source();
// Loads the text into a program of the current context (test use: a broken text shows the fallback).
void set_vertex_tracking_vp_source_for_test(const char* text);

} // namespace vesk::sg
