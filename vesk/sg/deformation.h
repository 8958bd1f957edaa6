#pragma once

// Rigid points and tracked deformation: the tracking data a primitive reads each frame, the deformation of a
// mesh by its tracked rigid points (CPU step), the vertex drag, and the operations that fill the rigid points.
//
// What the drawing and the deformation read of the tracking hub is one copy, `corvax_snapshot`, taken from the
// hub's active device under the device's mutex. Without a device (this build's hub starts without one)
// everything below falls back to undeformed drawing.
//
//   update_tracked_vertices ... one deformation step of a primitive (vertex tracking on)
//   update_tracked_deformation  the step for every tracked primitive of a tree
//   move_vertex ............... drags a vertex with its neighbourhood (Gaussian of the stored distances)
//   clear_rigid_points ........ empties the rigid points, resizes the automation data, rebuilds weights
//   set_rigid_point ........... sets the id of the point at a position (within 0.01) or appends a new one
//   update_rigid_point_ids .... ids from another primitive's world rigid points (nearest vertex within a
//                               precision)
//   update_rigid_points_from_trackers  moves points to their trackers (last tracker of an id wins)
//
// A vertex's weight list may be longer than the rigid point list it was built for (points removed since):
// entries that name a point beyond the list are skipped, never read.
//
// Threads: the deformation step edits the primitive's vertex data: the main thread's per-frame step runs it
// (drawing threads only read); the snapshot is a copy, safe on any thread.

#include "vesk/calibration/projection_model.h"
#include "vesk/sg/primitive_data.h"
#include "vesk/sg/tracking_hub.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vesk::sg {

class primitive;

// The tracking hub's active device as one copy (tracking_hub.h: every list taken under the device's mutex).
struct corvax_snapshot {
    int32_t device_type = corvax_device_type;
    bool running = true;
    std::vector<corvax_tracker> trackers;
    std::vector<vector3> positions; // reconstructed positions
    std::vector<calibration::projection_model> cameras;
    corvax_settings settings;
};

// A copy of the hub's active device; nothing without one.
std::optional<corvax_snapshot> get_corvax_snapshot();

// The engine's millisecond clock, replaceable by tests (null restores the engine's).
void set_deformation_clock(std::function<int64_t()> clock);
int64_t deformation_now_ms();

// Per-point tracking state: rigid_point_state (primitive_data.h), kept by the primitive.

// One deformation step (see the header comment); false when nothing was modified.
bool update_tracked_vertices(primitive& p, std::vector<rigid_point_state>& states,
                             const std::optional<corvax_snapshot>& device, int64_t now_ms);
// The frame's deformation of the tree: every primitive with vertex tracking on takes one step with the hub's
// device (the states kept by the primitive). Run by the main thread's per-frame step, before any view draws.
void update_tracked_deformation(primitive& root, int64_t now_ms);

void move_vertex(primitive& p, int index, const vector3& position);
void clear_rigid_points(primitive& p);
void set_rigid_point(primitive& p, const vector3& position, int32_t id);
void update_rigid_point_ids(primitive& p, primitive& reference, double precision = 0.3);
void update_rigid_points_from_trackers(primitive& p, const std::optional<corvax_snapshot>& device);

// The smooth step 3t^2 - 2t^3.
double smooth_step(double t);

} // namespace vesk::sg
