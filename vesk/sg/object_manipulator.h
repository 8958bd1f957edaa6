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
// Drawing (GL compatibility profile, on the thread that draws the editor's view): `draw` places the handle
// frame on the object, records the matrices and viewport every pick and drag reads, sizes the handles so
// that the axes span 60 pixels at the object's depth and draws the mode's gizmo. The 2D calibration tools
// draw a camera's calibration points over its output view in the unit square.
//
// Mouse: `handle_mouse` is the editor's dispatch of one event of its 3D view (state 0 press, 1 release,
// 3 move with a button held; button 0 drags); drags are per event, from the previous mouse position.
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
class view_control;
class measurement_primitive;
struct measurement_point;

// What the projector pass hands the 2D calibration tools.
struct calibration_tools_style {
    bool highlight_selection = false;
    bool guide_lines = false;
    bool crosses = true;
    double cross_size = 2.0; // hundredths of the view
    double line_width = 1.0;
    double zoom = 1.0;
    int mirror_mode = 0;   // 4 horizontal, 5 vertical
    int rotation_mode = 0; // 1, 2, 3: 90, 180, 270 degrees
    std::array<double, 3> point_colour{{1.0, 0.0, 0.0}};
    std::array<double, 3> selection_colour{{0.0, 1.0, 0.0}};
    double alpha = 1.0;
};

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

    // --- Drawing ----------------------------------------------------------------------------------------------
    // The drawing entry of the scene passes: tool mode (0 move, 1 rotate, 2 scale, 3 frame only, 4 nothing,
    // 5 calibration-point move), world_axes (the scene's axes instead of the object's own, not in mode 2),
    // task mode 3 draws the object's model points first; mode 5 draws a camera's calibration points (the current
    // one yellow) and puts the handles on the current one. ctrl_key / shift_key: the keys held now; with Ctrl
    // and without Shift (or the stored flags so) only the axes and the centre cube are drawn. Without a
    // primitive nothing happens.
    void draw(primitive* prim, int tool_mode, bool world_axes, int task_mode, bool ctrl_key = false,
              bool shift_key = false);
    // The gizmos in the current model-view (the handle frame), sized by `size`.
    void draw_axes() const;
    void draw_translate_handles() const;
    void draw_scale_handles() const;
    void draw_rotate_rings() const;
    // The calibration points' image positions (normalised, y down) over a projector's output view, in the
    // unit square; nothing (and at most one report a second) when the flags do not match the points.
    void draw_2d_calibration_tools(const std::vector<math::vector<3, double>>& pixels, const std::vector<bool>& active,
                                   int current_point, bool object_highlight, const calibration_tools_style& style,
                                   int64_t now_ms) const;
    void draw_2d_calibration_tools(const view_control& view, bool object_highlight,
                                   const calibration_tools_style& style, int64_t now_ms) const;

    // Records the handle frame's matrices and viewport as a draw does (object matrix identity, mvp their
    // product) and sizes the handles so that the axes span 60 pixels, for every pick and drag after it.
    void record_view(const std::array<double, 16>& handle_model_view, const std::array<double, 16>& handle_projection,
                     const std::array<int, 4>& view);

    // The pixel distance from (x, y) (viewport-relative, y down) to the centre line of ring 1, 2 or 3 as
    // drawn with the recorded matrices; -1 for any other axis.
    double ring_screen_distance(int x, int y, int axis) const;
    // The vector, in the handle frame, from the object to the point at its depth whose window position is
    // the object's moved by (dx, dy) pixels (y up).
    math::vector<3, double> offset_at_object(double dx, double dy) const;
    // The press pick: mode 1 a ring, otherwise the nearest of the centre and the three axis ends within 20
    // pixels; sets selected_handle (-1 none, 0 centre, 1..3 axes) and the handle direction (its screen
    // direction from the centre, y down, normalised with a third component of 1).
    void pick_handle(int x, int y, int mode);

    // --- Mouse ----------------------------------------------------------------------------------------------
    // One event of the editor's 3D view: stores the modifiers (cleared on a release), dispatches by tool mode
    // (ctrl without shift: drag_move_ctrl; 0 and 5 drag_move; 1 drag_rotate; 2 scaling; 3, 4, 6 nothing),
    // then clears the selected handle on a release and keeps the position. `change` receives what was
    // applied (position, angles, scale, or the calibration point's position in mode 5).
    void handle_mouse(primitive* prim, int x, int y, int state, int button, bool ctrl_key, bool alt_key, bool shift_key,
                      int tool_mode, bool world_axes, math::vector<3, double>& change);
    // With calibration_point (tool mode 5, a camera or projector) the drag moves the object's current
    // calibration point instead, and a press that hits no handle makes the point nearest to the mouse current.
    void drag_move(primitive& prim, int x, int y, int state, int button, bool world_axes,
                   math::vector<3, double>& change, bool calibration_point = false);
    void drag_move_ctrl(primitive& prim, int x, int y, int state, int button, bool world_axes,
                        math::vector<3, double>& change);
    void drag_scale(primitive& prim, int x, int y, int state, int button, math::vector<3, double>& change);
    // ((y - previous y) x direction y + (x - previous x) x direction x) x 0.01, a hundredth with shift, a
    // thousandth with ctrl and shift.
    double axis_drag_amount(int x, int y) const;

    // --- Rotation rings (tool mode 1) ------------------------------------------------------------------------
    // One mouse event (state 0 press, 1 release, 3 move with a button held; button 0 drags). A press picks a
    // ring (pick_axis, mode 1) and takes the primitive's orientation; a move with a ring picked turns the
    // primitive about the ring's axis (the scene's axis with world_axes, its own otherwise) by
    // (dx + dy) x 0.025 radians, a hundredth of that with shift, a thousandth with ctrl and shift. `change`
    // receives the change of the three angles (degrees). A release clears the ring and the modifiers; every
    // event becomes the previous mouse position.
    void drag_rotate(primitive& prim, int x, int y, int state, int button, bool world_axes,
                     math::vector<3, double>& change);

    // --- Measurement tools (the measurement pass of the editor) ----------------------------------------------
    // Only for a measurement: the point right after a press becomes its start point, every later one its
    // final point; then the start and the given point are drawn, dashed between them.
    void place_measurement_point(const measurement_point& point, primitive* object);
    // After a press, the first measurement of the list the ray hits becomes the edited one (the previous one
    // stays when none is hit, with the hit point at the origin): a hit within 0.4 of the start point swaps
    // the start for the final point, which then follows; within 0.4 of the final point that one follows;
    // elsewhere the line breaks there and its break point follows. Every call writes the point into the
    // following one.
    void edit_measurement_point(const math::vector<3, double>& ray_origin, const math::vector<3, double>& ray_direction,
                                const measurement_point& point, const std::vector<primitive*>& objects);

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
    // The measurement being edited, and whether its break point (not its end point) follows the mouse.
    primitive* measurement_object = nullptr;
    bool break_point_follows = false;

private:
    scene_graph* scene_ = nullptr;
    static std::atomic<uint64_t> blink_counter_;
    static std::atomic<int64_t> last_report_ms_;
};

// The closest points of the line O + tD and the line through P and Q: true when they are less than 1 apart and
// the one on the segment's line lies strictly inside the segment, which goes to `point`. False for a
// degenerate ray or segment, a segment starting at O, or parallel lines.
bool ray_segment_closest_point(const math::vector<3, double>& origin, const math::vector<3, double>& direction,
                               const math::vector<3, double>& start, const math::vector<3, double>& end,
                               math::vector<3, double>& point);
// A ray against a measurement's points in the scene: a straight one along its start-final segment; a broken
// one on start-break only near (0.4) either end of it, else on break-final only near the final point.
bool measurement_hit_test(const measurement_primitive& measurement, const math::vector<3, double>& origin,
                          const math::vector<3, double>& direction, math::vector<3, double>& point);

// The axis-angle rotation, rows of four.
math::matrix<4, 4, double> rotation_matrix(double angle, const math::vector<3, double>& axis);

} // namespace vesk::sg
