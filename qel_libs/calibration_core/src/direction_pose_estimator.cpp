#include "vesk/calibration/direction_pose_estimator.h"

#include "vesk/calibration/pose_solver.h"
#include "vesk/calibration/voting_ransac.h"

#include <cmath>
#include <iostream>
#include <map>

namespace vesk::calibration {

namespace direction_pose_detail {

vector3 transform(const matrix34& m, const vector3& p)
{
    vector3 q;
    for (int r = 0; r < 3; ++r)
        q[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
    return q;
}

} // namespace direction_pose_detail

direction_pose_estimator::direction_pose_estimator(const direction_pose_settings& settings) : settings_(settings) {}

vector3 direction_pose_estimator::direction(size_t index, const vector2* offsets) const
{
    vector3 d = pairs_[index].second;
    if (offsets != nullptr && index < jacobians_.size()) {
        const math::matrix<3, 2, double>& j = jacobians_[index];
        for (int r = 0; r < 3; ++r)
            d[r] += j(r, 0) * (*offsets)[0] + j(r, 1) * (*offsets)[1];
    }
    return d;
}

bool direction_pose_estimator::fit(const std::vector<direction_pair>& pairs, const std::vector<double>& weights,
                                   matrix34& m, double& error)
{
    if (pairs.size() < 4)
        return false;
    pairs_ = pairs;
    weights_ = weights;
    bool found = false;
    if (settings_.use_ransac) {
        found = fit_ransac(m, error);
    } else {
        direction_pose_solver solver;
        found = solver.solve(pairs_, m, error);
    }
    if (found && settings_.refine)
        found = refine(m, nullptr, error);
    return found;
}

bool direction_pose_estimator::fit_with_guess(const std::vector<direction_pair>& pairs,
                                              const std::vector<double>& weights, matrix34& m, double& error)
{
    if (pairs.empty())
        return false;
    if (pairs.size() >= 4)
        return fit(pairs, weights, m, error);
    pairs_ = pairs;
    weights_ = weights;
    reference_ = m;
    if (!settings_.refine)
        return false;
    return refine(m, nullptr, error);
}

bool direction_pose_estimator::fit_with_offsets(const std::vector<direction_pair>& pairs,
                                                const std::vector<math::matrix<3, 2, double>>& jacobians, matrix34& m,
                                                vector2& offsets, double& error)
{
    if (pairs.empty() || jacobians.size() != pairs.size())
        return false;
    pairs_ = pairs;
    jacobians_ = jacobians;
    return refine(m, &offsets, error);
}

bool direction_pose_estimator::fit_ransac(matrix34& m, double& error)
{
    voting_ransac<direction_pair, matrix34, direction_pair_less> ransac;
    ransac.min_points = settings_.min_points;
    ransac.min_inliers = settings_.min_inliers;
    ransac.max_iterations = settings_.max_iterations;
    ransac.fit = [](const std::vector<direction_pair>& sample, matrix34& model, double& score) {
        direction_pose_solver solver;
        return solver.solve(sample, model, score);
    };
    ransac.is_inlier = [this](const direction_pair& pair, const matrix34& model) { return is_inlier(pair, model); };

    std::vector<direction_pair> inliers;
    matrix34 model = m;
    double score = 0.0;
    if (ransac.run(pairs_, model, inliers, score)) {
        if (!weights_.empty()) {
            // The weights follow their pairs into the consensus set.
            std::map<direction_pair, double, direction_pair_less> weight_of;
            for (size_t i = 0; i < pairs_.size(); ++i)
                weight_of.emplace(pairs_[i], weight(i));
            std::vector<double> kept;
            for (const direction_pair& pair : inliers)
                kept.push_back(weight_of[pair]);
            weights_ = std::move(kept);
        }
        pairs_ = std::move(inliers);
        m = model;
        error = score;
        return true;
    }
    direction_pose_solver solver;
    return solver.solve(pairs_, m, error);
}

double direction_pose_estimator::mean_error(const matrix34& m, const vector2* offsets) const
{
    double weighted_sum = 0.0;
    double weight_sum = 0.0;
    for (size_t i = 0; i < pairs_.size(); ++i) {
        const vector3 q = direction_pose_detail::transform(m, pairs_[i].first);
        const double pair_error =
            (math::vector3_normalized(q) - math::vector3_normalized(direction(i, offsets))).length();
        weighted_sum += weight(i) * pair_error;
        weight_sum += weight(i);
    }
    return weight_sum > 0.0 ? weighted_sum / weight_sum : 0.0;
}

double direction_pose_estimator::objective(const std::vector<double>& x, std::vector<double>& gradient) const
{
    gradient.assign(x.size(), 0.0);
    if (x.size() < 12)
        return 0.0;
    const bool with_offsets = x.size() >= 14;
    matrix34 m;
    for (int i = 0; i < 12; ++i)
        m[i] = x[static_cast<size_t>(i)];
    const vector2 offsets{{with_offsets ? x[12] : 0.0, with_offsets ? x[13] : 0.0}};

    // Rotation regulariser: 50 |R^T R - I|^2 + 50 (det R - 1)^2.
    matrix3 r;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            r(row, c) = m(row, c);
    matrix3 e = r.transposed() * r;
    for (int i = 0; i < 3; ++i)
        e(i, i) -= 1.0;
    matrix3 cofactor;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            cofactor(i, j) = r(i1, j1) * r(i2, j2) - r(i1, j2) * r(i2, j1);
        }
    double det = 0.0;
    for (int i = 0; i < 3; ++i)
        det += cofactor(0, i) * r(0, i);
    double e_squared = 0.0;
    for (int i = 0; i < 9; ++i)
        e_squared += e[i] * e[i];
    double value = 50.0 * e_squared + 50.0 * (det - 1.0) * (det - 1.0);
    const matrix3 re = r * e;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            gradient[static_cast<size_t>(4 * row + c)] += 100.0 * ((det - 1.0) * cofactor(row, c) + 2.0 * re(row, c));

