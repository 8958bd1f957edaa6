#pragma once

// Small spline functions shared by the mask shapes and the curve editor: 2D vector geometry, the next
// free point id of a curve and the search for the Bezier parameter at which a segment reaches an abscissa.
//
// Threads: pure functions.

#include "vesk/gl/splines/control_point.h"

#include <cstdint>
#include <vector>

namespace vesk::gl::splines {

using vector2d = math::vector<2, double>;

// Lengths at or below this count as zero.
inline constexpr double geometry_epsilon = 2.220446049250313e-16;

// Counter-clockwise rotation by angle (radians); a vector no longer than the epsilon is returned unchanged.
vector2d rotate_vector(const vector2d& v, double angle);
// The angle from a to b in [-pi, pi] (negative when b lies clockwise of a); 0 when either is (nearly) zero.
double signed_angle(const vector2d& a, const vector2d& b);
// v / |v| in place; a zero vector becomes (0, 0).
void normalize_vector(vector2d& v);
vector2d normalized(vector2d v);

// The smallest non-negative id that no point carries (ids 0, 1, 3 give 2; no points give 0).
template <int dimension_t>
int32_t next_free_point_id(const std::vector<control_point<dimension_t>>& points);
extern template int32_t next_free_point_id(const std::vector<control_point<2>>&);
extern template int32_t next_free_point_id(const std::vector<control_point<3>>&);

// The parameter t at which the cubic segment from first to second (control points first.position,
// first.ease_out, second.ease_in, second.position, handles absolute) reaches abscissa x within the
// tolerance, found by halving steps from t (the first step is |t - previous_t| / 2). -1 when x lies outside
// [first.x, second.x] or, since a segment whose x does not grow along t may never meet the tolerance (and
// a non-finite input never does), when max_bezier_search_depth steps did not get there.
inline constexpr int max_bezier_search_depth = 64;
double solve_bezier_parameter(const control_point<2>& first, const control_point<2>& second, double t,
                              double previous_t, double x, double tolerance, int depth = 0);

// x of the cubic Bezier with these four abscissae at t.
double bezier_component(double p0, double p1, double p2, double p3, double t);

} // namespace vesk::gl::splines
