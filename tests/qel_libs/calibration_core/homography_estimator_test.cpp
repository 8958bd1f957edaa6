#include "vesk/calibration/homography_estimator.h"
#include "vesk/calibration/voting_ransac.h"

#include "tests/qel_libs/calibration_core/calibration_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::calibration {
namespace {

const matrix3 true_homography = [] {
    matrix3 h;
    const double values[9] = {1.1, 0.2, 0.05, -0.1, 0.9, 0.1, 0.3, -0.2, 1.0};
    for (int i = 0; i < 9; ++i)
        h[i] = values[i];
    return h;
}();

vector3 apply(const matrix3& h, double x, double y)
{
    const vector3 p = h * vector3{{x, y, 1.0}};
    return vector3{{p[0] / p[2], p[1] / p[2], 0.0}};
}

homography_points grid_points(int count)
{
    homography_points points;
    for (int i = 0; i < count; ++i) {
        const double x = 0.1 + 0.8 * ((i * 37) % 11) / 10.0;
        const double y = 0.1 + 0.8 * ((i * 53) % 7) / 6.0;
        points.source[static_cast<uint64_t>(10 + 3 * i)] = vector3{{x, y, 0.0}};
        points.target[static_cast<uint64_t>(10 + 3 * i)] = apply(true_homography, x, y);
    }
    return points;
}

matrix3 scaled_to_last(matrix3 h)
{
    return h * (1.0 / h(2, 2));
}

// --- voting RANSAC

struct count_model {
    static constexpr int rows() { return 1; }
    static constexpr int columns() { return 1; }
    double value = 0.0;
    double& operator()(int, int) { return value; }
};

TEST(voting_ransac, rejects_too_few_items_without_fitting)
{
    voting_ransac<int, count_model> ransac;
    ransac.min_points = 4;
    ransac.min_inliers = 1;
    ransac.max_iterations = 10;
    int fits = 0;
    ransac.fit = [&](const std::vector<int>&, count_model&, double&) {
        ++fits;
        return true;
    };
    count_model model;
    std::vector<int> inliers = {99};
    double score = 0.0;
    EXPECT_FALSE(ransac.run({1, 2, 3}, model, inliers, score));
    EXPECT_EQ(fits, 0);
    EXPECT_TRUE(inliers.empty());
    EXPECT_EQ(score, std::numeric_limits<double>::max());
}

TEST(voting_ransac, majority_votes_in_ascending_order)
{
    // Items 0..9 with a "model" that is the sample mean; inliers lie within 3 of it.
    voting_ransac<int, count_model> ransac;
    ransac.min_points = 2;
    ransac.min_inliers = 3;
    ransac.max_iterations = 200;
    std::vector<int> final_fit;
    ransac.fit = [&](const std::vector<int>& items, count_model& model, double& score) {
        double sum = 0.0;
        for (int item : items)
            sum += item;
        model.value = items.empty() ? 0.0 : sum / static_cast<double>(items.size());
        score = static_cast<double>(items.size());
        final_fit = items;
        return true;
    };
    ransac.is_inlier = [](const int& item, const count_model& model) { return std::fabs(item - model.value) <= 1.0; };
    const std::vector<int> items = {7, 3, 3, 4, 5, 50, 4, 6};
    count_model model;
    std::vector<int> inliers;
    double score = 0.0;
    ASSERT_TRUE(ransac.run(items, model, inliers, score));
    EXPECT_TRUE(std::is_sorted(inliers.begin(), inliers.end()));
    EXPECT_EQ(std::adjacent_find(inliers.begin(), inliers.end()), inliers.end()) << "equal items share one vote";
    EXPECT_EQ(std::count(inliers.begin(), inliers.end(), 50), 0);
    EXPECT_EQ(final_fit, inliers);
    EXPECT_EQ(score, static_cast<double>(inliers.size()));

    // No iterations: no votes; false, unless nothing is required, then fit gets an empty list.
    ransac.max_iterations = 0;
    EXPECT_FALSE(ransac.run(items, model, inliers, score));
    ransac.min_inliers = 0;
    EXPECT_TRUE(ransac.run(items, model, inliers, score));
    EXPECT_TRUE(final_fit.empty());
}

TEST(voting_ransac, repeated_runs_draw_new_samples)
{
    voting_ransac<int, count_model> ransac;
    ransac.min_points = 3;
    ransac.min_inliers = 100; // never accepted: only the samples matter
    ransac.max_iterations = 5;
    std::vector<std::vector<int>> samples;
    ransac.fit = [&](const std::vector<int>& items, count_model&, double&) {
        samples.push_back(items);
        return true;
    };
    std::vector<int> items(40);
    for (int i = 0; i < 40; ++i)
        items[static_cast<size_t>(i)] = i;
    count_model model;
    std::vector<int> inliers;
    double score = 0.0;
    ransac.run(items, model, inliers, score);
    const std::vector<std::vector<int>> first(samples.begin(), samples.end());
    samples.clear();
    ransac.run(items, model, inliers, score);
    EXPECT_NE(first, samples);
    for (const auto& sample : samples) {
        ASSERT_EQ(sample.size(), 3u);
        EXPECT_NE(sample[0], sample[1]) << "drawn without replacement";
    }
}

// --- homography

TEST(homography_estimator, four_exact_points_give_the_homography)
{
    homography_points points;
    const double square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        points.source[static_cast<uint64_t>(i)] = vector3{{square[i][0], square[i][1], 0.0}};
        points.target[static_cast<uint64_t>(i)] = apply(true_homography, square[i][0], square[i][1]);
    }
    homography_estimator estimator;
    const homography_result result = estimator.estimate(points);
    EXPECT_LT(result.mean_error, 1e-12);
    EXPECT_EQ(result.ids, (std::vector<uint64_t>{0, 1, 2, 3}));
    const matrix3 h = scaled_to_last(result.h);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(h[i], true_homography[i], 1e-12) << i;
    double length = 0.0;
    for (int i = 0; i < 9; ++i)
        length += result.h[i] * result.h[i];
    EXPECT_NEAR(length, 1.0, 1e-12) << "unit length as the decomposition gives it";
}