    // Direction terms: 0.5 |d' x q|^2 per pair, weighted.
    for (size_t i = 0; i < pairs_.size(); ++i) {
        const vector3& p = pairs_[i].first;
        const vector3 q = direction_pose_detail::transform(m, p);
        const vector3 d = direction(i, with_offsets ? &offsets : nullptr);
        const vector3 w = d.cross(q);
        const double wi = weight(i);
        value += wi * 0.5 * w.dot(w);
        const vector3 g = w.cross(d);
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 3; ++c)
                gradient[static_cast<size_t>(4 * row + c)] += wi * g[row] * p[c];
            gradient[static_cast<size_t>(4 * row + 3)] += wi * g[row];
        }
        if (with_offsets && i < jacobians_.size()) {
            const vector3 qw = q.cross(w);
            const math::matrix<3, 2, double>& j = jacobians_[i];
            for (int k = 0; k < 2; ++k)
                gradient[static_cast<size_t>(12 + k)] += wi * (j(0, k) * qw[0] + j(1, k) * qw[1] + j(2, k) * qw[2]);
        }
    }

    // An underdetermined problem stays near the reference transform.
    if (pairs_.size() < 3) {
        for (int i = 0; i < 12; ++i) {
            const double difference = m[i] - reference_[i];
            value += 5e-7 * difference * difference;
            gradient[static_cast<size_t>(i)] += 1e-6 * difference;
        }
    }
    return value;
}

bool direction_pose_estimator::is_inlier(const direction_pair& pair, const matrix34& m) const
{
    const vector3 u = math::vector3_normalized(direction_pose_detail::transform(m, pair.first));
    const vector3 v = math::vector3_normalized(pair.second);
    return (u - v).length() <= settings_.inlier_threshold;
}

bool direction_pose_estimator::refine(matrix34& m, vector2* offsets, double& error)
{
    LBFGS::parameters params(4);
    params.verbose = settings_.verbose != 0;
    params.max_iterations = 300;

    std::vector<double> x(m.data(), m.data() + 12);
    if (offsets != nullptr) {
        x.push_back((*offsets)[0]);
        x.push_back((*offsets)[1]);
    }
    LBFGS::minimizer minimizer(params);
    const LBFGS::result outcome = minimizer.minimize(
        x,
        [this](const std::vector<double>& point, std::vector<double>& gradient) { return objective(point, gradient); },
        [this](const LBFGS::IterationInfo& info) { return log_iteration(info); });

    for (int i = 0; i < 12; ++i)
        m[i] = x[static_cast<size_t>(i)];
    if (offsets != nullptr)
        *offsets = vector2{{x[12], x[13]}};
    error = mean_error(m, offsets);

    std::vector<double> gradient;
    const double value = objective(x, gradient);
    double gradient_squared = 0.0;
    double x_squared = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        gradient_squared += gradient[i] * gradient[i];
        x_squared += x[i] * x[i];
    }
    if (!std::isfinite(value) || !std::isfinite(gradient_squared) || !std::isfinite(error))
        return false;
    if (outcome.success)
        return true;
    // A search that rounding stopped at a stationary point has converged for every practical purpose;
    // the iteration limit, a stop elsewhere and a callback stop have not.
    return outcome.status == LBFGS::status_line_search_failed &&
           std::sqrt(gradient_squared) <= 1e-6 * std::max(1.0, std::sqrt(x_squared));
}

bool direction_pose_estimator::log_iteration(const LBFGS::IterationInfo& info) const
{
    if (settings_.verbose == 0)
        return true;
    std::cout << info.iteration << ' ' << info.fx << ' ' << info.gradient_norm << std::endl;
    return true;
}

} // namespace vesk::calibration
