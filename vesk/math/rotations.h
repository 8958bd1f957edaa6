#pragma once

#include "vesk/math/matrix.h"
#include "vesk/math/quaternion.h"
#include "vesk/math/vector/vector.h"

// Conversions between rotation matrices, quaternions and Euler angles.
namespace vesk::math {

// Euler order codes (Shoemake, Graphics Gems IV): bit 0 frame (1 rotating axes), bit 1 repetition
// (first axis = last axis), bit 2 odd parity, bits 3-4 the inner axis (index into {X, Y, Z, X}).
// The 24 codes 0..23 are the 24 orders.
inline constexpr int euler_order_xyz_rotating = 21; // about X, then Y, then Z of the rotating frame

// The quaternion of a 3x3 rotation; (0, 0, 0, 1) when no branch applies.
quaternion quaternion_from_matrix(const matrix<3, 3, double>& m);

// The three angles (radians) of the 3x3 part of m in the given order code, written to a, b, c.
// With code 21 they are the angles about X, Y and Z.
void matrix_to_euler(const matrix<4, 4, double>& m, int order, double& a, double& b, double& c);

// The three angles (radians) of a quaternion in the given order code (the quaternion need not be unit).
vector<3, double> quaternion_to_euler(const quaternion& q, int order);

} // namespace vesk::math
