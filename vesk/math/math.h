#pragma once

// The engine's small fixed-size linear algebra. Values only: nothing here owns anything else.
//
//   vector/vector.h      math::vector<N,T>: N components (x, y, z, w), dot, cross, normalisation
//   matrix.h             math::matrix<R,C,T>: row-major, acts on column vectors; products, transpose
//   matrix_functions.h   affine products, point transform, 3x3 / affine / 4x4 inverses (zero when singular)
//   quaternion.h         math::quaternion (x, y, z, w; w scalar)
//   rotations.h          quaternion from a rotation, Euler angles in the 24 axis orders
//   projection.h         focal length of a field of view
//   quad.h               math::quad, the four-cornered 2D shape, and its text form
//   svd.h                3x3 singular value decomposition
//   golub_reinsch.h      the one SVD algorithm (any size), shared with the calibration solvers
//   cascade_sum.h        accurate long sums of vectors and matrices
//   rigid_transform.h    nearest rotation, rigid transform fitted to point pairs
//   kalman_filter_3dof.h the two steps of the 9-state position Kalman filter
//   position_filter.h    timed positions of a tracked object, filtered; their velocity

#include "vesk/math/cascade_sum.h"
#include "vesk/math/kalman_filter_3dof.h"
#include "vesk/math/matrix.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/math/position_filter.h"
#include "vesk/math/projection.h"
#include "vesk/math/quad.h"
#include "vesk/math/quaternion.h"
#include "vesk/math/rigid_transform.h"
#include "vesk/math/rotations.h"
#include "vesk/math/svd.h"
#include "vesk/math/vector/vector.h"