TEST(homography_estimator, common_ids_and_small_sets)
{
    homography_points points = grid_points(8);
    points.target.erase(13);
    points.source.erase(19);
    homography_estimator estimator;
    const homography_result result = estimator.estimate(points);
    EXPECT_EQ(estimator.common_ids(), (std::vector<uint64_t>{10, 16, 22, 25, 28, 31}));
    EXPECT_EQ(result.ids, estimator.common_ids());
    EXPECT_LT(result.mean_error, 1e-10);

    homography_points three = grid_points(3);
    const homography_result none = estimator.estimate(three);
    EXPECT_EQ(none.h, matrix3::identity());
    EXPECT_EQ(none.mean_error, 0.0);
    EXPECT_TRUE(none.ids.empty());

    // An id the maps do not hold is refused instead of throwing.
    const homography_result missing = estimator.fit({10, 16, 22, 999});
    EXPECT_EQ(missing.h, matrix3::identity());
}

TEST(homography_estimator, sign_follows_the_source_points)
{
    // The decomposition's sign is arbitrary; the estimator turns it so that fewer than half of the
    // source points get a negative third coordinate.
    homography_points points = grid_points(10);
    homography_estimator estimator;
    const homography_result result = estimator.estimate(points);
    size_t negative = 0;
    for (const auto& [id, source] : points.source)
        negative += result.h(2, 0) * source[0] + result.h(2, 1) * source[1] + result.h(2, 2) < 0.0;
    EXPECT_LT(negative, points.source.size() / 2);
    EXPECT_GT(result.h(2, 2), 0.0);
}

TEST(homography_estimator, ransac_drops_the_outlier)
{
    homography_points points = grid_points(6);
    points.target[25][0] += 0.3;
    homography_options options;
    options.use_ransac = true;
    options.max_iterations = 40;
    homography_estimator estimator(options);
    const homography_result result = estimator.estimate(points);
    EXPECT_EQ(result.ids, (std::vector<uint64_t>{10, 13, 16, 19, 22}));
    EXPECT_LT(result.mean_error, 1e-10);

    // Too few common ids for a sample: identity, the largest double, no ids.
    const homography_result failed = estimator.estimate(grid_points(3));
    EXPECT_EQ(failed.h, matrix3::identity());
    EXPECT_EQ(failed.mean_error, std::numeric_limits<double>::max());
    EXPECT_TRUE(failed.ids.empty());
}

TEST(homography_estimator, agrees_with_opencv_perspective_transform)
{
    REQUIRE_REFERENCE();
    const double quads[][16] = {
        {0, 0, 1, 0, 1, 1, 0, 1, 0.1, 0.2, 0.9, 0.1, 1.1, 0.95, -0.05, 0.8},
        {0.2, 0.3, 0.7, 0.25, 0.8, 0.9, 0.1, 0.7, 0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 0.0, 1.0},
    };
    for (const auto& quad : quads) {
        const std::vector<double> input(quad, quad + 16);
        const std::vector<double> reference = test::run_reference("homography", input);
        ASSERT_EQ(reference.size(), 9u);
        homography_points points;
        for (int i = 0; i < 4; ++i) {
            points.source[static_cast<uint64_t>(i)] = vector3{{quad[2 * i], quad[2 * i + 1], 0.0}};
            points.target[static_cast<uint64_t>(i)] = vector3{{quad[8 + 2 * i], quad[8 + 2 * i + 1], 0.0}};
        }
        const matrix3 h = scaled_to_last(homography_estimator().estimate(points).h);
        // OpenCV takes float points: agreement to single precision.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(h[i], reference[static_cast<size_t>(i)], 1e-5) << i;
    }
}

} // namespace
} // namespace vesk::calibration
