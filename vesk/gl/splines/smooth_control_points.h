#pragma once

// make_smooth_control_points: a smooth Bezier curve through sampled points (x strictly increasing), as the
// colour-curve editor draws its curves. Each output point has the sample as position and absolute handles
// whose slope is the interval-weighted mean of the neighbouring slopes; the end points aim at their
// neighbour's handle. interpolation_type 0, so the curve editor leaves the handles where they are.
//
// Threads: a pure function.

#include "vesk/gl/splines/control_point.h"

#include <vector>

namespace vesk::gl::splines {

std::vector<control_point<2>> make_smooth_control_points(const std::vector<math::vector<2, double>>& points);

} // namespace vesk::gl::splines
