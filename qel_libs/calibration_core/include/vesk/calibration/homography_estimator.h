#pragma once

#include "vesk/calibration/projection_model.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vesk::calibration {

struct homography_options {
    bool use_ransac = false;  // voting RANSAC instead of one fit on all common ids
    double max_error = 0.005; // largest transfer error of an inlier, in target units
    uint32_t min_points = 4;  // ids per random sample
    uint32_t min_inliers = 5; // smallest accepted consensus set and final inlier set
    uint32_t max_iterations = 20;
};

// Source and target points by id; only x and y are used.
struct homography_points {
    std::map<uint64_t, vector3> source;
    std::map<uint64_t, vector3> target;
};

struct homography_result {
    matrix3 h = matrix3::identity(); // row-major, unit length as the decomposition gives it
    double mean_error = 0.0;
    std::vector<uint64_t> ids; // the ids of the final fit
};

// The plane-to-plane homography that maps source points onto target points: one direct linear fit
// on the common ids, or a voting RANSAC over them.
// Threads: one estimator per thread; it holds its own copies of the points.
class homography_estimator {
public:
    explicit homography_estimator(const homography_options& options = {}) : options_(options) {}

    // Fewer than four common ids give the identity, error 0 and no ids. After a failed RANSAC the
    // result holds the identity, the largest double as error and the majority ids.
    homography_result estimate(const homography_points& points);

    // Ids of the source map that the target map also holds, ascending.
    std::vector<uint64_t> common_ids() const;

    // The direct fit on exactly these ids, in list order (all must be common ids).
    homography_result fit(const std::vector<uint64_t>& ids) const;

    // Distance between the target point and H applied to the source point.
    static double transfer_error(const matrix3& h, const vector3& source, const vector3& target);

private:
    homography_options options_;
    homography_points points_;
};

} // namespace vesk::calibration
