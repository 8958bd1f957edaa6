#include "vesk/sg/display_frustum.h"

#include "vesk/math/matrix_functions.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/virtual_camera.h"

#include <algorithm>
#include <cmath>

namespace vesk::sg {

namespace {

vector3 unproject(const matrix4x4& inverse, double x, double y, double z)
{
    double out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = inverse(r, 0) * x + inverse(r, 1) * y + inverse(r, 2) * z + inverse(r, 3);
    return vector3{{out[0] / out[3], out[1] / out[3], out[2] / out[3]}};
}

vector3 minus(const vector3& a, const vector3& b)
{
    return vector3{{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
}

vector3 plus_scaled(const vector3& a, const vector3& d, double k)
{
    return vector3{{a[0] + d[0] * k, a[1] + d[1] * k, a[2] + d[2] * k}};
}

} // namespace

void affine_compose(matrix3x4& a, const matrix3x4& b)
{
    matrix3x4 result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            result(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + (c == 3 ? a(r, 3) : 0.0);
    a = result;
}

matrix3x4 matrix4_upper_rows(const matrix4x4& m, int first_row, int first_column)
{
    matrix3x4 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = m(first_row + r, first_column + c);
    return out;
}

vector3 bezier_point(const vector3& p0, const vector3& p1, const vector3& p2, const vector3& p3, double t)
{
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
    vector3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = a * p0[i] + b * p1[i] + c * p2[i] + d * p3[i];
    return out;
}

matrix3x4 display_frame_matrix(const virtual_camera& display)
{
    const view_control& view = display.get_view_control();
    matrix3x4 m = transform_point_rotation(view.frame, view.get_orientation());
    if (view.portrait_mode) {
        const double a = 1.5707963267948966;
        affine_compose(m, matrix3x4{{std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0}});
    }
    if (!view.calib_interface.has_enough_points()) {
        const double a = 3.141592653589793;
        affine_compose(m, matrix3x4{{std::cos(a), 0, std::sin(a), 0, 0, 1, 0, 0, -std::sin(a), 0, std::cos(a), 0}});
    }
    return m;
}

bool display_frustum_points(virtual_camera& display, display_frustum& out)
{
    view_control& view = display.get_view_control();
    if (view.calib_interface.has_enough_points() && !view.calib_interface.has_projection_calibration())
        return false;
    const matrix3x4 parent = display.get_parent_world_matrix();
    view.capture_view(parent);
    const matrix4x4& inverse = view.inverse_view_projection_matrix;
    out.eye = math::transform_point(parent, view.get_position());
    out.axis_end = math::transform_point(parent, view.get_look_at());
    const double length = static_cast<float>(view.pyramid_length);
    static const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

    if (view.projection_mode == 1) {
        vector3 far_points[4];
        bool all_long = true;
        for (int i = 0; i < 4; ++i) {
            out.n[i] = unproject(inverse, corners[i][0], corners[i][1], -1.0);
            far_points[i] = unproject(inverse, corners[i][0], corners[i][1], 0.0);
            all_long = all_long && minus(far_points[i], out.n[i]).length() > 0.0;
        }
        for (int i = 0; i < 4; ++i) {
            if (all_long) {
                const vector3 d = minus(far_points[i], out.n[i]);
                far_points[i] = plus_scaled(out.n[i], d, length / d.length());
            }
            out.c[i] = far_points[i];
        }
        return true;
    }
    if (!(view.view_fovy > 0.0 && view.view_fovy < 180.0))
        return true;
    for (int i = 0; i < 4; ++i)
        out.c[i] = unproject(inverse, corners[i][0], corners[i][1], -1.0);
    if (view.custom_matrices) {
        const vector3 ahead = unproject(inverse, 0.0, 0.0, 1.0);
        out.eye = unproject(inverse, 0.0, 0.0, 0.0);
        vector3 u = minus(ahead, out.eye);
        const double l = u.length();
        u = l != 0.0 ? vector3{{u[0] / l, u[1] / l, u[2] / l}} : vector3{};
        out.axis_end = plus_scaled(out.eye, u, length);
    }
    vector3 axis = minus(out.axis_end, out.eye);
    vector3 d[4];
    bool all_long = axis.length() > 0.0;
    for (int i = 0; i < 4; ++i) {
        d[i] = minus(out.c[i], out.eye);
        all_long = all_long && d[i].length() > 0.0;
    }
    if (all_long) {
        const double axis_length = axis.length();
        axis = vector3{{axis[0] / axis_length, axis[1] / axis_length, axis[2] / axis_length}};
        double k = view.pyramid_length;
        if (view.max_plength > 0.0)
            k = std::min(view.max_plength, k);
        for (int i = 0; i < 4; ++i) {
            const double l = d[i].length();
            const vector3 unit{{d[i][0] / l, d[i][1] / l, d[i][2] / l}};
            out.c[i] = plus_scaled(out.eye, unit, k / unit.dot(axis));
        }
    }
    return true;
}

void display_frustum_mesh(virtual_camera& display, model_3d& model)
{
    display_frustum f;
    // Without a frustum there is nothing to show: a pyramid collapsed onto the origin would only mislead.
    if (!display_frustum_points(display, f))
        return;
    const view_control& view = display.get_view_control();
    if (view.projection_mode == 1) {
        int32_t v[8];
        for (int i = 0; i < 4; ++i)
            v[i] = model.add_vertex(f.c[i]);
        for (int i = 0; i < 4; ++i)
            v[4 + i] = model.add_vertex(f.n[i]);
        model.add_face(v[0], v[1], v[2], v[3]);
        model.add_face(v[4], v[5], v[6], v[7]);
    } else if (view.view_fovy > 0.0 && view.view_fovy < 180.0) {
        const int32_t eye = model.add_vertex(f.eye);
        int32_t c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = model.add_vertex(f.c[i]);
        for (int i = 0; i < 4; ++i)
            model.add_face(eye, c[i], c[(i + 1) % 4]);
    }
}

} // namespace vesk::sg
