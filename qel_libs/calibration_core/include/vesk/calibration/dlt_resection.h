#pragma once

#include "vesk/calibration/projection_model.h"

#include <vector>

namespace vesk::calibration {

// Projection matrices from 3D-image correspondences by the direct linear transformation, for the
// clicked correspondences of the 3D calibration interface. A matrix P maps (X, Y, Z, 1) to (x, y, w)
// with the normalised image position (x / w, y / w); `dlt_resection` orients P so that points in
// front of the device get w < 0, and `projection_matrix_to_gl` works on -P.
// Image positions are held as three doubles of which the first two (u, v) are used.
// Threads: free functions without shared state.

// Writes the projection matrix of six or more correspondences (entry i of `points` matching entry i
// of `images`): among all right singular vectors of the DLT system, the one with the smallest
// reprojection error, scaled so that its third row starts with a unit vector. Lists of different
// lengths are refused through the assertion report, leaving `projection` untouched.
void dlt_resection(const std::vector<vector3>& points, const std::vector<vector3>& images, matrix34& projection);

// Mean image distance of the points that project into the unit square: matched by index when the
// lists have the same length and `nearest` is false, otherwise each point in front (w < 0) against
// its nearest image position. 1000 when fewer than six points (and fewer than the image positions)
// are used.
double dlt_reprojection_error(const std::vector<vector3>& points, const std::vector<vector3>& images,
                              const matrix34& projection, bool nearest);

// Principal point (absolute normalised coordinates) and focal lengths of a projection matrix; no
// skew is taken out. False, with all four outputs 0, when the third row starts with a zero (or not
// finite) vector, which carries no camera.
bool intrinsics_from_projection_matrix(const matrix34& projection, double& cx, double& cy, double& fx, double& fy);

// The renderer's 4x4 projection matrix (row-major; near plane 0.1, far plane 100) and 3x4 view
// matrix (y up, z backward) of a matrix from `dlt_resection`. A matrix that does not decompose gives
// those of the default model.
void projection_matrix_to_gl(const matrix34& projection, math::matrix<4, 4, double>& gl_projection, matrix34& view);

} // namespace vesk::calibration
