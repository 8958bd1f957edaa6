#include "vesk/calibration/dlt_resection.h"

#include "vesk/calibration/matrixn_svd.h"
#include "vesk/core/assert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::calibration {

void dlt_resection(const std::vector<vector3>& points, const std::vector<vector3>& images, matrix34& projection)
{
    if (!VESK_ASSERT(points.size() == images.size(), "dlt_resection : the point and image lists differ in length"))
        return;
    const size_t n = points.size();
    // Fewer than six correspondences (a caller's error) still give a square system.
    matrixn a = matrixn::Zero(static_cast<Eigen::Index>(std::max<size_t>(12, 2 * n)), 12);
    for (size_t i = 0; i < n; ++i) {
        const double x = points[i][0], y = points[i][1], z = points[i][2];
        const double u = images[i][0], v = images[i][1];
        const auto r = static_cast<Eigen::Index>(2 * i);
        const double row_u[12] = {x, y, z, 1.0, 0.0, 0.0, 0.0, 0.0, -u * x, -u * y, -u * z, -u};
        const double row_v[12] = {0.0, 0.0, 0.0, 0.0, x, y, z, 1.0, -v * x, -v * y, -v * z, -v};
        for (int c = 0; c < 12; ++c) {
            a(r, c) = row_u[c];
            a(r + 1, c) = row_v[c];
        }
    }
    matrixn_svd decomposition(a);
    decomposition.decompose();
    decomposition.sort_descending();

    auto candidate = [&](int column) {
        matrix34 p;
        for (int i = 0; i < 12; ++i)
            p[i] = decomposition.v(i, column);
        return p;
    };
    // Every right singular vector is a candidate; on equal errors the one of the smaller singular
    // value wins, and when none scores below 1e6 the classical solution (column 11) is kept.
    double best_error = 1e6;
    int best_column = 11;
    for (int column = 11; column >= 0; --column) {
        const double error = dlt_reprojection_error(points, images, candidate(column), false);
        if (error < best_error) {
            best_error = error;
            best_column = column;
        }
    }
    matrix34 p = candidate(best_column);
    const double s = std::sqrt(p(2, 0) * p(2, 0) + p(2, 1) * p(2, 1) + p(2, 2) * p(2, 2));
    if (s > 0.0)
        p *= 1.0 / s;
    size_t positive = 0;
    for (const vector3& point : points)
        if (p(2, 0) * point[0] + p(2, 1) * point[1] + p(2, 2) * point[2] + p(2, 3) > 0.0)
            ++positive;
    if (positive > n / 2)
        p *= -1.0;
    projection = p;
}

double dlt_reprojection_error(const std::vector<vector3>& points, const std::vector<vector3>& images,
                              const matrix34& projection, bool nearest)
{
    const bool matched = points.size() == images.size() && !nearest;
    double sum = 0.0;
    size_t used = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const vector3& point = points[i];
        double h[3];
        for (int r = 0; r < 3; ++r)
            h[r] = projection(r, 0) * point[0] + projection(r, 1) * point[1] + projection(r, 2) * point[2] +
                   projection(r, 3);
        if (!matched && !(h[2] < 0.0))
            continue;
        const double u = h[0] / h[2];
        const double v = h[1] / h[2];
        if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0))
            continue;
        double error = std::numeric_limits<double>::infinity();
        if (matched) {
            error = std::hypot(u - images[i][0], v - images[i][1]);
        } else {
            for (const vector3& image : images)
                error = std::min(error, std::hypot(u - image[0], v - image[1]));
        }
        if (images.empty())
            continue;
        sum += error;
        ++used;
    }
    if (used < 6 && used < images.size())
        return 1000.0;
    return used == 0 ? 0.0 : sum / static_cast<double>(used);
}

bool intrinsics_from_projection_matrix(const matrix34& projection, double& cx, double& cy, double& fx, double& fy)
{
    cx = cy = fx = fy = 0.0;
    const double d = std::sqrt(projection(2, 0) * projection(2, 0) + projection(2, 1) * projection(2, 1) +
                               projection(2, 2) * projection(2, 2));
    if (!(d > 0.0) || !std::isfinite(d))
        return false;
    vector3 q[3];
    for (int r = 0; r < 3; ++r)
        q[r] = vector3{{projection(r, 0) / d, projection(r, 1) / d, projection(r, 2) / d}};
    cx = q[0].dot(q[2]);
    cy = q[1].dot(q[2]);
    fx = q[0].cross(q[2]).length();
    fy = q[1].cross(q[2]).length();
    return true;
}

void projection_matrix_to_gl(const matrix34& projection, math::matrix<4, 4, double>& gl_projection, matrix34& view)
{
    projection_model model;
    model.set_projection_matrix(projection * -1.0);
    const matrix3& r = model.get_rotation();
    const vector3& t = model.get_translation();
    for (int row = 0; row < 3; ++row) {
        const double sign = row == 0 ? 1.0 : -1.0;
        for (int c = 0; c < 3; ++c)
            view(row, c) = sign * r(row, c);
        view(row, 3) = sign * t[row];
    }
    const double f = model.get_focal();
    const double s = model.get_skew();
    const double a = model.get_aspect();
    const vector2& pp = model.get_principal_point();
    gl_projection = {};
    gl_projection(0, 0) = 2.0 * f;
    gl_projection(0, 1) = -2.0 * s;
    gl_projection(0, 2) = -2.0 * pp[0];
    gl_projection(1, 1) = 2.0 * f * a;
    gl_projection(1, 2) = 2.0 * pp[1];
    gl_projection(2, 2) = -1.002002002002002;
    gl_projection(2, 3) = -0.20020020020020018;
    gl_projection(3, 2) = -1.0;
}

} // namespace vesk::calibration
