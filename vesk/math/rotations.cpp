#include "vesk/math/rotations.h"

#include <cmath>

namespace vesk::math {

quaternion quaternion_from_matrix(const matrix<3, 3, double>& m)
{
    const double m00 = m(0, 0), m01 = m(0, 1), m02 = m(0, 2);
    const double m10 = m(1, 0), m11 = m(1, 1), m12 = m(1, 2);
    const double m20 = m(2, 0), m21 = m(2, 1), m22 = m(2, 2);

    const double trace = m00 + m11 + m22;
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, s / 4.0};
    }
    // Each branch below falls through to the next when its d is not positive.
    if (m00 > m11 && m00 > m22) {
        const double d = 1.0 + m00 - m11 - m22;
        if (d > 0.0) {
            const double s = 2.0 * std::sqrt(d);
            return {s / 4.0, (m10 + m01) / s, (m20 + m02) / s, (m21 - m12) / s};
        }
    }
    if (m11 > m22) {
        const double d = 1.0 + m11 - m00 - m22;
        if (d > 0.0) {
            const double s = 2.0 * std::sqrt(d);
            return {(m10 + m01) / s, s / 4.0, (m21 + m12) / s, (m02 - m20) / s};
        }
    }
    const double d = 1.0 + m22 - m00 - m11;
    if (d > 0.0) {
        const double s = 2.0 * std::sqrt(d);
        return {(m20 + m02) / s, (m21 + m12) / s, s / 4.0, (m10 - m01) / s};
    }
    return {0.0, 0.0, 0.0, 1.0};
}

void matrix_to_euler(const matrix<4, 4, double>& m, int order, double& a, double& b, double& c)
{
    static constexpr int next_axis[4] = {1, 2, 0, 1};
    static constexpr int inner_axes[4] = {0, 1, 2, 0};
    // 16 times the double-precision machine epsilon.
    const double epsilon = std::ldexp(1.0, -48);

    const bool rotating_frame = (order & 1) != 0;
    const bool repetition = ((order >> 1) & 1) != 0;
    const int parity = (order >> 2) & 1;
    const int i = inner_axes[(order >> 3) & 3];
    const int j = next_axis[i + parity];
    const int k = next_axis[i + 1 - parity];

    if (repetition) {
        const double s = std::sqrt(m(i, j) * m(i, j) + m(i, k) * m(i, k));
        if (s > epsilon) {
            a = std::atan2(m(i, j), m(i, k));
            b = std::atan2(s, m(i, i));
            c = std::atan2(m(j, i), -m(k, i));
        } else {
            a = std::atan2(-m(j, k), m(j, j));
            b = std::atan2(s, m(i, i));
            c = 0.0;
        }
    } else {
        const double s = std::sqrt(m(i, i) * m(i, i) + m(j, i) * m(j, i));
        if (s > epsilon) {
            a = std::atan2(m(k, j), m(k, k));
            b = std::atan2(-m(k, i), s);
            c = std::atan2(m(j, i), m(i, i));
        } else {
            a = std::atan2(-m(j, k), m(j, j));
            b = std::atan2(-m(k, i), s);
            c = 0.0;
        }
    }
    if (parity == 1) {
        a = -a;
        b = -b;
        c = -c;
    }
    if (rotating_frame) {
        const double t = a;
        a = c;
        c = t;
    }
}

vector<3, double> quaternion_to_euler(const quaternion& q, int order)
{
    const double norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const double s = norm > 0.0 ? 2.0 / norm : 0.0;
    const double xs = q.x * s, ys = q.y * s, zs = q.z * s;

    matrix<4, 4, double> m = matrix<4, 4, double>::identity();
    m(0, 0) = 1.0 - (q.y * ys + q.z * zs);
    m(0, 1) = q.x * ys - q.w * zs;
    m(0, 2) = q.x * zs + q.w * ys;
    m(1, 0) = q.x * ys + q.w * zs;
    m(1, 1) = 1.0 - (q.x * xs + q.z * zs);
    m(1, 2) = q.y * zs - q.w * xs;
    m(2, 0) = q.x * zs - q.w * ys;
    m(2, 1) = q.y * zs + q.w * xs;
    m(2, 2) = 1.0 - (q.x * xs + q.y * ys);

    vector<3, double> angles;
    matrix_to_euler(m, order, angles[0], angles[1], angles[2]);
    return angles;
}

} // namespace vesk::math
