#include "vesk/calibration/direction_pose_estimator.h"

#include "tests/qel_libs/calibration_core/calibration_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace vesk::calibration {
namespace {

using test::rotation_from_vector;
using test::sample_points;

matrix34 make_pose(const vector3& rotation_vector, const vector3& translation)
{
    const matrix3 r = rotation_from_vector(rotation_vector);
    matrix34 pose;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c)
            pose(row, c) = r(row, c);
        pose(row, 3) = translation[row];
    }
    return pose;
}

vector3 transform(const matrix34& m, const vector3& p)
{
    vector3 q;
    for (int r = 0; r < 3; ++r)
        q[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
    return q;
}

const matrix34 truth = make_pose(vector3{{0.3, 0.2, -0.4}}, vector3{{0.5, -0.2, 4.0}});

std::vector<direction_pair> exact_pairs(int count, unsigned seed = 6)
{
    std::vector<direction_pair> pairs;
    for (const vector3& point : sample_points(count, seed))
        pairs.emplace_back(point, math::vector3_normalized(transform(truth, point)) * 2.0);
    return pairs;
}

double pose_distance(const matrix34& a, const matrix34& b)
{
    double sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// d turned by `degrees` about an axis perpendicular to it.
vector3 turned(const vector3& d, double degrees)
{
    const vector3 axis = math::vector3_normalized(d.cross(vector3{{1.0, 0.0, 0.0}}));
    return rotation_from_vector(axis * (degrees * 3.14159265358979323846 / 180.0)) * d;
}

TEST(direction_pose_estimator, default_settings)
{
    const direction_pose_settings settings;
    EXPECT_FALSE(settings.use_ransac);
    EXPECT_FALSE(settings.refine);
    EXPECT_EQ(settings.inlier_threshold, 0.08);
    EXPECT_EQ(settings.verbose, 0);
    EXPECT_EQ(settings.min_points, 4u);
    EXPECT_EQ(settings.min_inliers, 5u);
    EXPECT_EQ(settings.max_iterations, 15u);
}

TEST(direction_pose_estimator, inlier_threshold_in_degrees)
{
    const direction_pose_estimator estimator;
    const vector3 p{{0.2, 0.1, 0.3}};
    const vector3 d = transform(truth, p);
    EXPECT_TRUE(estimator.is_inlier({p, turned(d, 4.0)}, truth));
    EXPECT_FALSE(estimator.is_inlier({p, turned(d, 5.0)}, truth));
    EXPECT_FALSE(estimator.is_inlier({p, vector3{}}, truth)) << "a zero direction is 1 away";
}

TEST(direction_pose_estimator, fit_and_refine_exact_pairs)
{
    direction_pose_settings settings;
    settings.refine = true;
    direction_pose_estimator estimator(settings);
    matrix34 m = matrix34::identity();
    double error = -1.0;
    EXPECT_FALSE(estimator.fit(exact_pairs(3), {}, m, error));
    EXPECT_EQ(m, matrix34::identity());
    EXPECT_EQ(error, -1.0);

    ASSERT_TRUE(estimator.fit(exact_pairs(5), {}, m, error));
    EXPECT_LT(error, 1e-6);
    EXPECT_LT(pose_distance(m, truth), 1e-4);
    for (const direction_pair& pair : exact_pairs(5))
        EXPECT_LT((math::vector3_normalized(transform(m, pair.first)) - math::vector3_normalized(pair.second)).length(),
                  1e-6);
}

TEST(direction_pose_estimator, fit_with_guess_stays_near_the_guess)
{
    const std::vector<direction_pair> two = exact_pairs(2);
    matrix34 guess = make_pose(vector3{{0.32, 0.18, -0.41}}, vector3{{0.45, -0.2, 4.1}});
    matrix34 m = guess;
    double error = -1.0;
    direction_pose_estimator plain;
    EXPECT_FALSE(plain.fit_with_guess(two, {}, m, error));
    EXPECT_EQ(m, guess);

    direction_pose_settings settings;
    settings.refine = true;
    direction_pose_estimator refining(settings);
    EXPECT_FALSE(refining.fit_with_guess({}, {}, m, error));
    ASSERT_TRUE(refining.fit_with_guess(two, {}, m, error));
    EXPECT_LT(pose_distance(m, guess), 0.1);
    EXPECT_LT(error, 1e-3);
}

// The mean error is weighted by the weights and divided by their sum, so that it stays a mean of
// the pair errors whatever the scale of the weights.
TEST(direction_pose_estimator, mean_error_is_a_weighted_mean)
{
    std::vector<direction_pair> pairs = exact_pairs(5);
    pairs[1].second = turned(pairs[1].second, 10.0);
    const double chord = 2.0 * std::sin(5.0 * 3.14159265358979323846 / 180.0);
    matrix34 m = truth;
    double error = 0.0;
    direction_pose_estimator estimator;
    ASSERT_TRUE(estimator.fit(pairs, {1.0, 3.0, 1.0, 1.0, 1.0}, m, error));
    EXPECT_NEAR(estimator.mean_error(truth, nullptr), 3.0 * chord / 7.0, 1e-12);
    // Weights scaled by 10 describe the same data: the same mean.
    ASSERT_TRUE(estimator.fit(pairs, {10.0, 30.0, 10.0, 10.0, 10.0}, m, error));
    EXPECT_NEAR(estimator.mean_error(truth, nullptr), 3.0 * chord / 7.0, 1e-12);
    // Pairs beyond the weight list count 1.
    ASSERT_TRUE(estimator.fit(pairs, {1.0, 2.0}, m, error));
    EXPECT_NEAR(estimator.mean_error(truth, nullptr), 2.0 * chord / 6.0, 1e-12);

    // A point on the device origin counts as 1.
    std::vector<direction_pair> origin = {{vector3{}, vector3{{0.0, 0.0, 1.0}}}};
    for (const vector3& point : sample_points(4, 12))
        origin.emplace_back(point, point * 3.0);
    ASSERT_TRUE(estimator.fit(origin, {}, m, error));
    EXPECT_NEAR(estimator.mean_error(matrix34::identity(), nullptr), 1.0 / 5.0, 1e-12);
}

TEST(direction_pose_estimator, objective_gradient_matches_finite_differences)
{
    std::vector<direction_pair> pairs = exact_pairs(2);
    pairs[0].second = turned(pairs[0].second, 3.0);
    std::vector<math::matrix<3, 2, double>> jacobians(2);
    jacobians[0](0, 0) = 1.0, jacobians[0](2, 1) = 1.0, jacobians[0](1, 0) = 0.3;
    jacobians[1](1, 0) = -0.5, jacobians[1](0, 1) = 0.7;
    direction_pose_estimator estimator;
    matrix34 m = make_pose(vector3{{0.1, 0.25, -0.3}}, vector3{{0.4, 0.0, 3.8}});
    m(0, 1) += 0.05; // off a proper rotation, so the regulariser takes part
    vector2 offsets{{0.01, -0.02}};
    double error = 0.0;
    estimator.fit_with_offsets(pairs, jacobians, m, offsets, error);

    std::vector<double> x(m.data(), m.data() + 12);
    x[1] += 0.03;
    x.push_back(0.05);
    x.push_back(-0.04);
    std::vector<double> gradient;
    estimator.objective(x, gradient);
    ASSERT_EQ(gradient.size(), 14u);
    for (size_t i = 0; i < x.size(); ++i) {
        std::vector<double> plus = x, minus = x, unused;
        plus[i] += 1e-6;
        minus[i] -= 1e-6;
        const double derivative = (estimator.objective(plus, unused) - estimator.objective(minus, unused)) / 2e-6;
        EXPECT_NEAR(gradient[i], derivative, 1e-6 * std::max(1.0, std::fabs(derivative))) << i;
    }
}

TEST(direction_pose_estimator, offsets_are_recovered)
{
    // Directions seen through a beam axis offset by (a, b) = (0.04, -0.03) inside the head.
    const vector2 true_offsets{{0.04, -0.03}};
    std::vector<direction_pair> pairs;
    std::vector<math::matrix<3, 2, double>> jacobians;
    int i = 0;
    for (const vector3& point : sample_points(12, 31)) {
        math::matrix<3, 2, double> j;
        const matrix3 head = rotation_from_vector(vector3{{0.1 * i, -0.05 * i, 0.02}});
        for (int r = 0; r < 3; ++r) {
            j(r, 0) = head(r, 0);
            j(r, 1) = head(r, 2);
        }
        const vector3 q = transform(truth, point);
        // d + J (a, b) must point along q.
        const vector3 along = math::vector3_normalized(q);
        vector3 d = along;
        for (int r = 0; r < 3; ++r)
            d[r] -= j(r, 0) * true_offsets[0] + j(r, 1) * true_offsets[1];
        pairs.emplace_back(point, d);
        jacobians.push_back(j);
        ++i;
    }
    direction_pose_estimator estimator;
    matrix34 m = make_pose(vector3{{0.28, 0.22, -0.38}}, vector3{{0.45, -0.15, 4.05}});
    vector2 offsets{};
    double error = 1.0;
    EXPECT_FALSE(estimator.fit_with_offsets(pairs, {}, m, offsets, error)) << "one Jacobian per pair";
    ASSERT_TRUE(estimator.fit_with_offsets(pairs, jacobians, m, offsets, error));
    EXPECT_NEAR(offsets[0], 0.04, 1e-4);
    EXPECT_NEAR(offsets[1], -0.03, 1e-4);
    EXPECT_LT(error, 1e-5);
}

// The refinement reports what the minimiser achieved instead of success in every case.
TEST(direction_pose_estimator, refine_reports_the_real_outcome)
{
    direction_pose_estimator estimator;
    matrix34 m = truth;
    double error = 0.0;
    ASSERT_TRUE(estimator.fit(exact_pairs(6), {}, m, error));
    m = make_pose(vector3{{0.25, 0.25, -0.3}}, vector3{{0.3, 0.0, 4.5}});
    EXPECT_TRUE(estimator.refine(m, nullptr, error));
    EXPECT_LT(pose_distance(m, truth), 1e-4);

    // A pair that is not a number: the minimiser cannot get anywhere.
    std::vector<direction_pair> broken = exact_pairs(6);
    broken[2].first[0] = std::numeric_limits<double>::quiet_NaN();
    direction_pose_settings settings;
    settings.refine = true;
    direction_pose_estimator refining(settings);
    m = truth;
    EXPECT_FALSE(refining.fit(broken, {}, m, error));
}

TEST(direction_pose_estimator, ransac_drops_a_wrong_pair)
{
    std::vector<direction_pair> pairs = exact_pairs(12, 41);
    pairs[4].second = pairs[4].second * -1.0; // pointing the wrong way
    direction_pose_settings settings;
    settings.use_ransac = true;
    settings.refine = true;
    settings.max_iterations = 30;
    direction_pose_estimator estimator(settings);
    matrix34 m = matrix34::identity();
    double error = 1.0;
    ASSERT_TRUE(estimator.fit(pairs, {}, m, error));
    EXPECT_EQ(estimator.get_pairs().size(), 11u);
    for (const direction_pair& pair : estimator.get_pairs())
        EXPECT_FALSE(pair.first == pairs[4].first);
    EXPECT_LT(pose_distance(m, truth), 1e-4);
    EXPECT_LT(error, 1e-6);
}

TEST(direction_pose_estimator, verbose_refinement_prints_one_line_per_iteration)
{
    direction_pose_settings settings;
    settings.refine = true;
    matrix34 m;
    double error = 0.0;
    testing::internal::CaptureStdout();
    direction_pose_estimator quiet(settings);
    ASSERT_TRUE(quiet.fit(exact_pairs(6), {}, m, error));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    settings.verbose = 1;
    direction_pose_estimator loud(settings);
    m = make_pose(vector3{{0.25, 0.25, -0.3}}, vector3{{0.3, 0.0, 4.5}});
    testing::internal::CaptureStdout();
    loud.fit_with_guess(exact_pairs(2), {}, m, error);
    std::istringstream lines(testing::internal::GetCapturedStdout());
    std::string line;
    int expected_iteration = 1;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int iteration = 0;
        double fx = -1.0, gnorm = -1.0;
        ASSERT_TRUE(static_cast<bool>(fields >> iteration >> fx >> gnorm)) << line;
        EXPECT_EQ(iteration, expected_iteration++);
        EXPECT_GE(fx, 0.0);
        EXPECT_GE(gnorm, 0.0);
    }
    EXPECT_GT(expected_iteration, 2);
}

} // namespace
} // namespace vesk::calibration
