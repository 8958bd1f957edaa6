#include "vesk/gl/splines/warp_homography.h"

#include "vesk/calibration/homography_estimator.h"

#include <cmath>

namespace vesk::gl::splines {

bool estimate_homography(const std::map<int64_t, math::vector<2, double>>& source,
                         const std::map<int64_t, math::vector<2, double>>& destination, std::array<double, 9>& h)
{
    calibration::homography_points points;
    for (const auto& [key, p] : source) {
        auto other = destination.find(key);
        if (other == destination.end())
            continue;
        const auto& q = other->second;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(q[0]) || !std::isfinite(q[1]))
            return false;
        points.source[static_cast<uint64_t>(key)] = {{p[0], p[1], 1.0}};
        points.target[static_cast<uint64_t>(key)] = {{q[0], q[1], 1.0}};
    }
    if (points.source.size() < 4)
        return false;
    calibration::homography_estimator estimator;
    const calibration::homography_result result = estimator.estimate(points);
    if (result.ids.size() < 4)
        return false;
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(result.h[i]))
            return false;
    }
    for (int i = 0; i < 9; ++i)
        h[static_cast<size_t>(i)] = result.h[i];
    return true;
}

} // namespace vesk::gl::splines
