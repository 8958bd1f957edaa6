// The computing operations of the 3D calibration interface: projector/camera and fixture calibration,
// pose corrections and point cleaning.
#include "vesk/calibration_tools/calibration_3d_interface.h"

#include "vesk/calibration/direction_pose_estimator.h"
#include "vesk/calibration/dlt_resection.h"
#include "vesk/calibration/fixture_calibration.h"
#include "vesk/calibration/homography_estimator.h"
#include "vesk/calibration_tools/fit_rigid_pose.h"
#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/calibration_tools/single_view_solver.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/math/svd.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace vesk::calibration_tools {

namespace calibration_3d_solve_detail {

constexpr double pi = 3.14159265358979323846;
constexpr const char* inconsistent_lists =
    "calibration_3d_interface::compute_calibration : could not compute calibration, inconsistency in points lists.";

// F = diag(1, -1, -1) * m: from the OpenGL view frame (y up, z backward) to the camera frame.
matrix34 flip_yz(const matrix34& m)
{
    matrix34 flipped = m;
    for (int row = 1; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            flipped(row, column) = -m(row, column);
    return flipped;
}

// Unit direction from a to b; zero when they coincide.
vector3 unit_direction(const vector3& a, const vector3& b)
{
    return math::vector3_normalized(b - a);
}

} // namespace calibration_3d_solve_detail

bool calibration_3d_interface::has_priors() const
{
    return priors_position_reference_id != -1 || priors_focal_mode != 0 || priors_use_lens_shift || lens_distortion;
}

void calibration_3d_interface::reset_result()
{
    view_model = calibration::projection_model();
    affine_matrix = matrix34::identity();
    affine_inverse_matrix = matrix34::identity();
    gl_modelview_matrix = matrix34::identity();
    pose_transform = matrix34::identity();
    pose_inv = matrix34::identity();
    gl_projection_matrix = matrix4::identity();
}

void calibration_3d_interface::install_projection(const matrix34& affine)
{
    set_affine_matrix(affine);
    is_3D = true;
    c_err = compute_error();
}

void calibration_3d_interface::compute_calibration()
{
    if (calibration_mode == 0)
        compute_projection_calibration();
    else if (calibration_mode == 1)
        compute_fixture_calibration();
}

void calibration_3d_interface::compute_projection_calibration()
{
    if (points_3d.size() != pixels.size() || points_3d.size() != is_active.size()) {
        log_error << log_module("Dravo") << calibration_3d_solve_detail::inconsistent_lists << log_end();
        return;
    }
    reset_result();
    p_err = 0.0;
    is_3D = false;

    std::vector<vector3> points;
    std::vector<vector3> image_pixels;
    const std::vector<vector3> world = get_points_3d(true);
    for (size_t i = 0; i < world.size(); ++i)
        if (is_active[i]) {
            points.push_back(world[i]);
            image_pixels.push_back(pixels[i]);
        }
    const size_t active = points.size();

    bool solved_with_priors = false;
    if (has_priors()) {
        if (single_view_solver::instance()) {
            compute_projection_with_priors(points, image_pixels);
            solved_with_priors = true;
        } else {
            log_error << log_module("Dravo")
                      << "calibration_3d_interface::compute_calibration : the calibration with priors is not "
                         "available in this build; the view is calibrated from its points alone. Switch its "
                         "priors off to silence this message."
                      << log_end();
        }
    }
    if (!solved_with_priors) {
        if (active > 5 && is_non_planar()) {
            matrix34 projection = matrix34::identity();
            calibration::dlt_resection(points, image_pixels, projection);
            install_projection(projection);
        } else if (active < 4) {
            c_err = -1.0;
        } else {
            compute_planar_projection(points, image_pixels);
        }
    }

    calibrated_point_count = static_cast<uint32_t>(active);
    const int n = static_cast<int>(points_3d.size());
    if (current_point < 0 || current_point >= n)
        current_point = n > 0 ? n - 1 : 0;
}

void calibration_3d_interface::compute_projection_with_priors(const std::vector<vector3>& points,
                                                              const std::vector<vector3>& image_pixels)
{
    single_view_problem problem;
    problem.refine = true;
    if (is_non_planar() && points.size() > 5)
        problem.refine_max_error = 0.009765625;
    else
        problem.point_configuration = 1;
    if (priors_position_reference_id != -1 && (priors_transformation_selection & 1) != 0) {
        problem.has_position_prior = true;
        problem.position_mean = priors_position;
        problem.position_variance = priors_position_deviation * priors_position_deviation;
    }
    if (priors_position_reference_id != -1 && (priors_transformation_selection & 2) != 0) {
        problem.has_orientation_prior = true;
        problem.orientation_mean = priors_orientation.transposed();
        problem.orientation_variance = priors_orientation_deviation * priors_orientation_deviation;
    }
    if (priors_focal_mode != 0) {
        problem.focal_mean = priors_focal_length;
        const double deviation = priors_focal_length * priors_focal_length_deviation;
        problem.focal_variance = deviation * deviation;
    }
    if (priors_use_lens_shift) {
        problem.principal_point_mean = vector2{{priors_lens_shift[0] + 0.5, priors_lens_shift[1] + 0.5}};
        problem.principal_point_variance = vector2{{priors_lens_shift_deviation[0] * priors_lens_shift_deviation[0],
                                                    priors_lens_shift_deviation[1] * priors_lens_shift_deviation[1]}};
    }
    // A clicked pixel is trusted to about one pixel of a 1024-wide image.
    const double pixel_deviation = 0.0009765625;
    for (size_t i = 0; i < points.size(); ++i) {
        problem.observations[i] = {image_pixels[i][0], image_pixels[i][1], pixel_deviation * pixel_deviation};
        problem.points[i] = {points[i], vector3{}};
    }
    if (lens_distortion) {
        problem.distortion_mean = priors_lens_distortion;
        problem.distortion_variance =
            vector2{{priors_lens_distortion_deviation[0] * priors_lens_distortion_deviation[0],
                     priors_lens_distortion_deviation[1] * priors_lens_distortion_deviation[1]}};
    }
    problem.lens_type = priors_lens_type;

    calibration::projection_model model;
    single_view_solver::instance()->solve(problem, model);
    lens_type = model.get_distortion_model();
    lens_K1 = model.get_distortion()[0];
    lens_K2 = model.get_distortion()[1];
    install_projection(model.get_projection_matrix() * -1.0);
}

void calibration_3d_interface::compute_planar_projection(const std::vector<vector3>& points,
                                                         const std::vector<vector3>& image_pixels)
{
    const size_t n = points.size();
    // The plane through the points: centroid and principal axes of their sample covariance.
    vector3 centroid{};
    for (const vector3& p : points)
        centroid += p;
    centroid *= 1.0 / static_cast<double>(n);
    matrix3 covariance{};
    for (const vector3& p : points)
        covariance += math::outer_product(p - centroid, p - centroid);
    covariance *= 1.0 / static_cast<double>(n - 1);
    math::svd decomposition(covariance);
    decomposition.decompose();
    decomposition.reorder();
    matrix3 axes = decomposition.u;
    if (math::determinant_3x3(axes) < 0.0)
        for (int r = 0; r < 3; ++r)
            axes(r, 0) = -axes(r, 0);
    matrix34 plane_frame;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            plane_frame(r, c) = axes(r, c);
        plane_frame(r, 3) = centroid[r];
    }
    const matrix34 world_to_plane = math::inverse_affine(plane_frame);

