#include "vesk/calibration_tools/calibration_3d_interface.h"

#include "tests/vesk/calibration_tools/calibration_test_support.h"
#include "vesk/calibration/fixture_calibration.h"
#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/calibration_tools/single_view_solver.h"
#include "vesk/math/matrix_functions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::calibration_tools {
namespace {

using test::log_watch;

double max_reprojection(const calibration_3d_interface& calibration, const std::vector<vector3>& points,
                        const std::vector<vector3>& images)
{
    double worst = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const vector3 p = calibration.project_point(points[i], false, false);
        EXPECT_LT(p[2], 0.0) << "point " << i << " is not in front";
        worst = std::max(worst, std::hypot(p[0] - images[i][0], p[1] - images[i][1]));
    }
    return worst;
}

TEST(calibration_3d_solve, points_in_space_are_resected_and_flat_ones_take_the_plane_construction)
{
    const calibration::projection_model camera = test::synthetic_camera();
    struct solve_case {
        const char* name;
        std::vector<vector3> points;
        bool non_planar;
    };
    std::vector<vector3> six_flat = test::flat_points();
    std::vector<vector3> one_off = six_flat;
    one_off.push_back(vector3{{0.3, -0.2, 0.8}}); // off the plane, well above the 0.1 cosine
    for (const solve_case& c :
         {solve_case{"box", test::box_points(), true},
          solve_case{"four flat", {six_flat.begin(), six_flat.begin() + 4}, false},
          solve_case{"six flat", six_flat, false}, solve_case{"one off the plane", one_off, true}}) {
        const std::vector<vector3> images = test::images_of(camera, c.points);
        calibration_3d_interface calibration;
        calibration.set_correspondences(c.points, images, std::vector<bool>(c.points.size(), true), false, true, false);
        EXPECT_EQ(calibration.is_non_planar(), c.non_planar) << c.name;
        EXPECT_TRUE(calibration.get_is_3d()) << c.name;
        EXPECT_LT(calibration.get_c_err(), 1e-6) << c.name;
        EXPECT_LT(max_reprojection(calibration, c.points, images), 1e-6) << c.name;
        EXPECT_EQ(calibration.get_calibrated_point_count(), c.points.size()) << c.name;
        // Six points on a plane and one off it fix the view's reprojection but not its centre.
        if (std::string(c.name) == "box") {
            EXPECT_LT(test::distance(calibration.get_camera_position(false), camera.get_center()), 1e-6) << c.name;
        }
    }
}

TEST(calibration_3d_solve, three_points_leave_no_calibration_and_bad_lists_change_nothing)
{
    const std::vector<vector3> points = test::box_points();
    const std::vector<vector3> images = test::images_of(test::synthetic_camera(), points);
    calibration_3d_interface calibration;
    calibration.set_correspondences(points, images, {true, true, true, false, false, false, false, false}, false, true,
                                    false);
    EXPECT_EQ(calibration.get_c_err(), -1.0);
    EXPECT_FALSE(calibration.get_is_3d());
    EXPECT_EQ(calibration.get_affine_matrix(), matrix34::identity());

    calibration_3d_interface calibrated = test::calibrated_interface(points);
    const matrix34 before = calibrated.get_affine_matrix();
    log_watch watch;
    calibrated.set_correspondences(points, {images.begin(), images.end() - 1}, std::vector<bool>(points.size(), true),
                                   false, true, false);
    EXPECT_EQ(watch.count(log_level::error, "could not compute calibration, inconsistency in points lists."), 1);
    EXPECT_EQ(watch.count(log_level::error, "source.size() == destination.size()"), 1);
    EXPECT_EQ(calibrated.get_affine_matrix(), before);
    EXPECT_EQ(calibrated.compute_error(), -1.0);
    EXPECT_EQ(watch.count(log_level::error, "could not             compute error, inconsistency in points lists."), 1);
}

class capturing_single_view_solver : public single_view_solver {
public:
    bool solve(const single_view_problem& problem, calibration::projection_model& model) override
    {
        seen = problem;
        model = result;
        return true;
    }
    single_view_problem seen;
    calibration::projection_model result;
};

