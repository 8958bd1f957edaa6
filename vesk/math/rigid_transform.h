#pragma once

#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

#include <vector>

namespace vesk::math {

// The rotation nearest to m (U * V^T of its decomposition); when that has determinant -1, the
// direction of the smallest singular value is reversed, so the result is always a rotation.
matrix<3, 3, double> orthonormalize_rotation(const matrix<3, 3, double>& m);

// The rigid transform with b[i] ~ rotation * a[i] + translation in the least-squares sense.
// Returns false, leaving both outputs untouched, when a is empty or the lists differ in length.
// One pair gives the identity and the shift between the points; two pairs the turn about the axis
// perpendicular to both segments; flat and mirrored sets still give a proper rotation.
bool compute_rigid_transform(const std::vector<vector<3, double>>& a, const std::vector<vector<3, double>>& b,
                             matrix<3, 3, double>& rotation, vector<3, double>& translation);

} // namespace vesk::math
