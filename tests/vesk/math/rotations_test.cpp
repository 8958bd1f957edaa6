#include "vesk/math/projection.h"
#include "vesk/math/rotations.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk::math {
namespace {

using matrix3 = matrix<3, 3, double>;
const double pi = std::acos(-1.0);

matrix3 matrix_of(const quaternion& q)
{
    return {{1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y - q.w * q.z), 2 * (q.x * q.z + q.w * q.y),
             2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z - q.w * q.x),
             2 * (q.x * q.z - q.w * q.y), 2 * (q.y * q.z + q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y)}};
}

matrix<4, 4, double> embed(const matrix3& m)
{
    matrix<4, 4, double> result = matrix<4, 4, double>::identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result(r, c) = m(r, c);
    return result;
}

TEST(quaternion_from_matrix, every_branch_gives_the_same_rotation_back)
{
    struct rotation_case {
        const char* name;
        matrix3 rotation;
    };
    const rotation_case cases[] = {
        {"identity (positive trace)", matrix3::identity()},
        {"generic", test::axis_rotation(0, 0.4) * test::axis_rotation(1, -0.9) * test::axis_rotation(2, 2.1)},
        {"half turn about X", test::axis_rotation(0, pi)},
        {"half turn about Y", test::axis_rotation(1, pi)},
        {"half turn about Z", test::axis_rotation(2, pi)},
        {"near half turn about a diagonal", test::axis_rotation(2, 0.1) * test::axis_rotation(0, 3.0)},
    };
    for (const auto& c : cases) {
        const quaternion q = quaternion_from_matrix(c.rotation);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-12) << c.name;
        EXPECT_TRUE(test::matrices_near(matrix_of(q), c.rotation, 1e-12)) << c.name;
    }

    EXPECT_EQ(quaternion_from_matrix(matrix3::identity()), (quaternion{0, 0, 0, 1}));
    const quaternion half_y = quaternion_from_matrix(matrix3{{-1, 0, 0, 0, 1, 0, 0, 0, -1}});
    EXPECT_EQ(half_y, (quaternion{0, 1, 0, 0}));

    matrix3 nan_matrix;
    for (double& value : nan_matrix.data_)
        value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(quaternion_from_matrix(nan_matrix), (quaternion{0, 0, 0, 1}));
}

TEST(matrix_to_euler, every_order_code_rebuilds_the_rotation)
{
    static constexpr int next_axis[4] = {1, 2, 0, 1};
    const matrix3 rotation = test::axis_rotation(2, 0.3) * test::axis_rotation(0, -0.5) * test::axis_rotation(1, 0.8);
    for (int order = 0; order < 24; ++order) {
        const bool rotating = (order & 1) != 0;
        const bool repetition = (order & 2) != 0;
        const int parity = (order >> 2) & 1;
        const int i = (order >> 3) & 3;
        const int j = next_axis[i + parity];
        const int k = repetition ? i : next_axis[i + 1 - parity];

        double a = 0, b = 0, c = 0;
        matrix_to_euler(embed(rotation), order, a, b, c);
        // Static axes: about i by a, then j by b, then k by c. Rotating axes: the same with the
        // first and last angle exchanged.
        const matrix3 rebuilt = rotating
                                    ? test::axis_rotation(k, a) * test::axis_rotation(j, b) * test::axis_rotation(i, c)
                                    : test::axis_rotation(k, c) * test::axis_rotation(j, b) * test::axis_rotation(i, a);
        EXPECT_TRUE(test::matrices_near(rebuilt, rotation, 1e-12)) << "order " << order;
    }
}

TEST(matrix_to_euler, order_21_reads_angles_about_x_y_z_and_zeroes_x_in_gimbal_lock)
{
    double a = 0, b = 0, c = 0;
    const matrix3 free = test::axis_rotation(0, 0.2) * test::axis_rotation(1, -0.6) * test::axis_rotation(2, 1.4);
    matrix_to_euler(embed(free), euler_order_xyz_rotating, a, b, c);
    EXPECT_NEAR(a, 0.2, 1e-12);
    EXPECT_NEAR(b, -0.6, 1e-12);
    EXPECT_NEAR(c, 1.4, 1e-12);

    const matrix3 locked = test::axis_rotation(0, 0.2) * test::axis_rotation(1, pi / 2) * test::axis_rotation(2, 1.4);
    matrix_to_euler(embed(locked), euler_order_xyz_rotating, a, b, c);
    EXPECT_EQ(a, 0.0);
    EXPECT_NEAR(b, pi / 2, 1e-12);
    EXPECT_NEAR(c, 1.6, 1e-12); // the X and Z turns merge into one about Z
}

TEST(quaternion_to_euler, turn_about_z_and_unnormalised_quaternions)
{
    for (double theta : {0.0, 0.5, -1.2, 3.0}) {
        const quaternion q{0, 0, std::sin(theta / 2), std::cos(theta / 2)};
        EXPECT_TRUE(test::vectors_near(quaternion_to_euler(q, 21), vector<3, double>{{0, 0, theta}}, 1e-12)) << theta;
        const quaternion scaled{0, 0, 5 * q.z, 5 * q.w};
        EXPECT_TRUE(test::vectors_near(quaternion_to_euler(scaled, 21), vector<3, double>{{0, 0, theta}}, 1e-12));
    }
    // The zero quaternion reads as the identity.
    EXPECT_EQ(quaternion_to_euler(quaternion{0, 0, 0, 0}, 21), (vector<3, double>{}));
}

TEST(focal_from_fov, normalised_focal_lengths)
{
    EXPECT_NEAR(focal_from_fov(90), 0.5, 1e-15);
    EXPECT_NEAR(focal_from_fov(60), 0.5 * std::sqrt(3.0), 1e-15);
    EXPECT_NEAR(focal_from_fov(120), 0.5 / std::sqrt(3.0), 1e-15);
}

} // namespace
} // namespace vesk::math
