#include "vesk/calibration/projection_model.h"

#include "vesk/calibration/line_geometry.h"
#include "vesk/math/matrix_functions.h"

#include <algorithm>
#include <cmath>

namespace vesk::calibration {

namespace projection_model_detail {

// theta (1 + k1 theta^2 + k2 theta^4) = rd solved for theta in [0, pi/2) by Newton's method from
// theta = rd. The fisheye mapping has no closed-form inverse; it is monotonic for the coefficients
// lenses have, and Newton converges in a few steps from the undistorted angle.
double fisheye_angle(double rd, double k1, double k2)
{
    constexpr double max_angle = 1.5707963267948966 - 1e-9;
    double theta = std::min(rd, max_angle);
    for (int iteration = 0; iteration < 30; ++iteration) {
        const double theta2 = theta * theta;
        const double value = theta * (1.0 + k1 * theta2 + k2 * theta2 * theta2) - rd;
        const double slope = 1.0 + 3.0 * k1 * theta2 + 5.0 * k2 * theta2 * theta2;
        if (!(std::fabs(slope) > 1e-8))
            break;
        const double step = value / slope;
        double next = theta - step;
        next = std::clamp(next, 0.0, max_angle);
        const bool done = std::fabs(next - theta) <= 1e-15 * std::max(1.0, theta);
        theta = next;
        if (done)
            break;
    }
    return theta;
}

} // namespace projection_model_detail

double guard_depth(double z)
{
    if (z < -1e-8 || z > 1e-8)
        return z;
    return z < 0.0 ? -1e-8 : 1e-8;
}

vector2 distort(const vector2& point, int distortion_model, const vector2& coefficients)
{
    const double k1 = coefficients[0];
    const double k2 = coefficients[1];
    const double r2 = point[0] * point[0] + point[1] * point[1];
    double s = 1.0;
    if (distortion_model == distortion_polynomial) {
        s = 1.0 + k1 * r2 + k2 * r2 * r2;
    } else if (distortion_model == distortion_fisheye) {
        const double r = std::sqrt(r2);
        const double theta = std::atan(r);
        const double theta2 = theta * theta;
        s = theta * (1.0 + k1 * theta2 + k2 * theta2 * theta2) / std::max(r, 1e-8);
    }
    return point * s;
}

projection_model::projection_model(double aspect, double focal, double skew, const vector2& principal_point,
                                   const vector2& distortion, const matrix3& rotation, const vector3& translation)
    : aspect_(aspect), focal_(focal), skew_(skew), principal_point_(principal_point), distortion_(distortion),
      distortion_model_(distortion_polynomial), rotation_(rotation), translation_(translation)
{
}

matrix3 projection_model::get_intrinsic_matrix() const
{
    matrix3 k;
    k(0, 0) = focal_;
    k(0, 1) = skew_;
    k(0, 2) = principal_point_[0] + 0.5;
    k(1, 1) = focal_ * aspect_;
    k(1, 2) = principal_point_[1] + 0.5;
    k(2, 2) = 1.0;
    return k;
}

matrix34 projection_model::get_projection_matrix() const
{
    matrix34 pose;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            pose(r, c) = rotation_(r, c);
        pose(r, 3) = translation_[r];
    }
    return get_intrinsic_matrix() * pose;
}

void projection_model::set_projection_matrix(const matrix34& p)
{
    matrix34 q = p;
    vector3 row[3];
    for (int r = 0; r < 3; ++r)
        row[r] = vector3{{q(r, 0), q(r, 1), q(r, 2)}};
    const double n = row[2].length();
    if (n > 0.0) {
        q *= 1.0 / n;
        for (int r = 0; r < 3; ++r)
            row[r] *= 1.0 / n;
    }
    const double cy = row[1].dot(row[2]);
    const double fy = row[2].cross(row[1]).length();
    if (!(fy > 0.0))
        return;
    const vector3 r2 = (row[1] - cy * row[2]) * (1.0 / fy);
    const vector3 r3 = row[2];
    const double fx = std::fabs(row[0].dot(r2.cross(r3)));
    if (!(fx > 0.0))
        return;
    const double cx = row[2].dot(row[0]);
    const double skew = row[0].dot(r2);
    const vector3 r1 = (row[0] - cx * r3 - skew * r2) * (1.0 / fx);
    const double ty = (q(1, 3) - q(2, 3) * cy) / fy;
    const double tx = (q(0, 3) - q(2, 3) * cx - skew * ty) / fx;
    const double tz = q(2, 3);

    aspect_ = fy / fx;
    focal_ = fx;
    skew_ = skew;
    principal_point_ = vector2{{cx - 0.5, cy - 0.5}};
    const vector3* rows[3] = {&r1, &r2, &r3};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation_(r, c) = (*rows[r])[c];
    translation_ = vector3{{tx, ty, tz}};
}

