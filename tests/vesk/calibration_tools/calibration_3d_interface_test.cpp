#include "vesk/calibration_tools/calibration_3d_interface.h"

#include "tests/vesk/calibration_tools/calibration_test_support.h"
#include "vesk/calibration_tools/error_color_ramp.h"
#include "vesk/calibration_tools/report_throttle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::calibration_tools {
namespace {

using test::log_watch;

// Four active points at the given pixels plus inactive ones, without any calibration.
calibration_3d_interface with_pixels(const std::vector<vector3>& pixel_list, const std::vector<bool>& flags)
{
    calibration_3d_interface calibration;
    std::vector<vector3> points(pixel_list.size(), vector3{{0.0, 0.0, 1.0}});
    calibration.set_calibration_mode(2); // calibrates nothing, so the lists stay as given
    calibration.set_correspondences(points, pixel_list, flags, false, false, false);
    return calibration;
}

TEST(calibration_3d_interface, new_interface_has_the_documented_state)
{
    calibration_3d_interface calibration;
    EXPECT_TRUE(calibration.get_points_3d(false).empty());
    EXPECT_EQ(calibration.count_active_points(), 0);
    EXPECT_EQ(calibration.get_c_err(), -1.0);
    EXPECT_EQ(calibration.get_p_err(), -1.0);
    EXPECT_EQ(calibration.get_linked_fixture_id(), -1);
    EXPECT_TRUE(calibration.get_has_lens_shift());
    EXPECT_DOUBLE_EQ(calibration.get_priors_orientation_deviation(), M_PI / 4.0);
    EXPECT_FALSE(calibration.get_is_3d());
    const std::vector<vector2> corners{vector2{{0, 0}}, vector2{{0, 1}}, vector2{{1, 1}}, vector2{{1, 0}}};
    EXPECT_EQ(calibration.get_corner_points(), corners);

    log_watch watch;
    EXPECT_EQ(calibration.get_current_pixel(), vector3{});
    EXPECT_EQ(watch.count(log_level::error, "current_point >= 0 && current_point < (int)pixels.size()"), 1);
    calibration.step_current_point(true);
    EXPECT_EQ(calibration.get_current_point(), 0);
    EXPECT_EQ(calibration.select_nearest_point(vector3{{0.5, 0.5, 1.0}}), 0);
}

TEST(calibration_3d_interface, current_point_moves_and_wraps)
{
    calibration_3d_interface calibration = with_pixels(std::vector<vector3>(4), {false, true, false, true});
    struct wrap_case {
        int index;
        int expected;
    };
    for (const wrap_case& c : {wrap_case{4, 0}, wrap_case{-1, 3}, wrap_case{2, 2}, wrap_case{7, 0}}) {
        calibration.set_current_point_wrapped(c.index);
        EXPECT_EQ(calibration.get_current_point(), c.expected) << c.index;
    }
    calibration.set_current_point(2);
    calibration.set_current_point(4);
    calibration.set_current_point(-1);
    EXPECT_EQ(calibration.get_current_point(), 2);

    // From the last point forward wraps to the first active one; backward skips inactive points.
    calibration.set_current_point(3);
    calibration.step_current_point(true);
    EXPECT_EQ(calibration.get_current_point(), 1);
    calibration.step_current_point(false);
    EXPECT_EQ(calibration.get_current_point(), 3);

    calibration_3d_interface single = with_pixels(std::vector<vector3>(3), {false, true, false});
    single.set_current_point(1);
    single.step_current_point(true);
    EXPECT_EQ(single.get_current_point(), 1);
    calibration_3d_interface none = with_pixels(std::vector<vector3>(3), {false, false, false});
    none.set_current_point(2);
    none.step_current_point(true);
    EXPECT_EQ(none.get_current_point(), 2);

    calibration_3d_interface empty;
    empty.set_current_point_wrapped(-1);
    EXPECT_EQ(empty.get_current_point(), -1);
    empty.set_current_point_wrapped(5);
    EXPECT_EQ(empty.get_current_point(), 0);
}

TEST(calibration_3d_interface, nearest_point_is_active_within_100_and_first_on_ties)
{
    calibration_3d_interface calibration = with_pixels(
        {vector3{{10, 10, 1}}, vector3{{20, 10, 1}}, vector3{{0, 10, 1}}, vector3{{110, 10, 1}}, vector3{{5, 10, 1}}},
        {true, true, true, true, false});
    EXPECT_EQ(calibration.select_nearest_point(vector3{{10, 10, 0}}), 0);
    // Points 0 and 1 are equally near; point 4 is nearer but inactive.
    EXPECT_EQ(calibration.select_nearest_point(vector3{{15, 10, 0}}), 0);
    calibration.set_current_point(2);
    // Point 3 lies exactly 100 away: not chosen, the current point stays.
    EXPECT_EQ(calibration.select_nearest_point(vector3{{210, 10, 0}}), 2);
    EXPECT_EQ(calibration.select_nearest_point(vector3{{209, 10, 0}}), 3);
}

TEST(calibration_3d_interface, set_points_orders_around_the_vertical_axis)
{
    calibration_3d_interface calibration;
    // Angles atan2(x, z): 0.5 rad, 0 rad (two heights, 0.005 rad apart), -0.5 rad.
    const vector3 right{{std::sin(0.5), 0.0, std::cos(0.5)}};
    const vector3 front_high{{0.0, 2.0, 1.0}};
    const vector3 front_low{{std::tan(0.005), -1.0, 1.0}};
    const vector3 left{{std::sin(-0.5), 3.0, std::cos(-0.5)}};
    calibration.set_points({right, front_high, left, front_low}, false);
    const std::vector<vector3> expected{left, front_low, front_high, right};
    EXPECT_EQ(calibration.get_points_3d(false), expected);
    EXPECT_EQ(calibration.get_pixels(), std::vector<vector3>(4, vector3{{0, 0, 1}}));
    EXPECT_EQ(calibration.count_active_points(), 0);
    EXPECT_EQ(calibration.get_current_point(), 0);

    // A chain of points each 0.006 rad from the next is no strict weak order under the "within 0.01"
    // rule; the sort must still be a permutation, grouped by angle and ordered by height inside.
    std::vector<vector3> chain;
    for (int i = 0; i < 200; ++i) {
        const double a = 0.006 * i;
        chain.push_back(vector3{{std::sin(a), static_cast<double>((i * 37) % 11), std::cos(a)}});
    }
    chain.push_back(vector3{{std::nan(""), 0.0, 1.0}});
    calibration.set_points(chain, false);
    std::vector<vector3> sorted = calibration.get_points_3d(false);
    ASSERT_EQ(sorted.size(), chain.size());
    EXPECT_TRUE(std::isnan(sorted.back()[0]));
    sorted.pop_back();
    chain.pop_back();
    auto key = [](const vector3& v) { return std::make_pair(v[1], v[0]); };
    std::sort(sorted.begin(), sorted.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    std::sort(chain.begin(), chain.end(), [&](auto& a, auto& b) { return key(a) < key(b); });
    EXPECT_EQ(sorted, chain);
}

TEST(calibration_3d_interface, add_point_appends_an_inactive_zero_point)
{
    calibration_3d_interface calibration =
        with_pixels(std::vector<vector3>(3, vector3{{0.5, 0.5, 1}}), {true, true, true});
    calibration.add_point();
    EXPECT_EQ(calibration.get_current_point(), 3);
    EXPECT_EQ(calibration.get_points_3d(false)[3], vector3{});
    EXPECT_EQ(calibration.get_pixels()[3], vector3{});
    EXPECT_FALSE(calibration.get_is_active()[3]);
}

TEST(calibration_3d_interface, activating_a_point_takes_its_projection_once_four_are_active)
{
    const std::vector<vector3> points = test::box_points();
    calibration_3d_interface calibration = test::calibrated_interface(points);
    ASSERT_TRUE(calibration.get_is_3d());
    const std::vector<vector3> exact = test::images_of(test::synthetic_camera(), points);

    calibration.set_current_point(2);
    calibration.set_current_point_active(false, vector3{{0.9, 0.9, 0.0}});
    calibration.set_current_pixel(vector3{{0.1, 0.1, 1.0}}, false);
    // Still more than four active: the pixel becomes the projection of the point.
    calibration.set_current_point_active(true, vector3{{0.9, 0.9, 0.0}});
    EXPECT_NEAR(calibration.get_current_pixel()[0], exact[2][0], 1e-6);
    EXPECT_NEAR(calibration.get_current_pixel()[1], exact[2][1], 1e-6);
    EXPECT_EQ(calibration.get_current_pixel()[2], 1.0);

    // Setting the flag it already has changes nothing.
    calibration.set_current_pixel(vector3{{0.2, 0.2, 1.0}}, false);
    calibration.set_current_point_active(true, vector3{{0.9, 0.9, 0.0}});
    EXPECT_EQ(calibration.get_current_pixel(), (vector3{{0.2, 0.2, 1.0}}));

    // With three active points the fourth takes the caller's pixel.
    calibration_3d_interface few;
    few.set_correspondences(points, exact, {true, true, true, false, false, false, false, false}, false, false, false);
    few.set_current_point(3);
    few.set_current_point_active(true, vector3{{0.25, 0.75, 0.0}});
    EXPECT_EQ(few.get_current_pixel(), (vector3{{0.25, 0.75, 1.0}}));
}

TEST(calibration_3d_interface, projection_divides_only_by_a_usable_depth_and_refuses_non_finite_results)
{
    calibration_3d_interface calibration;
    // Identity projection: w = z.
    const vector3 on_plane = calibration.project_point(vector3{{0.3, 0.4, 0.0}}, false, false);
    EXPECT_EQ(on_plane, (vector3{{0.3, 0.4, 0.0}}));
    const vector3 divided = calibration.project_point(vector3{{1.0, 2.0, 4.0}}, false, false);
    EXPECT_EQ(divided, (vector3{{0.25, 0.5, 4.0}}));

    // The first non-finite result is reported at once; an immediate second one is throttled.
    log_watch watch;
    const double huge = std::numeric_limits<double>::max();
    EXPECT_EQ(calibration.project_point(vector3{{huge, 0.0, 1e-10}}, false, false), (vector3{}));
    EXPECT_EQ(watch.count(log_level::error, "Point projection infinite or nan detected :  "), 1);
    EXPECT_EQ(calibration.project_point(vector3{{huge, huge, 1e-10}}, false, false), (vector3{}));
    EXPECT_EQ(watch.count(log_level::error, "Point projection infinite or nan detected :  "), 1);
}

TEST(calibration_3d_interface, report_throttle_allows_the_first_and_then_one_per_period)
{
    report_throttle throttle(1000);
    EXPECT_TRUE(throttle.allow(5000));
    EXPECT_FALSE(throttle.allow(5001));
    EXPECT_FALSE(throttle.allow(6000));
    EXPECT_TRUE(throttle.allow(6001));
    EXPECT_FALSE(throttle.allow(6500));
}

TEST(calibration_3d_interface, unprojection_inverts_the_projection)
{
    calibration_3d_interface uncalibrated;
    // Without a projection calibration the pixel is not scaled by the depth: A^-1 (-(u, v, depth)).
    EXPECT_EQ(uncalibrated.unproject_pixel(vector3{{0.25, 0.5, 1.0}}, 3.0, false, false),
              (vector3{{-0.25, -0.5, -3.0}}));

    const calibration_3d_interface calibration = test::calibrated_interface(test::box_points());
    const vector3 world{{0.4, -0.3, 0.6}};
    const vector3 image = calibration.project_point(world, false, false);
    ASSERT_LT(image[2], 0.0);
    const vector3 back = calibration.back_project(vector3{{image[0], image[1], 1.0}}, -image[2], false, false);
    EXPECT_LT(test::distance(back, world), 1e-6);
    EXPECT_LT(test::distance(calibration.get_center(false), test::synthetic_camera().get_center()), 1e-6);
}

TEST(calibration_3d_interface, projection_matrix_depth_terms_follow_the_planes_only_when_calibrated)
{
    calibration_3d_interface fixture;
    fixture.set_calibration_mode(1);
    EXPECT_EQ(fixture.get_projection_matrix(0.5, 50.0), matrix4::identity());

    calibration_3d_interface calibration = test::calibrated_interface(test::box_points());
    const matrix4& gl = calibration.get_projection_matrix(1.0, 3.0);
    EXPECT_DOUBLE_EQ(gl(2, 2), -2.0);
    EXPECT_DOUBLE_EQ(gl(2, 3), -3.0);
}

TEST(calibration_3d_interface, lens_shift_use_depends_on_the_kind_of_calibration)
{
    calibration_3d_interface fixture;
    fixture.set_calibration_mode(1);
    fixture.set_has_lens_shift(false);
    EXPECT_FALSE(fixture.uses_lens_shift());
    fixture.set_has_lens_shift(true);
    EXPECT_TRUE(fixture.uses_lens_shift());

    calibration_3d_interface projector = with_pixels(std::vector<vector3>(4), {true, true, true, false});
    projector.set_calibration_mode(0);
    EXPECT_FALSE(projector.uses_lens_shift());
    calibration_3d_interface enough = with_pixels(std::vector<vector3>(4), {true, true, true, true});
    enough.set_calibration_mode(0);
    EXPECT_TRUE(enough.uses_lens_shift());
}

TEST(calibration_3d_interface, lens_mapping_round_trips_and_is_exact_without_distortion)
{
    calibration_3d_interface calibration = test::calibrated_interface(test::box_points());
    const vector2 pixel{{0.3141592653589793, 0.2718281828459045}};
    EXPECT_EQ(calibration.undistort_pixel(pixel), pixel);
    EXPECT_EQ(calibration.distort_pixel(pixel), pixel);

    // The fisheye model applies with zero coefficients: with identity intrinsics radius r becomes atan(r).
    calibration_3d_interface fisheye;
    fisheye.set_distortion_model(1);
    const vector2 distorted = fisheye.distort_point(0.6, 0.8);
    EXPECT_NEAR(std::hypot(distorted[0], distorted[1]), std::atan(1.0), 1e-12);
    EXPECT_NEAR(distorted[0] / distorted[1], 0.75, 1e-12);

    for (int model : {0, 1}) {
        calibration.set_distortion_model(model);
        calibration.set_distortion_k1(-0.08);
        calibration.set_distortion_k2(0.01);
        EXPECT_TRUE(calibration.has_lens_distortion());
        const vector2 there = calibration.distort_pixel(pixel);
        EXPECT_GT(std::hypot(there[0] - pixel[0], there[1] - pixel[1]), 1e-4) << model;
        const vector2 back = calibration.undistort_pixel(there);
        EXPECT_NEAR(back[0], pixel[0], 1e-9) << model;
        EXPECT_NEAR(back[1], pixel[1], 1e-9) << model;
    }
    calibration.set_distortion_model(0);
    calibration.set_distortion_k1(std::nan(""));
    calibration.set_distortion_k2(0.0);
    EXPECT_TRUE(calibration.has_lens_distortion());
}

TEST(calibration_3d_interface, view_parameters_and_field_of_view)
{
    calibration_3d_interface uncalibrated;
    double x = 7, y = 7, fov = 7, ratio = 7;
    EXPECT_FALSE(uncalibrated.get_view_parameters(x, y, fov, ratio));
    EXPECT_EQ(x, 7);

    calibration_3d_interface calibration = test::calibrated_interface(test::box_points());
    ASSERT_TRUE(calibration.get_view_parameters(x, y, fov, ratio));
    EXPECT_NEAR(x, 0.02, 1e-6);
    EXPECT_NEAR(y, -0.03, 1e-6);
    EXPECT_NEAR(ratio, 1.1, 1e-6);
    EXPECT_NEAR(fov, 2.0 * (M_PI / 2.0 - std::atan(2.0 * 1.2 * 1.1)) * 180.0 / M_PI, 1e-5);

    const matrix34 before = calibration.get_affine_matrix();
    calibration.set_field_of_view(180.0);
    calibration.set_field_of_view(0.0);
    EXPECT_EQ(calibration.get_affine_matrix(), before);
    calibration.set_field_of_view(40.0);
    ASSERT_TRUE(calibration.get_view_parameters(x, y, fov, ratio));
    EXPECT_NEAR(fov, 40.0, 1e-6);
    EXPECT_NEAR(ratio, 1.1, 1e-6);
}

TEST(calibration_3d_interface, errors_of_too_few_or_unseen_points)
{
    const std::vector<vector3> points = test::box_points();
    calibration_3d_interface calibration = test::calibrated_interface(points);
    EXPECT_LT(calibration.get_c_err(), 1e-9);
    EXPECT_LT(calibration.compute_error(), 1e-9);

    calibration_3d_interface three = calibration;
    three.set_correspondences(points, test::images_of(test::synthetic_camera(), points),
                              {true, true, true, false, false, false, false, false}, false, false, false);
    EXPECT_EQ(three.compute_error(), 500.0);

    // Four active points whose projections all fall outside the image.
    std::vector<vector3> far_points;
    for (const vector3& p : points)
        far_points.push_back(p + vector3{{50.0, 0.0, 0.0}});
    calibration_3d_interface outside = calibration;
    outside.set_correspondences(far_points, std::vector<vector3>(points.size(), vector3{{0.5, 0.5, 1.0}}),
                                {true, true, true, true, false, false, false, false}, false, false, false);
    EXPECT_EQ(outside.compute_error(), 1000.0);
}

TEST(calibration_3d_interface, error_color_ramp_runs_green_yellow_red)
{
    struct ramp_case {
        double value;
        std::array<double, 4> colour;
    };
    for (const ramp_case& c : {ramp_case{0.5, {0.5, 1, 0, 1}}, ramp_case{1.5, {1, 0.5, 0, 1}},
                               ramp_case{-1, {0, 1, 0, 1}}, ramp_case{3, {1, 0, 0, 1}}, ramp_case{1, {1, 1, 0, 1}}})
        EXPECT_EQ(error_color_ramp(c.value, 0, 1, 2), c.colour) << c.value;
}

} // namespace
} // namespace vesk::calibration_tools