TEST(calibration_3d_solve, priors_reach_the_solver_as_variances)
{
    const std::vector<vector3> points = test::flat_points();
    const std::vector<vector3> images = test::images_of(test::synthetic_camera(), points);
    calibration_3d_interface calibration;
    calibration.set_priors_position_reference_id(-2);
    calibration.set_priors_transformation_selection(3);
    calibration.set_priors_position(1, 2, 3);
    const double orientation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    calibration.set_priors_orientation(orientation);
    calibration.set_priors_position_deviation(0.5);
    calibration.set_priors_focal_mode(1);
    calibration.set_priors_focal_length(2.0);
    calibration.set_priors_focal_length_deviation(0.1);
    calibration.set_priors_use_lens_shift(true);
    calibration.set_priors_lens_shift(vector2{{0.1, -0.1}});
    calibration.set_priors_lens_shift_deviation(vector2{{0.2, 0.3}});
    calibration.set_lens_distortion(true);
    calibration.set_priors_lens_distortion(vector2{{-0.1, 0.02}});
    calibration.set_priors_lens_distortion_deviation(vector2{{0.05, 0.01}});
    calibration.set_priors_lens_type(1);

    // Without a registered solver the view is calibrated from its points alone, and the log says so.
    {
        log_watch watch;
        calibration_3d_interface copy = calibration;
        copy.set_correspondences(points, images, std::vector<bool>(points.size(), true), false, true, false);
        EXPECT_EQ(watch.count(log_level::error, "the calibration with priors is not available"), 1);
        EXPECT_TRUE(copy.get_is_3d());
        EXPECT_LT(copy.get_c_err(), 1e-6);
    }

    auto solver = std::make_shared<capturing_single_view_solver>();
    solver->result = test::synthetic_camera();
    solver->result.set_distortion_model(1);
    solver->result.set_distortion(vector2{{-0.05, 0.01}});
    single_view_solver::set_instance(solver);
    calibration.set_correspondences(points, images, std::vector<bool>(points.size(), true), false, true, false);
    single_view_solver::set_instance(nullptr);

    const single_view_problem& seen = solver->seen;
    EXPECT_EQ(seen.point_configuration, 1); // flat points
    EXPECT_TRUE(seen.has_position_prior);
    EXPECT_EQ(seen.position_mean, (vector3{{1, 2, 3}}));
    EXPECT_DOUBLE_EQ(seen.position_variance, 0.25);
    EXPECT_TRUE(seen.has_orientation_prior);
    EXPECT_EQ(seen.orientation_mean(0, 1), -1.0); // transposed
    EXPECT_DOUBLE_EQ(seen.orientation_variance, M_PI / 4.0 * M_PI / 4.0);
    EXPECT_DOUBLE_EQ(seen.focal_mean, 2.0);
    EXPECT_NEAR(seen.focal_variance, 0.04, 1e-15);
    EXPECT_NEAR(seen.principal_point_mean[0], 0.6, 1e-15);
    EXPECT_NEAR(seen.principal_point_variance[1], 0.09, 1e-15);
    EXPECT_NEAR(seen.distortion_variance[0], 0.0025, 1e-15);
    EXPECT_NEAR(seen.distortion_variance[1], 0.0001, 1e-15);
    EXPECT_EQ(seen.lens_type, 1);
    ASSERT_EQ(seen.observations.size(), points.size());
    EXPECT_DOUBLE_EQ(seen.observations.at(2).variance, 0.0009765625 * 0.0009765625);
    EXPECT_EQ(seen.points.at(2).variance, vector3{});

    EXPECT_TRUE(calibration.get_is_3d());
    EXPECT_EQ(calibration.get_distortion_model(), 1);
    EXPECT_DOUBLE_EQ(calibration.get_distortion_k1(), -0.05);
    EXPECT_EQ(calibration.get_affine_matrix(), test::synthetic_camera().get_projection_matrix() * -1.0);
}