vector3 projection_model::get_center() const
{
    return -(rotation_.transposed() * translation_);
}

bool projection_model::is_in_front(const vector3& world) const
{
    const vector3 camera = rotation_ * world + translation_;
    return camera[2] > 0.0;
}

vector2 projection_model::project(const vector3& world) const
{
    const vector3 camera = rotation_ * world + translation_;
    const double z = guard_depth(camera[2]);
    const vector2 normalised{{camera[0] / z, camera[1] / z}};
    const vector2 d = distort(normalised, distortion_model_, distortion_);
    return vector2{{focal_ * d[0] + skew_ * d[1] + principal_point_[0] + 0.5,
                    focal_ * aspect_ * d[1] + principal_point_[1] + 0.5}};
}

vector3 projection_model::unproject(const vector2& image, double depth) const
{
    const double f = guard_depth(focal_);
    double y = (image[1] - 0.5 - principal_point_[1]) / (f * aspect_);
    double x = (image[0] - 0.5 - principal_point_[0] - y * skew_) / f;
    const double k1 = distortion_[0];
    const double k2 = distortion_[1];
    const double rd = std::sqrt(x * x + y * y);
    if (distortion_model_ == distortion_polynomial && (k1 != 0.0 || k2 != 0.0) && rd > 1e-8) {
        double r = rd;
        for (int update = 0; update < 5; ++update) {
            const double r2 = r * r;
            const double denominator = 1.0 + 3.0 * k1 * r2 + 5.0 * k2 * r2 * r2;
            if (std::fabs(denominator) <= 1e-8)
                continue;
            r = (2.0 * k1 * r2 * r + 4.0 * k2 * r2 * r2 * r + rd) / denominator;
        }
        x *= r / rd;
        y *= r / rd;
    } else if (distortion_model_ == distortion_fisheye && rd > 1e-8) {
        const double theta = projection_model_detail::fisheye_angle(rd, k1, k2);
        const double r = std::tan(theta);
        x *= r / rd;
        y *= r / rd;
    }
    const vector3 camera{{x * depth, y * depth, depth}};
    return rotation_.transposed() * (camera - translation_);
}

bool projection_model::triangulate(const projection_model& other, const vector2& image_here, const vector2& image_other,
                                   vector3& point) const
{
    const vector3 center_here = get_center();
    const vector3 center_other = other.get_center();
    const vector3 through_here = unproject(image_here, 1.0);
    const vector3 through_other = other.unproject(image_other, 1.0);
    line_closest_points(center_here, through_here - center_here, center_other, through_other - center_other, point);
    return is_in_front(point) && other.is_in_front(point);
}

double projection_model::mean_reprojection_error(const std::vector<std::array<double, 5>>& records) const
{
    if (records.empty())
        return 0.0;
    double sum = 0.0;
    for (const auto& record : records) {
        const vector2 image = project(vector3{{record[0], record[1], record[2]}});
        const double du = image[0] - record[3];
        const double dv = image[1] - record[4];
        sum += std::sqrt(du * du + dv * dv);
    }
    return sum / static_cast<double>(records.size());
}

void projection_model::get_parameters(double* parameters) const
{
    parameters[0] = aspect_;
    parameters[1] = focal_;
    parameters[2] = skew_;
    parameters[3] = principal_point_[0];
    parameters[4] = principal_point_[1];
    parameters[5] = distortion_[0];
    parameters[6] = distortion_[1];
    for (int i = 0; i < 9; ++i)
        parameters[7 + i] = rotation_[i];
    for (int i = 0; i < 3; ++i)
        parameters[16 + i] = translation_[i];
}

void projection_model::set_parameters(const double* parameters)
{
    aspect_ = parameters[0];
    focal_ = parameters[1];
    skew_ = parameters[2];
    principal_point_ = vector2{{parameters[3], parameters[4]}};
    distortion_ = vector2{{parameters[5], parameters[6]}};
    for (int i = 0; i < 9; ++i)
        rotation_[i] = parameters[7 + i];
    for (int i = 0; i < 3; ++i)
        translation_[i] = parameters[16 + i];
}

