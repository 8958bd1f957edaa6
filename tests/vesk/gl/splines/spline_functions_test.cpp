#include "vesk/gl/splines/smooth_control_points.h"
#include "vesk/gl/splines/spline_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace vesk::gl::splines {
namespace {

std::vector<control_point<2>> points_with_ids(std::initializer_list<int32_t> ids)
{
    std::vector<control_point<2>> points;
    for (int32_t id : ids) {
        points.emplace_back();
        points.back().id = id;
    }
    return points;
}

control_point<2> bezier_end(double x, double y, double in_x, double in_y, double out_x, double out_y)
{
    control_point<2> p;
    p.position = {x, y};
    p.ease_in = {in_x, in_y};
    p.ease_out = {out_x, out_y};
    return p;
}

TEST(spline_functions, next_free_point_id_takes_the_lowest_gap)
{
    struct case_t {
        std::initializer_list<int32_t> ids;
        int32_t expected;
    };
    for (const case_t& c : {case_t{{}, 0}, case_t{{0, 1, 3}, 2}, case_t{{0, 1, 2}, 3}, case_t{{1, 2}, 0},
                            case_t{{3, 0, 1}, 2}, case_t{{-1, -1}, 0}})
        EXPECT_EQ(next_free_point_id(points_with_ids(c.ids)), c.expected);
}

TEST(spline_functions, rotation_and_angles)
{
    const vector2d turned = rotate_vector({1, 0}, std::numbers::pi / 2);
    EXPECT_NEAR(turned.x(), 0, 1e-12);
    EXPECT_NEAR(turned.y(), 1, 1e-12);
    EXPECT_EQ(rotate_vector({0, 0}, 1.0), (vector2d{0, 0}));
    EXPECT_NEAR(signed_angle({1, 0}, {0, 1}), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(signed_angle({1, 0}, {0, -1}), -std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(signed_angle({0, 0}, {0, 1}), 0.0);
    vector2d v{3, 4};
    normalize_vector(v);
    EXPECT_NEAR(v.x(), 0.6, 1e-12);
    vector2d zero{0, 0};
    normalize_vector(zero);
    EXPECT_EQ(zero, (vector2d{0, 0}));
}

TEST(spline_functions, bezier_parameter_search_finds_the_abscissa_of_a_straight_segment)
{
    const auto a = bezier_end(0, 0, 0, 0, 1.0 / 3, 1.0 / 3);
    const auto b = bezier_end(1, 1, 2.0 / 3, 2.0 / 3, 1, 1);
    for (double x : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        const double t = solve_bezier_parameter(a, b, 0.0, 1.0, x, 0.001);
        ASSERT_GE(t, 0.0) << x;
        EXPECT_NEAR(bezier_component(0, 1.0 / 3, 2.0 / 3, 1, t), x, 0.001);
    }
    EXPECT_EQ(solve_bezier_parameter(a, b, 0.0, 1.0, -0.01, 0.001), -1.0);
    EXPECT_EQ(solve_bezier_parameter(a, b, 0.0, 1.0, 1.01, 0.001), -1.0);
}

TEST(spline_functions, bezier_parameter_search_ends_on_input_that_never_meets_the_tolerance)
{
    const auto a = bezier_end(0, 0, 0, 0, 1.0 / 3, 0);
    const auto b = bezier_end(1, 1, 2.0 / 3, 1, 1, 1);
    // A non-finite tolerance or abscissa, and a segment whose x turns back (handles far outside), none of
    // which the halving search can settle: each must come back with -1.
    EXPECT_EQ(solve_bezier_parameter(a, b, 0.0, 1.0, 0.5, 0.0), -1.0);
    EXPECT_EQ(solve_bezier_parameter(a, b, 0.0, 1.0, std::numeric_limits<double>::quiet_NaN(), 0.001), -1.0);
    auto nan_handle = a;
    nan_handle.ease_out = {std::numeric_limits<double>::quiet_NaN(), 0};
    EXPECT_EQ(solve_bezier_parameter(nan_handle, b, 0.0, 1.0, 0.5, 0.001), -1.0);
    const auto wild_a = bezier_end(0, 0, 0, 0, 5, 0);
    const auto wild_b = bezier_end(1, 1, -4, 1, 1, 1);
    const double t = solve_bezier_parameter(wild_a, wild_b, 0.0, 1.0, 0.5, 1e-12);
    EXPECT_TRUE(t == -1.0 || std::fabs(bezier_component(0, 5, -4, 1, t) - 0.5) < 1e-12);
}

TEST(smooth_control_points, three_points_on_a_line)
{
    const auto out = make_smooth_control_points({{0, 0}, {0.5, 0.5}, {1, 1}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[1].ease_in.x(), 0.333335, 1e-9);
    EXPECT_NEAR(out[1].ease_in.y(), 0.333335, 1e-9);
    EXPECT_NEAR(out[1].ease_out.x(), 0.666665, 1e-9);
    EXPECT_NEAR(out[0].ease_out.x(), 0.11111055555, 1e-9);
    EXPECT_NEAR(out[0].ease_out.y(), 0.11111055555, 1e-9);
    EXPECT_NEAR(out[2].ease_in.x(), 0.88888944445, 1e-9);
    EXPECT_NEAR(out[2].ease_in.y(), 0.88888944445, 1e-9);
    EXPECT_EQ(out[0].ease_in, out[0].position);
    EXPECT_EQ(out[1].interpolation_type, 0);
    EXPECT_EQ(out[1].id, -1);
    EXPECT_EQ(out[1].ease_angle, std::numbers::pi);
}

TEST(smooth_control_points, two_points_and_repeated_x)
{
    const auto two = make_smooth_control_points({{0, 0}, {1, 1}});
    EXPECT_NEAR(two[0].ease_out.x(), 0.33333, 1e-12);
    EXPECT_NEAR(two[1].ease_in.y(), 0.66667, 1e-12);
    const auto repeated = make_smooth_control_points({{0, 0}, {0, 0.5}, {1, 1}});
    for (const auto& p : repeated) {
        EXPECT_TRUE(std::isfinite(p.ease_in.x()) && std::isfinite(p.ease_in.y()));
        EXPECT_TRUE(std::isfinite(p.ease_out.x()) && std::isfinite(p.ease_out.y()));
    }
    EXPECT_TRUE(make_smooth_control_points({}).empty());
}

} // namespace
} // namespace vesk::gl::splines
