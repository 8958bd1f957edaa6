#pragma once

// Rigid points and tracked deformation: the tracking data a primitive reads each frame, the deformation of a
// mesh by its tracked rigid points (CPU step), the vertex drag, and the operations that fill the rigid points.
//
// What the drawing and the deformation read of the tracking hub is one copy, `corvax_snapshot`, taken by the
// hub under its own mutex (the hub and its Corvax device belong to the tracking side of the scene). Until a
// hub is installed the source gives "no device", and everything below falls back to undeformed drawing.
//
//   update_tracked_vertices ... one deformation step of a primitive (vertex tracking on)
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
// Threads: the deformation runs on the thread that draws the primitive; edits on the main thread. The
// snapshot source is installed once at start-up, before any drawing thread runs.

#include "vesk/calibration/projection_model.h"
#include "vesk/sg/primitive_data.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vesk::sg {

class primitive;

// One tracker of the Corvax device: its id and world position.
struct corvax_tracker {
    int32_t id = -1;
    vector3 position{{0.0, 0.0, 0.0}};
};

// The reconstruction settings of the Corvax device that the coverage grid reads.
struct corvax_reconstruction_settings {
    double rec_min_angle = 0.0; // degrees
    double rec_min_ray_length = -1.0;
    double rec_max_ray_length = -1.0;
    int32_t rec_min_ray_count = 2;
    double rec_bb_min_x = -1.0, rec_bb_max_x = 1.0;
    double rec_bb_min_y = -1.0, rec_bb_max_y = 1.0;
    double rec_bb_min_z = -1.0, rec_bb_max_z = 1.0;
};

// The tracking hub's active device as one copy.
struct corvax_snapshot {
    int32_t device_type = 3; // 3: a Corvax device
    bool running = true;
    std::vector<corvax_tracker> trackers;
    std::vector<vector3> positions; // reconstructed positions
    std::vector<calibration::projection_model> cameras;
    corvax_reconstruction_settings settings;
};

// The hub's active device, or nothing. Installed by the tracking hub; empty means no device.
using corvax_snapshot_source = std::function<std::optional<corvax_snapshot>()>;
void set_corvax_snapshot_source(corvax_snapshot_source source);
std::optional<corvax_snapshot> get_corvax_snapshot();

// The engine's millisecond clock, replaceable by tests (null restores the engine's).
void set_deformation_clock(std::function<int64_t()> clock);
int64_t deformation_now_ms();

// Per-point tracking state of a primitive (run-time, not saved).
struct rigid_point_state {
    vector3 current{{0.0, 0.0, 0.0}};
    vector3 start{{0.0, 0.0, 0.0}};
    vector3 target{{0.0, 0.0, 0.0}};
    vector3 previous_target{{0.0, 0.0, 0.0}};
    int64_t last_seen = 0;
    int64_t run_start = 0;
    bool lost = true;
};

// One deformation step (see the header comment); false when nothing was modified.
bool update_tracked_vertices(primitive& p, std::vector<rigid_point_state>& states,
                             const std::optional<corvax_snapshot>& device, int64_t now_ms);
void move_vertex(primitive& p, int index, const vector3& position);
void clear_rigid_points(primitive& p);
void set_rigid_point(primitive& p, const vector3& position, int32_t id);
void update_rigid_point_ids(primitive& p, primitive& reference, double precision = 0.3);
void update_rigid_points_from_trackers(primitive& p, const std::optional<corvax_snapshot>& device);

// The smooth step 3t^2 - 2t^3.
double smooth_step(double t);

} // namespace vesk::sg
