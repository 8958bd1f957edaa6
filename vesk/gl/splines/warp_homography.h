#pragma once

// The homography the warp grid needs for its 2 x 2 keystone form, through the calibration solvers'
// estimator (one direct linear fit on the shared keys, sign chosen so that most source points map to a
// positive third coordinate).
//
// Threads: a pure function.

#include "vesk/math/vector/vector.h"

#include <array>
#include <cstdint>
#include <map>

namespace vesk::gl::splines {

// Maps the source points onto the destination points of the same key; false (h untouched) with fewer
// than four shared keys or non-finite input. h is h0 .. h8 row by row.
bool estimate_homography(const std::map<int64_t, math::vector<2, double>>& source,
                         const std::map<int64_t, math::vector<2, double>>& destination, std::array<double, 9>& h);

} // namespace vesk::gl::splines