    calibration::homography_points correspondences;
    for (size_t i = 0; i < n; ++i) {
        const vector3 q = math::transform_point(world_to_plane, points[i]);
        correspondences.source[i] = vector3{{q[0], q[1], 0.0}};
        correspondences.target[i] = vector3{{image_pixels[i][0], image_pixels[i][1], 0.0}};
    }
    calibration::homography_estimator estimator;
    matrix3 h = estimator.estimate(correspondences).h;
    // The decomposition leaves the sign of H open; the points lie in front when their homogeneous
    // scale is positive, which is the side the construction below assumes.
    double scale_sum = 0.0;
    for (const auto& [id, source] : correspondences.source)
        scale_sum += h(2, 0) * source[0] + h(2, 1) * source[1] + h(2, 2);
    if (scale_sum < 0.0)
        h *= -1.0;

    matrix34 projection;
    for (int r = 0; r < 3; ++r) {
        projection(r, 0) = h(r, 0);
        projection(r, 1) = h(r, 1);
        projection(r, 3) = h(r, 2);
    }
    const matrix3 g = math::inverse_3x3(h);
    const double w = g(2, 0) * 0.5 + g(2, 1) * 0.5 + g(2, 2);
    const double q = math::determinant_3x3(g) / (w * w * w);
    const double l = q < 0.0 ? -1.0 : 1.0;
    const double big_n = 2.0 * (std::sqrt(std::fabs(q)) + 0.5);
    if (big_n != 0.0 && std::isfinite(big_n)) {
        projection(0, 2) = 0.5 * l / big_n;
        projection(1, 2) = 0.5 * l / big_n;
        projection(2, 2) = l / big_n;
    }
    install_projection(math::multiply_3x4(projection * -1.0, world_to_plane));
}

