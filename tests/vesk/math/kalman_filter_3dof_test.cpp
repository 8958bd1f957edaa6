#include "vesk/math/kalman_filter_3dof.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

namespace vesk::math {
namespace {

using matrix9 = matrix<9, 9, double>;

// The constant-velocity transition of the tracking owner: position += velocity * dt.
matrix9 constant_velocity(double dt)
{
    matrix9 f = matrix9::identity();
    for (int i = 0; i < 3; ++i)
        f(i, i + 3) = dt;
    return f;
}

TEST(kalman_filter_3dof, starting_values)
{
    const kalman_filter_3dof filter;
    EXPECT_EQ(filter.h, filter.ht.transposed());
    EXPECT_EQ((filter.h * vector<9, double>{{1, 2, 3, 4, 5, 6, 7, 8, 9}}), (vector<3, double>{{1, 2, 3}}));
    EXPECT_EQ(filter.p, matrix9::identity());
    EXPECT_EQ(filter.q, matrix9::identity());
    EXPECT_EQ(filter.r, (matrix<3, 3, double>::identity()));
    EXPECT_EQ(filter.x, (vector<9, double>{}));
}

TEST(kalman_filter_3dof, correction_from_the_starting_values)
{
    kalman_filter_3dof filter;
    filter.correct({{1, 2, 3}});
    // S = 2 I, so K holds 0.5 on the position rows.
    EXPECT_TRUE(test::vectors_near(filter.x, vector<9, double>{{0.5, 1, 1.5, 0, 0, 0, 0, 0, 0}}, 1e-15));
    matrix9 expected = matrix9::identity();
    for (int i = 0; i < 3; ++i)
        expected(i, i) = 0.5;
    EXPECT_TRUE(test::matrices_near(filter.p, expected, 1e-15));
}

TEST(kalman_filter_3dof, prediction)
{
    kalman_filter_3dof filter;
    filter.predict(matrix9::identity());
    EXPECT_EQ(filter.x, (vector<9, double>{}));
    EXPECT_EQ(filter.p, matrix9::identity() * 2.0);

    filter.x = {{0, 0, 0, 1, 2, 3, 0, 0, 0}};
    filter.predict(constant_velocity(0.1));
    EXPECT_TRUE(test::vectors_near(filter.x, vector<9, double>{{0.1, 0.2, 0.3, 1, 2, 3, 0, 0, 0}}, 1e-15));
    // The velocity variance leaks into the position: P(0,0) = 2 + dt^2 * 2 + 1 (Q).
    EXPECT_NEAR(filter.p(0, 0), 3.02, 1e-15);
    EXPECT_NEAR(filter.p(0, 3), 0.2, 1e-15);
}

TEST(kalman_filter_3dof, singular_innovation_gives_no_gain)
{
    kalman_filter_3dof filter;
    filter.r = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            filter.p(r, c) = 0.0;
    filter.x = {{1, 1, 1, 2, 2, 2, 0, 0, 0}};
    const kalman_filter_3dof before = filter;
    filter.correct({{10, 20, 30}});
    EXPECT_EQ(filter.x, before.x);
    EXPECT_EQ(filter.p, before.p);
}

TEST(kalman_filter_3dof, tracks_a_steady_motion)
{
    kalman_filter_3dof filter;
    filter.q = matrix9::identity() * 1e-6;
    filter.r = matrix<3, 3, double>::identity() * 1e-4;
    const double dt = 0.016;
    for (int step = 1; step <= 200; ++step) {
        filter.predict(constant_velocity(dt));
        const double t = step * dt;
        filter.correct({{1.0 * t, -2.0 * t, 0.5 * t}});
    }
    EXPECT_TRUE(test::vectors_near(vector<3, double>{{filter.x[3], filter.x[4], filter.x[5]}},
                                   vector<3, double>{{1.0, -2.0, 0.5}}, 1e-2));
}

} // namespace
} // namespace vesk::math
