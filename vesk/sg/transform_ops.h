#pragma once

// Transformation operations on a primitive's components as a whole, beside freeze_transformation,
// move_tco (the pivot), set_world_matrix and set_local_matrix of primitive.h:
//
//   set_pivot ....... the pivot moves to p without moving the primitive: the rotations bake into the freeze
//                     matrix (rotation and axis angle become 0) and the translation takes (p - tco)(s - 1)
//   set_scale_axis .. one scale component; with uniform the same difference goes to the two others
//   to_matrix4 ...... view_control.h: a 3x4 affine as 4x4 with the last row 0 0 0 1
//   project_point ... (m (p, 1)) divided by its fourth component
//   squared_length .. x^2 + y^2 + z^2
//
// Threads: the main thread.

#include "vesk/sg/primitive_data.h"

namespace vesk::sg {

class primitive;
using matrix4 = math::matrix<4, 4, double>;

void set_pivot(primitive& p, const vector3& pivot);

// axis 0 x, 1 y, 2 z.
void set_scale_axis(primitive& p, int axis, double value, bool to_key, bool uniform);
inline void set_scale_x(primitive& p, double x, bool to_key, bool uniform)
{
    set_scale_axis(p, 0, x, to_key, uniform);
}
inline void set_scale_y(primitive& p, double y, bool to_key, bool uniform)
{
    set_scale_axis(p, 1, y, to_key, uniform);
}
inline void set_scale_z(primitive& p, double z, bool to_key, bool uniform)
{
    set_scale_axis(p, 2, z, to_key, uniform);
}

vector3 project_point(const matrix4& m, const vector3& p);
double squared_length(const vector3& v);

} // namespace vesk::sg