bool calibration_3d_interface::is_non_planar() const
{
    std::vector<vector3> active;
    for (size_t i = 0; i < points_3d.size() && i < is_active.size(); ++i)
        if (is_active[i])
            active.push_back(points_3d[i]);
    if (active.size() <= 5)
        return false;
    const vector3& origin = active[0];
    const size_t n = active.size();
    size_t i = 1;
    while (i < n && (active[i] - origin).length() <= 0.001)
        ++i;
    if (i >= n || n - (i + 1) < 2)
        return false;
    const vector3 a = calibration_3d_solve_detail::unit_direction(origin, active[i]);
    size_t j = i + 1;
    vector3 normal{};
    for (; j < n; ++j) {
        if ((active[j] - origin).length() <= 0.001)
            continue;
        const vector3 b = calibration_3d_solve_detail::unit_direction(origin, active[j]);
        if (std::fabs(a.dot(b)) < 0.99) {
            normal = math::vector3_normalized(a.cross(b));
            break;
        }
    }
    if (j >= n || n - (j + 1) < 2)
        return false;
    for (size_t k = j + 1; k < n; ++k) {
        if ((active[k] - origin).length() <= 0.001)
            continue;
        const vector3 d = calibration_3d_solve_detail::unit_direction(origin, active[k]);
        if (std::fabs(d.dot(normal)) > 0.1)
            return true;
    }
    return false;
}

void calibration_3d_interface::compute_fixture_calibration()
{
    using calibration_3d_solve_detail::pi;
    if (points_3d.size() != pixels.size() || points_3d.size() != is_active.size()) {
        log_error << log_module("Dravo") << calibration_3d_solve_detail::inconsistent_lists << log_end();
        return;
    }
    const std::shared_ptr<fixture_data_source> source = fixture_data_source::instance();
    if (!source) {
        log_error << log_module("Dravo")
                  << "calibration_3d_interface::compute_calibration : the DMX fixture data is not available, so "
                     "fixture "
                  << linked_fixture_id
                  << " cannot be calibrated; its previous calibration is kept. Start the DMX manager and try again."
                  << log_end();
        return;
    }
    reset_result();

    const int32_t id = linked_fixture_id;
    double pan_min = 0.0, pan_max = 0.0, tilt_min = 0.0, tilt_max = 0.0;
    source->get_fixture_pan_tilt_range(id, pan_min, pan_max, tilt_min, tilt_max);
    const bool pan_inverted = source->is_fixture_pan_inverted(id);
    const bool tilt_inverted = source->is_fixture_tilt_inverted(id);
    const bool clockwise = source->is_fixture_pan_reversed(id);

    std::vector<calibration::fixture_measurement> measurements;
    const std::vector<vector3> world = get_points_3d(true);
    for (size_t i = 0; i < world.size(); ++i) {
        if (!is_active[i])
            continue;
        const double a = pan_inverted ? 1.0 - pixels[i][0] : pixels[i][0];
        const double b = tilt_inverted ? pixels[i][1] : 1.0 - pixels[i][1];
        calibration::fixture_measurement m;
        m.point = world[i];
        m.pan = (pan_min + (pan_max - pan_min) * a) * pi / 180.0;
        m.tilt = (tilt_min + (tilt_max - tilt_min) * b) * pi / 180.0;
        measurements.push_back(m);
    }
    if (measurements.size() < 4)
        return;

    calibration::fixture_calibration_result result;
    if (!calibration::calibrate_fixture({clockwise, has_lens_shift}, measurements, result)) {
        log_warning << log_module("Dravo") << "calibration_3d_interface::compute_calibration : fixture " << id
                    << " could not be placed from its " << static_cast<long long>(measurements.size())
                    << " aims; aim it at more points spread around it and calibrate again." << log_end();
        return;
    }
    c_err = result.error;
    view_model.set_projection_matrix(result.pose);
    affine_matrix = result.pose * -1.0;
    affine_inverse_matrix = math::inverse_affine(affine_matrix);
    if (has_lens_shift)
        lens_shift = result.beam_offsets;

    double pan = source->get_fixture_pan(id);
    double tilt = source->get_fixture_tilt(id);
    if (pan_inverted)
        pan = pan_max - (pan - pan_min);
    if (tilt_inverted)
        tilt = tilt_max - (tilt - tilt_min);
    const matrix3 r = calibration::fixture_head_rotation(pan * pi / 180.0, tilt * pi / 180.0, clockwise);
    matrix34 pose;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            pose(row, column) = r(row, column);
    set_pose(pose);
}

