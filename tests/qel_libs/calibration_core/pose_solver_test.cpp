#include "vesk/calibration/pose_solver.h"

#include "tests/qel_libs/calibration_core/calibration_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

std::vector<point_ray_pair> observe(const matrix34& pose, const std::vector<vector3>& points, double noise = 0.0)
{
    std::vector<point_ray_pair> pairs;
    int i = 0;
    for (const vector3& point : points) {
        vector3 camera;
        for (int r = 0; r < 3; ++r)
            camera[r] = pose(r, 0) * point[0] + pose(r, 1) * point[1] + pose(r, 2) * point[2] + pose(r, 3);
        // A ray as the callers form it: the inverse camera matrix applied to (u, v, 1).
        vector3 ray{{camera[0] / camera[2], camera[1] / camera[2], 1.0}};
        ray[0] += noise * std::sin(7.0 * i);
        ray[1] += noise * std::cos(3.0 * i);
        pairs.push_back(point_ray_pair{point, ray});
        ++i;
    }
    return pairs;
}

double pose_distance(const matrix34& a, const matrix34& b)
{
    double sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

TEST(pose_solver, exact_pairs_give_the_pose_back)
{
    const matrix34 truth = make_pose(vector3{{0.3, -0.5, 0.2}}, vector3{{0.4, -0.3, 5.0}});
    for (int count : {5, 6, 12, 40}) {
        const std::vector<point_ray_pair> pairs = observe(truth, sample_points(count, 5));
        pose_solver solver;
        matrix34 pose = matrix34::identity();
        double error = -1.0;
        ASSERT_TRUE(solver.solve(pairs, pose, error)) << count;
        EXPECT_LT(pose_distance(pose, truth), 1e-8) << count;
        EXPECT_LT(error, 1e-9) << count;
        EXPECT_NEAR(error, mean_ray_error(pairs, pose), 1e-15);
    }
}

TEST(pose_solver, too_few_pairs_and_four_pairs)
{
    const matrix34 truth = make_pose(vector3{{0.1, 0.2, -0.1}}, vector3{{0.0, 0.2, 4.0}});
    pose_solver solver;
    matrix34 pose = matrix34::identity();
    pose(0, 3) = 42.0;
    double error = 7.0;
    EXPECT_FALSE(solver.solve(observe(truth, sample_points(3)), pose, error));
    EXPECT_EQ(pose(0, 3), 42.0);
    EXPECT_EQ(error, 7.0);

    // Four pairs: random starts from the solver's own seeded generator, so the same solve gives the
    // same answer every time and does not touch the C library's generator.
    const std::vector<point_ray_pair> four = observe(truth, sample_points(4, 21));
    std::srand(1);
    const int before = std::rand();
    std::srand(1);
    matrix34 first = matrix34::identity();
    double first_error = 0.0;
    ASSERT_TRUE(pose_solver().solve(four, first, first_error));
    EXPECT_EQ(std::rand(), before) << "the C library's generator is not used";
    matrix34 second = matrix34::identity();
    double second_error = 0.0;
    ASSERT_TRUE(pose_solver().solve(four, second, second_error));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first_error, second_error);
    EXPECT_LT(first_error, 1e-3);
    EXPECT_LT(mean_ray_error(four, first), 1e-3);
}

TEST(pose_solver, coplanar_points_and_ray_length)
{
    const matrix34 truth = make_pose(vector3{{-0.2, 0.4, 0.1}}, vector3{{0.1, 0.1, 3.0}});
    std::vector<vector3> flat = sample_points(10, 8);
    for (vector3& point : flat)
        point[2] = 0.0;
    std::vector<point_ray_pair> pairs = observe(truth, flat);
    matrix34 pose;
    double error = 0.0;
    ASSERT_TRUE(pose_solver().solve(pairs, pose, error));
    EXPECT_LT(pose_distance(pose, truth), 1e-6);

    // The length of a ray does not matter for exact data.
    std::vector<point_ray_pair> longer = observe(truth, sample_points(8, 4));
    matrix34 reference_pose;
    double reference_error = 0.0;
    ASSERT_TRUE(pose_solver().solve(longer, reference_pose, reference_error));
    longer[3].ray *= 5.0;
    ASSERT_TRUE(pose_solver().solve(longer, pose, error));
    EXPECT_LT(pose_distance(pose, reference_pose), 1e-8);
    EXPECT_NEAR(error, reference_error, 1e-9);
}

