// Transformation operations (transform_ops.h).

#include "vesk/sg/transform_ops.h"

#include "vesk/math/matrix_functions.h"
#include "vesk/sg/primitive.h"

#include <cmath>
#include <numbers>

namespace vesk::sg {

namespace {

matrix3x4 pivot_translation(const vector3& v)
{
    matrix3x4 m = matrix3x4::identity();
    for (int i = 0; i < 3; ++i)
        m(i, 3) = v[i];
    return m;
}

// Rotation by degrees about an axis (Rodrigues; a zero axis gives the identity).
matrix3x4 pivot_rotation(vector3 u, double degrees)
{
    const double n = std::sqrt(u.dot(u));
    matrix3x4 m = matrix3x4::identity();
    if (!(n > 0.0))
        return m;
    u = u * (1.0 / n);
    const double a = degrees / 360.0 * 2.0 * std::numbers::pi;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double t = 1.0 - c;
    m(0, 0) = t * u[0] * u[0] + c;
    m(0, 1) = t * u[0] * u[1] - s * u[2];
    m(0, 2) = t * u[0] * u[2] + s * u[1];
    m(1, 0) = t * u[0] * u[1] + s * u[2];
    m(1, 1) = t * u[1] * u[1] + c;
    m(1, 2) = t * u[1] * u[2] - s * u[0];
    m(2, 0) = t * u[0] * u[2] - s * u[1];
    m(2, 1) = t * u[1] * u[2] + s * u[0];
    m(2, 2) = t * u[2] * u[2] + c;
    return m;
}

} // namespace

void set_pivot(primitive& p, const vector3& pivot)
{
    const vector3 t = p.get_translation_abs();
    const vector3 s = p.get_scale_abs();
    const vector3 r = p.get_rotation_abs();
    const vector3 tco = p.get_tco();
    const matrix3x4 factors[] = {pivot_translation(t),
                                 pivot_translation(tco),
                                 pivot_rotation(p.get_axis_rotation(), p.get_axis_rotation_angle()),
                                 pivot_rotation(vector3{{1, 0, 0}}, r[0]),
                                 pivot_rotation(vector3{{0, 1, 0}}, r[1]),
                                 pivot_rotation(vector3{{0, 0, 1}}, r[2]),
                                 pivot_translation(tco * -1.0)};
    matrix3x4 freeze = p.get_transformation_freeze();
    for (const matrix3x4& factor : factors)
        freeze = math::multiply_3x4(freeze, factor);
    p.set_transformation_freeze(freeze);
    p.set_axis_rotation_angle(0.0, false);
    p.set_rotation_abs(vector3{{0.0, 0.0, 0.0}}, false);
    vector3 moved;
    for (int i = 0; i < 3; ++i)
        moved[i] = (pivot[i] - tco[i]) * (s[i] - 1.0);
    p.set_translation_abs(moved, false);
    p.set_tco(pivot);
}

void set_scale_axis(primitive& p, int axis, double value, bool to_key, bool uniform)
{
    vector3 scale = p.get_scale_abs();
    if (uniform) {
        const double difference = value - scale[axis];
        for (int i = 0; i < 3; ++i)
            if (i != axis)
                scale[i] += difference;
    }
    scale[axis] = value;
    p.set_scale_abs(scale, to_key);
}

vector3 project_point(const matrix4& m, const vector3& p)
{
    double r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m(row, 0) * p[0] + m(row, 1) * p[1] + m(row, 2) * p[2] + m(row, 3);
    return vector3{{r[0] / r[3], r[1] / r[3], r[2] / r[3]}};
}

double squared_length(const vector3& v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

} // namespace vesk::sg