void calibration_3d_interface::refine_pose(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels,
                                           const std::vector<double>& weights, bool bake, bool with_error)
{
    if (!VESK_ASSERT(points.size() == image_pixels.size()))
        return;
    std::vector<calibration::direction_pair> pairs;
    pairs.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const vector2 u = undistort_point(vector2{{image_pixels[i][0], image_pixels[i][1]}});
        pairs.emplace_back(points[i], intrinsics_inverse * vector3{{u[0], u[1], 1.0}});
    }
    const matrix34 start =
        calibration_3d_solve_detail::flip_yz(math::multiply_3x4(gl_modelview_matrix, pose_transform));
    matrix34 optimised = start;
    double error = 0.0;
    calibration::direction_pose_settings settings;
    settings.refine = true;
    calibration::direction_pose_estimator estimator(settings);
    if (!estimator.fit_with_guess(pairs, weights, optimised, error))
        optimised = start;

    if (bake) {
        pose_transform = matrix34::identity();
        pose_inv = matrix34::identity();
        is_3D = true;
        set_affine_matrix(intrinsics * (optimised * -1.0));
    } else {
        const matrix34 view = calibration_3d_solve_detail::flip_yz(gl_modelview_matrix);
        set_pose(math::multiply_3x4(math::inverse_affine(view), optimised));
    }
    if (with_error) {
        p_err = -1.0;
        if (!points.empty())
            (bake ? c_err : p_err) = posed_reprojection_error(points, image_pixels);
    }
}

void calibration_3d_interface::fit_pose_to_rays(const std::vector<vector3>& points,
                                                const std::vector<vector3>& image_pixels, bool with_error)
{
    if (!VESK_ASSERT(points.size() == image_pixels.size()))
        return;
    const vector3 centre = get_camera_position(false);
    std::vector<vector3> targets;
    targets.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const double distance = (points[i] - centre).length();
        // Back-projected at depth -1, so that the direction away from it points into the view.
        const vector3 seen =
            unproject_pixel(vector3{{image_pixels[i][0], image_pixels[i][1], 1.0}}, -1.0, false, false);
        const vector3 u = calibration_3d_solve_detail::unit_direction(centre, seen);
        targets.push_back(centre - u * distance);
    }
    if (points.size() >= 3) {
        matrix34 fitted = pose_transform;
        fit_rigid_pose(fitted, points, targets);
        set_pose(fitted);
    } else if (!points.empty()) {
        vector3 shift{};
        for (size_t i = 0; i < points.size(); ++i)
            shift += targets[i] - points[i];
        shift *= 1.0 / static_cast<double>(points.size());
        matrix34 pose = matrix34::identity();
        for (int r = 0; r < 3; ++r)
            pose(r, 3) = shift[r];
        set_pose(pose);
    }
    if (with_error) {
        p_err = -1.0;
        if (!points.empty())
            p_err = posed_reprojection_error(points, image_pixels);
    }
}

