#pragma once

// Display frustum geometry: from a display's view control (virtual cameras, projectors, cameras, moving
// lights), the matrix that places the display's own model, the corner points of its viewing volume and a mesh
// of that volume; with three small matrix and curve helpers the scene code shares.
//
// The frustum points come from the view's captured inverse view-projection, refreshed here from the same
// double-precision matrices that apply_gl_view loads (view_control::capture_view), so no GL context is needed
// and the view's captured viewport is left as it was.
//
// Threads: the thread that owns the scene (main or drawing thread); nothing locks.

#include "vesk/math/vector/vector.h"
#include "vesk/sg/view_control.h"

namespace vesk::sg {

class model_3d;
class virtual_camera;

// The frame of the display's view with pan and tilt applied, turned by pi/2 about z in portrait mode and by
// pi about y while the calibration has fewer than four active points.
matrix3x4 display_frame_matrix(const virtual_camera& display);

// The points of the display's viewing volume in world space (the view placed by its parent's transform).
// Perspective: the far corners at `pyramid_length` (at most `max_plength` when above 0) along the axis in
// c1..c4, n1..n4 untouched, only when 0 < fovy < 180. Orthographic: the far rectangle in c1..c4 and the near
// one in n1..n4. False (nothing written) when the calibration has four active points but no computed
// calibration.
struct display_frustum {
    vector3 eye{};
    vector3 axis_end{};
    vector3 c[4]{};
    vector3 n[4]{};
};
bool display_frustum_points(virtual_camera& display, display_frustum& out);

// Appends the frustum to a mesh: orthographic, the far and near quads; perspective (0 < fovy < 180), the eye
// and four triangles of an open pyramid; nothing otherwise, nor when display_frustum_points gives false.
void display_frustum_mesh(virtual_camera& display, model_3d& model);

// a <- a * b for 3x4 affine matrices.
void affine_compose(matrix3x4& a, const matrix3x4& b);
// Rows first .. first + 2, four columns from `first_column`, of a row-major 4x4 matrix.
matrix3x4 matrix4_upper_rows(const matrix4x4& m, int first_row, int first_column);
// The cubic Bezier point of P0..P3 at t.
vector3 bezier_point(const vector3& p0, const vector3& p1, const vector3& p2, const vector3& p3, double t);

} // namespace vesk::sg