// A DMX fixture: pan 0..540 degrees (inverted control), tilt 0..270 degrees, clockwise panning, at
// pan 90 and tilt 45 now.
class fake_fixture : public fixture_data_source {
public:
    void get_fixture_pan_tilt_range(int32_t, double& pan_min, double& pan_max, double& tilt_min,
                                    double& tilt_max) override
    {
        pan_min = 0;
        pan_max = 540;
        tilt_min = 0;
        tilt_max = 270;
    }
    double get_fixture_pan(int32_t) override { return 90.0; }
    double get_fixture_tilt(int32_t) override { return 45.0; }
    bool is_fixture_pan_inverted(int32_t) override { return true; }
    bool is_fixture_tilt_inverted(int32_t) override { return false; }
    bool is_fixture_pan_reversed(int32_t) override { return true; }
};

TEST(calibration_3d_solve, fixture_calibration_turns_pan_and_tilt_positions_into_a_pose)
{
    // A fixture placed by a known pose; each point's position is the pan and tilt fraction that aims
    // the beam (H (0, 1, 0), H = Ry(-pan) Rx(tilt)) at it, as the DMX controls hold them.
    const double turn = 0.4;
    matrix34 pose = matrix34::identity();
    pose(0, 0) = std::cos(turn), pose(0, 2) = std::sin(turn), pose(2, 0) = -std::sin(turn), pose(2, 2) = std::cos(turn);
    pose(0, 3) = 0.5, pose(1, 3) = -1.0, pose(2, 3) = 2.0;
    const std::vector<vector3> points = test::box_points();
    std::vector<vector3> positions;
    for (const vector3& p : points) {
        const vector3 d = math::vector3_normalized(math::transform_point(pose, p));
        const double tilt = std::acos(d[1]);
        double pan = -std::atan2(d[0], d[2]); // clockwise panning
        if (pan < 0.0)
            pan += 2.0 * M_PI;
        const double a = pan * 180.0 / M_PI / 540.0;
        const double b = tilt * 180.0 / M_PI / 270.0;
        positions.push_back(vector3{{1.0 - a, 1.0 - b, 1.0}}); // pan inverted, tilt not
    }
    calibration_3d_interface calibration;
    calibration.set_calibration_mode(1);
    calibration.set_linked_fixture_id(12);

    {
        log_watch watch;
        calibration.set_correspondences(points, positions, std::vector<bool>(points.size(), true), false, true, false);
        EXPECT_EQ(watch.count(log_level::error, "the DMX fixture data is not available"), 1);
        EXPECT_EQ(calibration.get_affine_matrix(), matrix34::identity());
        EXPECT_EQ(calibration.get_c_err(), -1.0);
    }

    fixture_data_source::set_instance(std::make_shared<fake_fixture>());
    calibration.compute_calibration();
    calibration_3d_interface posed = calibration;
    posed.set_pose(matrix34::identity());
    posed.init_from_fixture();
    fixture_data_source::set_instance(nullptr);

    EXPECT_LT(calibration.get_c_err(), 1e-6);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(calibration.get_affine_matrix()[i], -pose[i], 1e-6) << i;
    EXPECT_NEAR(calibration.get_principal_point()[0], 0.0, 1e-6); // beam offsets
    EXPECT_FALSE(calibration.get_is_3d());
    // The present angles (pan 90 on the inverted control is 450) give the pose.
    const matrix3 head = calibration::fixture_head_rotation(450.0 * M_PI / 180.0, 45.0 * M_PI / 180.0, true);
    EXPECT_EQ(calibration.get_pose_transform()(0, 2), head(0, 2));
    EXPECT_EQ(posed.get_pose_transform(), calibration.get_pose_transform());
}

