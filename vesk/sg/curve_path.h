#pragma once

// Evaluation of a curve primitive's path (curve_primitive.h) at a fraction of its arc length, and the data its
// drawing needs.
//
// Control point i: P(i) the world position of child i's origin; its "ease in" N(i) and "ease out" O(i) the
// world positions of its first and second child, or P(i) when it has fewer than two. Segment i is the cubic
// Bezier B_i(u) = (1-u)^3 P(i) + 3(1-u)^2 u O(i) + 3(1-u) u^2 N(i+1) + u^3 P(i+1).
//
// Arc length: each segment is sampled at u = 0, 0.05, ..., 0.95 and the chords between the samples (and the
// next segment's start) are summed; the table is rebuilt on every call. The fraction x is located in that
// table and turned back into u linearly within its chord, so equal steps of x move at nearly constant speed.
// On the boundary between two segments the later one answers (its u is 0; the point is the same).
//
// Frame: f = the direction to the look-ahead point B_i(u + 0.01); side s = f x (0, 1, 0) (or (0, 0, 1) for a
// vertical f); up v = s x f; columns (f, v, s): X along the path, Y up, Z to the side. The curve's
// direction_axis then turns it so that another axis follows the path (frame * R: 1 Rz(-pi/2), 2 Ry(pi/2),
// 3 Rz(pi), 4 Rz(pi/2), 5 Ry(-pi/2)).
//
// Failure: x outside 0 .. 1, or a path of length 0, leaves `point` and `segment` as passed, and the frame is
// built from the look-ahead point (0, 0, 0) (all zeros when that is the point). One control point gives
// that point; none leaves `point` as passed.
//
// Threads: reads the scene tree; the scene thread.

#include "vesk/sg/curve_primitive.h"
#include "vesk/sg/view_control.h"

#include <vector>

namespace vesk::sg {

// One control point as the drawing takes it (positions in world coordinates).
struct curve_control_point {
    vector3 position{};
    vector3 ease_in{};
    vector3 ease_out{};
    bool selected = false;     // the point or one of its handles is selected
    int32_t interpolation = 0; // 2 holds the y of the point over its segment
    bool show_ease_in = true;
    bool show_ease_out = true;
    bool active = true;
};

// The control points of the curve in child order (every point active, both handles shown).
std::vector<curve_control_point> get_curve_control_points(const curve_primitive& curve);

// The curve's evaluation (see the top of this file).
void evaluate_curve(const curve_primitive& curve, double x, vector3& point, matrix3x3& frame, int32_t& segment);
// The same over a list of control points and an axis code.
void evaluate_curve(const std::vector<curve_control_point>& points, int32_t direction_axis, double x, vector3& point,
                    matrix3x3& frame, int32_t& segment);

// The drawn path: one line strip per segment, each starting at the last vertex of the one before, with
// max(4, floor(|P(i+1) - P(i)| * density)) sub-steps per segment and P(n-1) closing the last; none for fewer
// than two points. The curve primitive draws with density 20.
std::vector<std::vector<vector3>> get_curve_strips(const std::vector<curve_control_point>& points, double density);

} // namespace vesk::sg