TEST(pose_solver, ray_rows_follow_the_dominant_axis)
{
    const std::array<double, 4> weights = {0.1, 0.2, 0.3, 0.4};
    for (const vector3& ray : {vector3{{2.0, 0.5, 0.1}}, vector3{{0.5, -2.0, 0.1}}, vector3{{0.1, 0.2, 1.0}},
                               vector3{{1.0, 1.0, 0.5}}, vector3{{0.0, 0.0, 0.0}}}) {
        math::matrix<12, 12, double> normal;
        pose_solver::add_ray_constraints(normal, weights, ray);
        // Whatever rows were chosen, a camera point along the ray satisfies them: N c = 0 for
        // control points all equal to a multiple of the ray.
        math::vector<12, double> controls;
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                controls[3 * k + j] = 2.0 * ray[j];
        const math::vector<12, double> residual = normal * controls;
        EXPECT_LT(residual.length(), 1e-12);
        double trace = 0.0;
        for (int i = 0; i < 12; ++i)
            trace += normal(i, i);
        if (ray.length() == 0.0)
            EXPECT_EQ(trace, 0.0) << "a zero ray adds nothing";
        else
            EXPECT_GT(trace, 0.0);
    }
}

TEST(pose_solver, orientation_fix_and_noisy_data)
{
    const matrix34 truth = make_pose(vector3{{0.05, 0.3, -0.2}}, vector3{{-0.2, 0.3, 6.0}});
    std::vector<point_ray_pair> pairs = observe(truth, sample_points(5, 13));
    pose_solver solver;
    solver.camera_points.resize(5);
    for (size_t i = 0; i < 5; ++i)
        solver.camera_points[i] = pairs[i].ray * (i < 2 ? -1.0 : 1.0); // two of five behind
    solver.camera_controls.assign(4, vector3{{1.0, 2.0, 3.0}});
    solver.orient_in_front(pairs);
    EXPECT_EQ(solver.camera_controls[0][2], -3.0) << "2 of 5 behind is enough to negate";
    EXPECT_GT(solver.camera_points[0].dot(pairs[0].ray), 0.0);

    const std::vector<point_ray_pair> noisy = observe(truth, sample_points(30, 2), 0.002);
    matrix34 pose;
    double error = 0.0;
    ASSERT_TRUE(pose_solver().solve(noisy, pose, error));
    EXPECT_LT(pose_distance(pose, truth), 0.05);
    EXPECT_LT(error, 0.005);
}

// The same pose as OpenCV's EPnP on the same pixels.
TEST(pose_solver, agrees_with_opencv_solve_pnp)
{
    REQUIRE_REFERENCE();
    const double fx = 800.0, fy = 820.0, cx = 640.0, cy = 360.0;
    const matrix34 truth = make_pose(vector3{{0.2, -0.4, 0.1}}, vector3{{0.3, -0.2, 6.0}});
    for (double noise : {0.0, 0.5}) {
        const std::vector<vector3> points = sample_points(25, 17);
        std::vector<double> input = {fx, fy, cx, cy, static_cast<double>(points.size())};
        for (const vector3& point : points)
            input.insert(input.end(), {point[0], point[1], point[2]});
        std::vector<point_ray_pair> pairs;
        std::vector<double> pixels;
        int i = 0;
        for (const vector3& point : points) {
            vector3 camera;
            for (int r = 0; r < 3; ++r)
                camera[r] = truth(r, 0) * point[0] + truth(r, 1) * point[1] + truth(r, 2) * point[2] + truth(r, 3);
            const double u = fx * camera[0] / camera[2] + cx + noise * std::sin(5.0 * i);
            const double v = fy * camera[1] / camera[2] + cy + noise * std::cos(2.0 * i);
            pixels.insert(pixels.end(), {u, v});
            pairs.push_back(point_ray_pair{point, vector3{{(u - cx) / fx, (v - cy) / fy, 1.0}}});
            ++i;
        }
        input.insert(input.end(), pixels.begin(), pixels.end());
        const std::vector<double> reference = test::run_reference("pnp", input);
        ASSERT_EQ(reference.size(), 13u);
        ASSERT_EQ(reference[12], 1.0);
        matrix34 opencv;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                opencv(r, c) = reference[static_cast<size_t>(3 * r + c)];
            opencv(r, 3) = reference[9 + static_cast<size_t>(r)];
        }
        matrix34 pose;
        double error = 0.0;
        ASSERT_TRUE(pose_solver().solve(pairs, pose, error));
        EXPECT_LT(pose_distance(pose, opencv), noise == 0.0 ? 1e-6 : 0.02) << "noise " << noise;
        // Neither is worse than the other by much on the ray error.
        EXPECT_LT(error, mean_ray_error(pairs, opencv) * 1.2 + 1e-9) << "noise " << noise;
    }
}

} // namespace
} // namespace vesk::calibration