TEST(calibration_3d_solve, clean_closest_points_removes_pairs_seen_together_but_far_apart)
{
    for (const double separation : {0.05, 0.2}) {
        std::vector<vector3> points = test::box_points();
        std::vector<vector3> images = test::images_of(test::synthetic_camera(), points);
        points.push_back(points[0] + vector3{{0.0, 0.0, separation}});
        images.push_back(images[0]);
        calibration_3d_interface calibration;
        matrix34 freeze = matrix34::identity();
        freeze(0, 3) = 0.25; // points are kept in their own frame
        calibration.set_transformation_freeze(freeze, false);
        calibration.set_correspondences(points, images, std::vector<bool>(points.size(), true), false, true, false);
        log_watch watch;
        calibration.clean_closest_points(0.01, 0.1);
        EXPECT_EQ(calibration.get_points_3d(false), points);
        if (separation < 0.1) {
            EXPECT_EQ(watch.count(log_level::info, "No points removed"), 1);
            EXPECT_EQ(calibration.count_active_points(), 9);
        } else {
            EXPECT_EQ(watch.count(log_level::info, "Removed : 2 points,  left : 7"), 1);
            EXPECT_FALSE(calibration.get_is_active()[0]);
            EXPECT_FALSE(calibration.get_is_active()[8]);
        }
    }
}

TEST(calibration_3d_solve, remove_worst_point_pair_drops_an_outlier)
{
    std::vector<vector3> points = test::box_points();
    points.push_back(vector3{{0.2, 0.2, 0.3}});
    std::vector<vector3> images = test::images_of(test::synthetic_camera(), points);
    images[3][0] += 0.05;
    calibration_3d_interface calibration;
    calibration.set_correspondences(points, images, std::vector<bool>(points.size(), true), false, true, false);
    const double before = calibration.get_c_err();
    const double after = calibration.remove_worst_point_pair();
    EXPECT_LT(after, before);
    EXPECT_FALSE(calibration.get_is_active()[3]);
    EXPECT_EQ(calibration.count_active_points(), 7);
}

TEST(calibration_3d_solve, pose_corrections_find_a_moved_object_and_store_a_reprojection_error)
{
    const std::vector<vector3> points = test::box_points();
    calibration_3d_interface calibration = test::calibrated_interface(points);
    const std::vector<vector3> images = test::images_of(test::synthetic_camera(), points);

    // Points exactly on their rays: every correction is the identity.
    calibration.fit_pose_to_rays(points, images, true);
    EXPECT_LT(test::distance(math::transform_point(calibration.get_pose_transform(), points[1]), points[1]), 1e-9);
    EXPECT_LT(calibration.get_p_err(), 1e-9);
    calibration.refine_pose(points, images, {}, false, true);
    EXPECT_LT(test::distance(math::transform_point(calibration.get_pose_transform(), points[1]), points[1]), 1e-4);

    // The tracked object moved by 1.5 along x: the pose carries the stored points onto it.
    std::vector<vector3> moved_images(points.size());
    const calibration::projection_model camera = test::synthetic_camera();
    for (size_t i = 0; i < points.size(); ++i) {
        const calibration::vector2 image = camera.project(points[i] + vector3{{0.3, 0.0, 0.0}});
        moved_images[i] = vector3{{image[0], image[1], 1.0}};
    }
    calibration.set_pose(matrix34::identity());
    const double error = calibration.compute_robust_pose(points, moved_images, 3);
    EXPECT_LT(test::distance(math::transform_point(calibration.get_pose_transform(), points[2]),
                             points[2] + vector3{{0.3, 0.0, 0.0}}),
              1e-3);
    // The stored error is the reprojection error of the pose, not the size of the correction.
    EXPECT_EQ(error, calibration.get_p_err());
    EXPECT_LT(error, 1e-4);
    EXPECT_NEAR(error, calibration.compute_error_for(points, moved_images, true, 0), 1e-15);

    // No iterations: the previous pose and error come back.
    const matrix34 pose = calibration.get_pose_transform();
    calibration.compute_robust_pose(points, images, 0);
    EXPECT_EQ(calibration.get_pose_transform(), pose);
    EXPECT_EQ(calibration.get_p_err(), error);
}

} // namespace
} // namespace vesk::calibration_tools
