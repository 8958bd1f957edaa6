#pragma once

// object_manipulator: one gizmo of the scene editor: three axes for moving, three rings for rotating, three
// cubes for scaling and a centre cube, plus the picking of an object's points. The scene graph holds two by
// value and sets their scene-graph pointer.
//
// Handles: -1 none, 0 centre, 1 x, 2 y, 3 z. Tool modes (the editor's `sg_tm`): 0 move, 1 rotate, 2 scale,
// 3 frame recorded without handles, 4 nothing, 5 calibration-point move, 6 measurement.
//
// Picking works on the matrices and viewport the last draw recorded (column-major, GL order); mouse
// positions are pixels with the origin at the top left of the viewport:
// - pick_axis: mode 1 the nearest ring (distances from ring_distance) under 20 pixels, lower axis on a tie;
//   other modes the nearest axis tip (size along x, y, z) within 20 pixels (20 included), and the screen
//   direction of the picked tip relative to tip 0, normalised with a third component of 1 (tip 0 in mode 2:
//   (1, 1)).
// - pick_nearest_point: the first point strictly nearest to the mouse, never one 10000 pixels or more away.
// - rotation_matrix: the axis-angle rotation (axis not normalised first), 4x4 rows of four.
//
// Process-wide counters: the blink counter of the selected calibration point and the time of the last
// "Calibration points size incoherence" report are shared by every manipulator and every drawing thread,
// so they are atomics.
//
// Threads: the thread that draws the editor's view and handles its mouse events.

#include "vesk/math/matrix.h"
#include "vesk/math/quaternion.h"
#include "vesk/math/vector/vector.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vesk::sg {

class scene_graph;
class primitive;

class object_manipulator {
public:
    object_manipulator() = default;
    object_manipulator(const object_manipulator&) = delete;
    object_manipulator& operator=(const object_manipulator&) = delete;

    void set_scene_graph(scene_graph* scene) { scene_ = scene; }
    scene_graph* get_scene_graph() const { return scene_; }

    // --- Picking ----------------------------------------------------------------------------------------
    // The ring distance of axis 1..3 in pixels (-1 when the ring has no points); tests and the drawing
    // replace it with the drawn rings' distance.
    std::function<double(int mouse_x, int mouse_y, int axis)> ring_distance;
    void pick_axis(int mouse_x, int mouse_y, int mode);
    // The window position of a point given in the handle frame (viewport-relative, y down); false when the
    // clip w is 0.
    bool project_handle_point(const math::vector<3, double>& point, double& px, double& py) const;
    // Makes the point nearest to (x, y) the primitive's selected point (positions in the primitive's frame,
    // projected with the point matrices). Returns the index picked, -1 when none.
    int pick_nearest_point(const std::vector<math::vector<3, double>>& points, int x, int y) const;

    // --- Rotation rings (tool mode 1) ------------------------------------------------------------------------
    // One mouse event (state 0 press, 1 release, 3 move with a button held; button 0 drags). A press picks a
    // ring (pick_axis, mode 1) and takes the primitive's orientation; a move with a ring picked turns the
    // primitive about the ring's axis (the scene's axis with world_axes, its own otherwise) by
    // (dx + dy) x 0.025 radians, a hundredth of that with shift, a thousandth with ctrl and shift. `change`
    // receives the change of the three angles (degrees). A release clears the ring and the modifiers; every
    // event becomes the previous mouse position.
    void drag_rotate(primitive& prim, int x, int y, int state, int button, bool world_axes,
                     math::vector<3, double>& change);

    // --- Process-wide blink and report state ------------------------------------------------------------------
    // One more blink step; true while the selected point shows green (counter / 10 odd).
    static bool next_blink_is_green();
    // True when a coherence report may be logged now (more than 1000 ms since the last one), and records it.
    static bool take_report_slot(int64_t now_ms);

    // --- Recorded state (column-major 4x4) ---------------------------------------------------------------
    std::array<double, 16> object_matrix{}; // handle frame
    std::array<double, 16> model_view{};    // model-view at the handle frame
    std::array<double, 16> projection{};
    std::array<double, 16> mvp{}; // projection x model-view as captured
    std::array<double, 16> point_model_view{};
    std::array<double, 16> point_projection{};
    std::array<int, 4> viewport{0, 0, 1, 1};
    double size = 0.5;
    int picked_axis = -1;
    math::vector<3, double> pick_direction{{0.0, 0.0, 0.0}};
    math::vector<3, double> rotation_axis{{0.0, 0.0, 0.0}};
    int selected_handle = -1;
    math::quaternion start_orientation{0.0, 0.0, 0.0, 0.0};
    math::quaternion drag_rotation{0.0, 0.0, 0.0, 0.0};
    std::array<int, 2> previous_mouse{0, 0};
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool new_press = true;

private:
    scene_graph* scene_ = nullptr;
    static std::atomic<uint64_t> blink_counter_;
    static std::atomic<int64_t> last_report_ms_;
};

// The axis-angle rotation, rows of four.
math::matrix<4, 4, double> rotation_matrix(double angle, const math::vector<3, double>& axis);

} // namespace vesk::sg
