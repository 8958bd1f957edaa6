#pragma once

// The homography estimation the warp grid needs for its 2 x 2 keystone form. The calibration solvers'
// estimator is not part of the tree yet; this is the same direct linear transform, kept private to the
// splines: two rows per point pair, the unit singular vector of the smallest singular value (the
// eigenvector of A^T A, by Jacobi rotations) as h0 .. h8 row by row, negated when at least half of the
// source points map to a negative third coordinate.
//
// Threads: a pure function.

#include "vesk/math/vector.h"

#include <array>
#include <cstdint>
#include <map>

namespace vesk::gl::splines {

// Maps the source points onto the destination points of the same key; false (h untouched) with fewer
// than four shared keys or non-finite input.
bool estimate_homography(const std::map<int64_t, math::vector<2, double>>& source,
                         const std::map<int64_t, math::vector<2, double>>& destination, std::array<double, 9>& h);

} // namespace vesk::gl::splines
