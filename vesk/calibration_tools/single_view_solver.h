#pragma once

#include "vesk/calibration/projection_model.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>

namespace vesk::calibration_tools {

// A variance that carries no information: the prior's term is negligible.
inline constexpr double unknown_variance = 4.49423283715578976932e+307; // 2^1022

// The problem of one camera or projector calibrated with prior knowledge. Every spread is a variance
// (a deviation squared); a variance of 0 or less holds the quantity fixed at its mean.
struct single_view_problem {
    struct observation {
        double u = 0.0, v = 0.0; // normalised image position
        double variance = 0.0;
    };
    struct point {
        calibration::vector3 position{};
        calibration::vector3 variance{};
    };

    bool has_position_prior = false;
    calibration::vector3 position_mean{};
    double position_variance = unknown_variance;
    bool has_orientation_prior = false;
    calibration::matrix3 orientation_mean = calibration::matrix3::identity();
    double orientation_variance = unknown_variance;
    double focal_mean = 1.0;
    double focal_variance = unknown_variance;
    calibration::vector2 principal_point_mean{{0.5, 0.5}}; // absolute: 0.5 is the image centre
    calibration::vector2 principal_point_variance{{unknown_variance, unknown_variance}};
    calibration::vector2 distortion_mean{};
    calibration::vector2 distortion_variance{};
    int32_t lens_type = 0;
    std::map<uint64_t, observation> observations; // keyed like `points`
    std::map<uint64_t, point> points;

    // Solver settings.
    bool refine = true;
    double refine_max_error = std::numeric_limits<double>::max(); // refine only below this error
    int32_t point_configuration = 0;                              // 0 general (6 points or more), 1 planar (4 or more)
};

// The single-view projection estimator with priors. The calibration solvers register it; without
// one a calibration that asks for priors is computed without them and says so in the log.
// Threads: the registration is guarded; a solve works on its arguments only.
class single_view_solver {
public:
    virtual ~single_view_solver() = default;

    // --- required
    // Fills the model from the problem; false when no model could be fitted.
    virtual bool solve(const single_view_problem& problem, calibration::projection_model& model) = 0;

    static std::shared_ptr<single_view_solver> instance();
    static void set_instance(std::shared_ptr<single_view_solver> solver);
};

} // namespace vesk::calibration_tools
