#pragma once

#include "vesk/calibration/lbfgs.h"
#include "vesk/calibration/projection_model.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vesk::calibration {

struct direction_pose_settings {
    bool use_ransac = false;        // voting RANSAC instead of one direct solve on all pairs
    bool refine = false;            // refine the result with the L-BFGS minimiser
    double inlier_threshold = 0.08; // largest chord between unit(M p) and unit(d) of an inlier (~4.6 degrees)
    int32_t verbose = 0;            // print one line per refinement iteration on standard output
    uint32_t min_points = 4;        // pairs drawn per RANSAC iteration
    uint32_t min_inliers = 5;       // smallest accepted consensus
    uint32_t max_iterations = 15;   // RANSAC iterations
};

// A world point and the direction in which the device sees it.
using direction_pair = std::pair<vector3, vector3>;

// Lexicographic order of pairs by the point's x, y, z, then the direction's x, y, z.
struct direction_pair_less {
    bool operator()(const direction_pair& a, const direction_pair& b) const
    {
        for (int i = 0; i < 3; ++i)
            if (a.first[i] != b.first[i])
                return a.first[i] < b.first[i];
        for (int i = 0; i < 3; ++i)
            if (a.second[i] != b.second[i])
                return a.second[i] < b.second[i];
        return false;
    }
};

// Places a device that sees known world points only as directions (a moving light's beam, a
// camera's viewing ray): finds M = [R | t] with M p along d for every pair (p, d), by the pose solver,
// optionally through a voting RANSAC, optionally refined by the L-BFGS minimiser. The refinement can
// also estimate two beam offsets (a, b): the direction of pair i becomes d_i + J_i (a, b).
// Threads: one estimator per thread; everything runs on the caller's thread.
class direction_pose_estimator {
public:
    explicit direction_pose_estimator(const direction_pose_settings& settings = {});

    // Fewer than four pairs: false, nothing changed. Otherwise keeps copies of the pairs and weights
    // (a pair without a weight counts 1), solves (through the RANSAC with `use_ransac`) and refines
    // with `refine`. True when a transform was found (and, with `refine`, the refinement converged).
    bool fit(const std::vector<direction_pair>& pairs, const std::vector<double>& weights, matrix34& m, double& error);
    // As `fit` from four pairs; with one to three pairs the incoming M is the reference the
    // refinement stays near, and the result is the refinement's (false without `refine`).
    bool fit_with_guess(const std::vector<direction_pair>& pairs, const std::vector<double>& weights, matrix34& m,
                        double& error);
    // Refines M and the offsets together; false without pairs or without one Jacobian per pair.
    bool fit_with_offsets(const std::vector<direction_pair>& pairs,
                          const std::vector<math::matrix<3, 2, double>>& jacobians, matrix34& m, vector2& offsets,
                          double& error);
    // The RANSAC path on the stored pairs; a failed RANSAC falls back to a direct solve on all pairs.
    // On success the stored pairs (and weights) become the consensus pairs.
    bool fit_ransac(matrix34& m, double& error);

    // Weighted mean of |unit(M p) - unit(d')| over the pairs (divided by the sum of the weights); 0
    // without pairs or without positive total weight.
    double mean_error(const matrix34& m, const vector2* offsets) const;
    // The refinement objective of x = (M row by row [, a, b]) and its gradient.
    double objective(const std::vector<double>& x, std::vector<double>& gradient) const;
    bool is_inlier(const direction_pair& pair, const matrix34& m) const;
    // Minimises the objective from M (and the offsets when given, else they take no part); writes the
    // result and its mean error. True when the minimiser converged (a search stopped by rounding at a
    // point whose gradient is below 1e-6 of max(1, |x|) counts as converged); false when it hit its
    // iteration limit, failed elsewhere or reached values that are not finite.
    bool refine(matrix34& m, vector2* offsets, double& error);
    // The refinement's iteration callback: with `verbose`, "iteration fx gradient_norm" on standard
    // output. Never stops the minimiser.
    bool log_iteration(const LBFGS::IterationInfo& info) const;

    const direction_pose_settings& get_settings() const { return settings_; }
    const std::vector<direction_pair>& get_pairs() const { return pairs_; }
    const std::vector<double>& get_weights() const { return weights_; }

private:
    double weight(size_t index) const { return index < weights_.size() ? weights_[index] : 1.0; }
    vector3 direction(size_t index, const vector2* offsets) const;

    direction_pose_settings settings_;
    std::vector<direction_pair> pairs_;
    std::vector<math::matrix<3, 2, double>> jacobians_;
    std::vector<double> weights_;
    matrix34 reference_ = matrix34::identity();
};

} // namespace vesk::calibration