void projection_model::project_with_jacobian(const vector3& world, vector2& image, math::matrix<2, 3, double>& by_point,
                                             matrixn& by_parameters, bool with_distortion_derivatives) const
{
    if (by_parameters.rows() != 2 || by_parameters.cols() != projection_model_parameter_count)
        by_parameters = matrixn::Zero(2, projection_model_parameter_count);
    else
        by_parameters.setZero();

    const vector3 camera = rotation_ * world + translation_;
    const double z = guard_depth(camera[2]);
    const vector2 n{{camera[0] / z, camera[1] / z}};
    math::matrix<2, 3, double> jp;
    jp(0, 0) = 1.0 / z;
    jp(0, 2) = -camera[0] / (z * z);
    jp(1, 1) = 1.0 / z;
    jp(1, 2) = -camera[1] / (z * z);

    const vector2 d = distort(n, distortion_model_, distortion_);
    image = vector2{{focal_ * d[0] + skew_ * d[1] + principal_point_[0] + 0.5,
                     focal_ * aspect_ * d[1] + principal_point_[1] + 0.5}};

    constexpr double step = 1e-8;
    constexpr double half_inverse_step = 5e7;
    math::matrix<2, 2, double> jd;
    math::matrix<2, 2, double> jk;
    for (int j = 0; j < 2; ++j) {
        vector2 plus = n;
        vector2 minus = n;
        plus[j] += step;
        minus[j] -= step;
        const vector2 column =
            (distort(plus, distortion_model_, distortion_) - distort(minus, distortion_model_, distortion_)) *
            half_inverse_step;
        jd(0, j) = column[0];
        jd(1, j) = column[1];

        vector2 k_plus = distortion_;
        vector2 k_minus = distortion_;
        k_plus[j] += step;
        k_minus[j] -= step;
        const vector2 k_column =
            (distort(n, distortion_model_, k_plus) - distort(n, distortion_model_, k_minus)) * half_inverse_step;
        jk(0, j) = k_column[0];
        jk(1, j) = k_column[1];
    }

    math::matrix<2, 2, double> a;
    a(0, 0) = focal_;
    a(0, 1) = skew_;
    a(1, 1) = focal_ * aspect_;
    const math::matrix<2, 3, double> g = a * jd * jp;
    by_point = g * rotation_;

    by_parameters(1, 0) = focal_ * d[1];
    by_parameters(0, 1) = d[0];
    by_parameters(1, 1) = aspect_ * d[1];
    by_parameters(0, 2) = d[1];
    by_parameters(0, 3) = 1.0;
    by_parameters(1, 4) = 1.0;
    if (with_distortion_derivatives) {
        const math::matrix<2, 2, double> ak = a * jk;
        for (int r = 0; r < 2; ++r) {
            by_parameters(r, 5) = ak(r, 0);
            by_parameters(r, 6) = ak(r, 1);
        }
    }
    for (int r = 0; r < 2; ++r) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                by_parameters(r, 7 + 3 * i + j) = g(r, i) * world[j];
        for (int i = 0; i < 3; ++i)
            by_parameters(r, 16 + i) = g(r, i);
    }
}

double projection_model::rotation_regularizer(vectorn& gradient) const
{
    gradient = vectorn::Zero(projection_model_parameter_count);
    const matrix3& r = rotation_;
    matrix3 e = r.transposed() * r;
    for (int i = 0; i < 3; ++i)
        e(i, i) -= 1.0;
    // Cofactors: C(i, j) = (-1)^(i + j) times the minor of (i, j).
    matrix3 cofactor;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            cofactor(i, j) = r(i1, j1) * r(i2, j2) - r(i1, j2) * r(i2, j1);
        }
    double det = 0.0;
    for (int i = 0; i < 3; ++i)
        det += cofactor(i, 0) * r(i, 0);
    double squared = 0.0;
    for (int i = 0; i < 9; ++i)
        squared += e[i] * e[i];
    const double value = 0.5 * (det - 1.0) * (det - 1.0) + 0.5 * squared;
    const matrix3 re = r * e;
    for (int i = 0; i < 9; ++i)
        gradient[7 + i] = (det - 1.0) * cofactor[i] + 2.0 * re[i];
    return value;
}

} // namespace vesk::calibration
