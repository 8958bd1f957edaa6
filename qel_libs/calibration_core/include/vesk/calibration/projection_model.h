#pragma once

#include "vesk/calibration/matrixn_svd.h"
#include "vesk/math/matrix.h"
#include "vesk/math/vector/vector.h"

#include <array>
#include <vector>

namespace vesk::calibration {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;
using matrix34 = math::matrix<3, 4, double>;

// Distortion models of `projection_model`; any other number applies no distortion.
enum distortion_models : int { distortion_polynomial = 0, distortion_fisheye = 1 };

// Number of entries of a model's parameter vector.
inline constexpr int projection_model_parameter_count = 19;

// A value within +-1e-8 (zero and NaN included) replaced by -1e-8 when negative, +1e-8 otherwise:
// how every depth and focal length is guarded before it divides.
double guard_depth(double z);

// The distorted normalised point: polynomial s = 1 + k1 r^2 + k2 r^4, fisheye
// s = theta (1 + k1 theta^2 + k2 theta^4) / max(r, 1e-8) with theta = atan(r); other models s = 1.
vector2 distort(const vector2& point, int distortion_model, const vector2& coefficients);

// The model of a projector or camera: pinhole with focal length (in image widths), aspect, skew and
// principal point (stored as its offset from the image centre), a two-coefficient lens distortion
// and a world-to-camera pose (Xc = R X + t; x right, y down, z forward). Image positions are
// normalised: 0 to 1 across the width and down the height.
// Threads: a plain value; concurrent reads are safe.
class projection_model {
public:
    // Aspect 1, focal 1, no skew, centred principal point, no distortion (model 0), identity pose.
    projection_model() = default;
    // The distortion model is always 0 (polynomial).
    projection_model(double aspect, double focal, double skew, const vector2& principal_point,
                     const vector2& distortion, const matrix3& rotation, const vector3& translation);

    double get_aspect() const { return aspect_; }
    double get_focal() const { return focal_; }
    void set_focal(double focal) { focal_ = focal; }
    double get_skew() const { return skew_; }
    void set_skew(double skew) { skew_ = skew; }
    const vector2& get_principal_point() const { return principal_point_; }
    void set_principal_point(const vector2& offset) { principal_point_ = offset; }
    const vector2& get_distortion() const { return distortion_; }
    void set_distortion(const vector2& coefficients) { distortion_ = coefficients; }
    int get_distortion_model() const { return distortion_model_; }
    void set_distortion_model(int model) { distortion_model_ = model; }
    const matrix3& get_rotation() const { return rotation_; }
    void set_rotation(const matrix3& rotation) { rotation_ = rotation; }
    const vector3& get_translation() const { return translation_; }
    void set_translation(const vector3& translation) { translation_ = translation; }

    // K = [[f, skew, px + 0.5], [0, f * aspect, py + 0.5], [0, 0, 1]].
    matrix3 get_intrinsic_matrix() const;
    // K * [R | t].
    matrix34 get_projection_matrix() const;
    // Replaces aspect, focal, skew, principal point and pose by the decomposition of p; keeps the
    // model unchanged when p yields no positive focal lengths. Distortion is not touched.
    void set_projection_matrix(const matrix34& p);

    // Centre of projection in the world: -R^T t.
    vector3 get_center() const;
    // Camera z of the point strictly positive.
    bool is_in_front(const vector3& world) const;
    vector2 project(const vector3& world) const;
    // The world point at camera depth `depth` that projects to `image` (both distortion models are
    // inverted).
    vector3 unproject(const vector2& image, double depth) const;
    // Midpoint of the closest approach of the two viewing rays; true when it lies in front of both.
    bool triangulate(const projection_model& other, const vector2& image_here, const vector2& image_other,
                     vector3& point) const;
    // Mean image distance between project(X, Y, Z) and (u, v) over records {X, Y, Z, u, v}; 0 for none.
    double mean_reprojection_error(const std::vector<std::array<double, 5>>& records) const;

    // --- the 19-number parameter vector of the gradient solvers:
    // aspect, focal, skew, principal point x y, k1 k2, R row-major (9), t (3).
    void get_parameters(double* parameters) const;
    // Overwrites the 19 quantities; the distortion model stays.
    void set_parameters(const double* parameters);
    // Image position of X with its derivative by X (2x3) and by the 19 parameters (2x19; reshaped and
    // zeroed when it has another shape). Without distortion derivatives, columns 5 and 6 stay 0.
    void project_with_jacobian(const vector3& world, vector2& image, math::matrix<2, 3, double>& by_point,
                               matrixn& by_parameters, bool with_distortion_derivatives) const;
    // 0.5 (det R - 1)^2 + 0.5 |R^T R - I|^2; gradient resized to 19, zeroed, filled in entries 7 to 15.
    double rotation_regularizer(vectorn& gradient) const;

private:
    double aspect_ = 1.0;
    double focal_ = 1.0;
    double skew_ = 0.0;
    vector2 principal_point_{};
    vector2 distortion_{};
    int distortion_model_ = distortion_polynomial;
    matrix3 rotation_ = matrix3::identity();
    vector3 translation_{};
};

} // namespace vesk::calibration
