#pragma once

// New texture coordinates for a model, projected from its bounding box (the editor's "UV Map Mesh" with the
// "UV Map Type" list: "Ortho", "Cylindrical", "Spherical").
//
// Every face corner gets its own entry (u, v, 0), appended in face order and corner order; corners never
// share entries. Every halfedge's texture index is cleared first and the list emptied, so any other kind
// leaves the model without texture coordinates. With the box's min, max, centre c and extents ex, ey:
//   planar       u = (x - min.x) / m, v = (y - min.y) / m, m = max(ex, ey) (keeps the aspect ratio);
//   cylindrical  a = atan2(x - c.x, z - c.z); u = a / 2pi + 0.5, v = (y - min.y) / ey;
//   spherical    d = unit(p - c); a = atan2(d.x, d.z), e = asin(d.y); u = a / 2pi + 0.5, v = e / pi + 0.5.
// Seams: a face with a corner at a >= pi/2 lies across the back seam, and its corners with u < 0.25 get
// u + 1, so it does not span the whole texture; for the spherical kind a face touching the pole (e >= pi/2)
// moves its corners with v < 0.25 by 1 the same way. A face whose first halfedge is invalid gets nothing.
// A zero extent (a flat model seen edge-on) gives 0 for the coordinate it would divide, not a NaN.
//
// Threads: the model is edited in place: call before it is shared, or under the model library's lock.

#include "vesk/sg/mesh.h"

namespace vesk::sg {

enum class uv_projection_kind : int32_t { none = 0, planar = 1, cylindrical = 2, spherical = 3 };

void project_texture_coordinates(model_3d& model, uv_projection_kind kind);

} // namespace vesk::sg