double calibration_3d_interface::compute_robust_pose(const std::vector<vector3>& points,
                                                     const std::vector<vector3>& image_pixels, int iterations)
{
    const matrix34 saved_pose = pose_transform;
    const double saved_error = p_err;
    if (!VESK_ASSERT(points.size() == image_pixels.size()))
        return 0.0;
    const size_t n = points.size();
    if (n <= 3) {
        fit_pose_to_rays(points, image_pixels, true);
        return p_err;
    }

    // Candidates are compared by the size of the correction they make (the smallest wins); the error
    // stored for the winner is its reprojection error, the same measure as every other pose error.
    bool has_best = false;
    double best_score = 0.0;
    matrix34 best_pose = saved_pose;
    auto try_candidate = [&](const std::vector<vector3>& candidate_points,
                             const std::vector<vector3>& candidate_pixels) {
        set_pose(saved_pose);
        refine_pose(candidate_points, candidate_pixels, {}, false, false);
        const double score =
            std::sqrt(pose_transform(0, 3) * pose_transform(0, 3) + pose_transform(1, 3) * pose_transform(1, 3) +
                      pose_transform(2, 3) * pose_transform(2, 3)) /
            1000.0;
        if (std::isfinite(score) && score >= 0.0 && (!has_best || score < best_score)) {
            has_best = true;
            best_score = score;
            best_pose = pose_transform;
        }
    };
    if (iterations > 0) {
        try_candidate(points, image_pixels);
        if (n - 1 > 3)
            for (int k = 0; k < iterations; ++k) {
                std::vector<vector3> subset_points;
                std::vector<vector3> subset_pixels;
                for (size_t i = 0; i + 1 < n; ++i)
                    if (i != static_cast<size_t>(k)) {
                        subset_points.push_back(points[i]);
                        subset_pixels.push_back(image_pixels[i]);
                    }
                try_candidate(subset_points, subset_pixels);
            }
    }
    if (has_best) {
        set_pose(best_pose);
        p_err = posed_reprojection_error(points, image_pixels);
    } else {
        set_pose(saved_pose);
        p_err = saved_error;
    }
    return p_err;
}

void calibration_3d_interface::store_flags_and_recompute(const std::vector<bool>& flags)
{
    // The points stay in their own (object) frame: only the flags change.
    is_active = flags;
    compute_calibration();
}

double calibration_3d_interface::clean_closest_points(double pixel_distance_limit, double point_distance_limit)
{
    log_info << log_module("Dravo") << "Clean Closest Points" << log_end();
    if (!lists_agree())
        return compute_error();
    const std::vector<vector3> world = get_points_3d(true);
    std::vector<bool> active_bool_vec = is_active;
    std::set<size_t> marked;
    for (size_t i = 0; i < world.size(); ++i) {
        if (!is_active[i])
            continue;
        for (size_t j = i + 1; j < world.size(); ++j) {
            if (!is_active[j])
                continue;
            if ((pixels[i] - pixels[j]).length() < pixel_distance_limit &&
                (world[i] - world[j]).length() > point_distance_limit) {
                marked.insert(i);
                marked.insert(j);
            }
        }
    }
    for (const size_t index : marked)
        if (VESK_ASSERT(index < active_bool_vec.size()))
            active_bool_vec[index] = false;
    if (marked.empty()) {
        log_info << log_module("Dravo") << "No points removed" << log_end();
    } else {
        const auto left = std::count(active_bool_vec.begin(), active_bool_vec.end(), true);
        log_info << log_module("Dravo") << "Removed : " << static_cast<long long>(marked.size()) << " points, "
                 << " left : " << static_cast<long long>(left) << log_end();
        store_flags_and_recompute(active_bool_vec);
    }
    return compute_error();
}

double calibration_3d_interface::remove_worst_point_pair()
{
    if (!lists_agree())
        return compute_error();
    std::vector<bool> flags = is_active;
    double best_error = -1.0;
    size_t best_i = 0;
    size_t best_j = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        if (!is_active[i])
            continue;
        for (size_t j = i + 1; j < flags.size(); ++j) {
            if (!is_active[j])
                continue;
            flags[i] = false;
            flags[j] = false;
            store_flags_and_recompute(flags);
            const double error = compute_error();
            if (best_error < 0.0 || error < best_error) {
                best_error = error;
                best_i = i;
                best_j = j;
            }
            flags[i] = true;
            flags[j] = true;
        }
    }
    if (best_error > 0.0) {
        flags[best_i] = false;
        flags[best_j] = false;
    }
    store_flags_and_recompute(flags);
    return compute_error();
}

} // namespace vesk::calibration_tools
