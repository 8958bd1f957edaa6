#include "vesk/math/position_filter.h"

#include "math_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::math {
namespace {

using vector3d = vector<3, double>;
using matrix9 = matrix<9, 9, double>;

// The owner's transition for a step of dt seconds: velocity for order 2, acceleration too for order 3.
matrix9 transition(int order, double dt)
{
    matrix9 f = matrix9::identity();
    for (int i = 0; i < 3; ++i) {
        if (order > 1)
            f(i, i + 3) = dt;
        if (order > 2) {
            f(i + 3, i + 6) = dt;
            f(i, i + 6) = dt * dt * 0.5;
        }
    }
    return f;
}

TEST(position_filter, keeps_the_latest_positions_once_per_time_stamp)
{
    position_filter filter;
    filter.max_real_positions_size = 2;
    filter.add_position({{1, 2, 3}}, 1000);
    filter.add_position({{9, 9, 9}}, 1000); // same time stamp: ignored
    ASSERT_EQ(filter.real_positions.size(), 1u);
    EXPECT_EQ(filter.real_positions[0].position, (vector3d{{1, 2, 3}}));
    EXPECT_EQ(filter.last_position, (vector3d{{1, 2, 3}}));

    filter.add_position({{4, 5, 6}}, 1016);
    filter.add_position({{7, 8, 9}}, 1032);
    ASSERT_EQ(filter.real_positions.size(), 2u);
    EXPECT_EQ(filter.real_positions[0].timestamp, 1016);
    EXPECT_EQ(filter.real_positions[1].timestamp, 1032);
    EXPECT_EQ(filter.last_position, (vector3d{{7, 8, 9}}));
    EXPECT_EQ(filter.last_position_time, 1032);

    // A limit of 0 or below keeps nothing but still remembers the last position.
    filter.max_real_positions_size = -1;
    filter.add_position({{1, 1, 1}}, 1048);
    EXPECT_TRUE(filter.real_positions.empty());
    EXPECT_EQ(filter.last_position, (vector3d{{1, 1, 1}}));
}

// An inactive filter differentiates its two newest positions over the last prediction step.
TEST(position_filter, velocity_of_an_inactive_filter)
{
    position_filter filter;
    ASSERT_FALSE(filter.is_active());
    EXPECT_EQ(filter.time_step, 0.016);
    EXPECT_EQ(filter.get_velocity(), (vector3d{}));
    filter.add_position({{0, 0, 0}}, 100);
    EXPECT_EQ(filter.get_velocity(), (vector3d{})) << "one position has no velocity";
    filter.add_position({{0.016, 0, 0}}, 140); // the time stamps do not enter: the step does
    EXPECT_TRUE(test::vectors_near(filter.get_velocity(), vector3d{{1, 0, 0}}, 1e-12));
    EXPECT_EQ(filter.kalman.x, (vector<9, double>{})) << "an inactive filter leaves its state alone";

    filter.time_step = 0.0;
    EXPECT_EQ(filter.get_velocity(), (vector3d{}));

    // Order 1 has no velocity state: even an active filter differentiates.
    filter.time_step = 0.04;
    filter.order = 1;
    filter.extrapolation_time = 0.1;
    filter.add_position({{0.036, 0.02, 0}}, 180);
    EXPECT_TRUE(test::vectors_near(filter.get_velocity(), vector3d{{0.5, 0.5, 0}}, 1e-12));
}

struct motion_case {
    int order;
    vector3d velocity;     // at time 0
    vector3d acceleration; // constant
    double dt;             // seconds between measurements
};

// Positions of a known motion, with a small deterministic jitter, run through the owner's cycle
// (predict, set the step, add the position): the filter's velocity is the motion's.
TEST(position_filter, active_filter_recovers_known_velocities)
{
    const motion_case cases[] = {
        {2, {{0.5, -1.2, 2.0}}, {}, 0.02},
        {2, {{-3.0, 0.0, 0.25}}, {}, 0.1},
        {3, {{0.2, 1.0, -0.5}}, {{0.8, -0.4, 0.0}}, 0.02},
    };
    for (const motion_case& c : cases) {
        SCOPED_TRACE(c.order);
        position_filter filter;
        filter.order = c.order;
        filter.measurement_noise_covariance = 0.001;
        ASSERT_TRUE(filter.is_active());
        filter.kalman.r = matrix<3, 3, double>::identity() * 1e-6;
        filter.kalman.q = {};
        for (int i = 3; i < 3 * c.order; ++i)
            filter.kalman.q(i, i) = 1e-7;
        filter.kalman.p = matrix9::identity() * 100.0;
        const vector3d start{{1.0, 2.0, -0.5}};
        filter.kalman.x[0] = start[0], filter.kalman.x[1] = start[1], filter.kalman.x[2] = start[2];

        const int steps = 300;
        int64_t time_ms = 5000;
        for (int i = 1; i <= steps; ++i) {
            const double t = i * c.dt;
            time_ms += static_cast<int64_t>(std::lround(c.dt * 1000.0));
            filter.kalman.predict(transition(c.order, c.dt));
            filter.time_step = c.dt;
            const double jitter = 1e-4 * std::sin(7.3 * i);
            vector3d position = start + c.velocity * t + c.acceleration * (0.5 * t * t);
            position += vector3d{{jitter, -jitter, 0.5 * jitter}};
            filter.add_position(position, time_ms);
        }
        const double end = steps * c.dt;
        const vector3d expected = c.velocity + c.acceleration * end;
        EXPECT_TRUE(test::vectors_near(filter.get_velocity(), expected, 5e-3));
    }
}

} // namespace
} // namespace vesk::math
