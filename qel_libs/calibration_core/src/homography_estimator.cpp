#include "vesk/calibration/homography_estimator.h"

#include "vesk/calibration/matrixn_svd.h"
#include "vesk/calibration/voting_ransac.h"
#include "vesk/core/assert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk::calibration {

homography_result homography_estimator::estimate(const homography_points& points)
{
    points_ = points;
    if (!options_.use_ransac)
        return fit(common_ids());

    homography_result result;
    voting_ransac<uint64_t, matrix3> ransac;
    ransac.min_points = options_.min_points;
    ransac.min_inliers = options_.min_inliers;
    ransac.max_iterations = options_.max_iterations;
    ransac.fit = [this](const std::vector<uint64_t>& ids, matrix3& model, double& score) {
        const homography_result fitted = fit(ids);
        model = fitted.h;
        score = fitted.mean_error;
        return true;
    };
    ransac.is_inlier = [this](const uint64_t& id, const matrix3& model) {
        return transfer_error(model, points_.source.at(id), points_.target.at(id)) <= options_.max_error;
    };
    ransac.run(common_ids(), result.h, result.ids, result.mean_error);
    return result;
}

std::vector<uint64_t> homography_estimator::common_ids() const
{
    std::vector<uint64_t> ids;
    for (const auto& [id, point] : points_.source)
        if (points_.target.count(id) != 0)
            ids.push_back(id);
    return ids;
}

homography_result homography_estimator::fit(const std::vector<uint64_t>& ids) const
{
    homography_result result;
    const size_t n = ids.size();
    if (n <= 3)
        return result;
    for (const uint64_t id : ids)
        if (!VESK_ASSERT(points_.source.count(id) != 0 && points_.target.count(id) != 0,
                         "homography_estimator::fit : an id is missing from the source or the target points"))
            return result;
    matrixn a = matrixn::Zero(static_cast<Eigen::Index>(std::max<size_t>(9, 2 * n)), 9);
    for (size_t k = 0; k < n; ++k) {
        const vector3& source = points_.source.at(ids[k]);
        const vector3& target = points_.target.at(ids[k]);
        const double x = source[0], y = source[1];
        const double tx = target[0], ty = target[1];
        const double row_x[9] = {x, y, 1.0, 0.0, 0.0, 0.0, -tx * x, -tx * y, -tx};
        const double row_y[9] = {0.0, 0.0, 0.0, x, y, 1.0, -ty * x, -ty * y, -ty};
        const auto r = static_cast<Eigen::Index>(2 * k);
        for (int c = 0; c < 9; ++c) {
            a(r, c) = row_x[c];
            a(r + 1, c) = row_y[c];
        }
    }
    matrixn_svd decomposition(a);
    decomposition.decompose();
    decomposition.sort_descending();
    for (int i = 0; i < 9; ++i)
        result.h[i] = decomposition.v(i, 8);

    size_t negative = 0;
    for (const uint64_t id : ids) {
        const vector3& source = points_.source.at(id);
        if (result.h(2, 0) * source[0] + result.h(2, 1) * source[1] + result.h(2, 2) < 0.0)
            ++negative;
    }
    if (negative >= n / 2)
        result.h *= -1.0;

    double sum = 0.0;
    for (const uint64_t id : ids)
        sum += transfer_error(result.h, points_.source.at(id), points_.target.at(id));
    result.mean_error = sum / static_cast<double>(n);
    result.ids = ids;
    return result;
}

double homography_estimator::transfer_error(const matrix3& h, const vector3& source, const vector3& target)
{
    const double u = h(0, 0) * source[0] + h(0, 1) * source[1] + h(0, 2);
    const double v = h(1, 0) * source[0] + h(1, 1) * source[1] + h(1, 2);
    const double w = h(2, 0) * source[0] + h(2, 1) * source[1] + h(2, 2);
    return std::hypot(target[0] - u / w, target[1] - v / w);
}

} // namespace vesk::calibration
