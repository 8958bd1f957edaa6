#pragma once

#include "vesk/calibration/projection_model.h"
#include "vesk/calibration_tools/report_throttle.h"
#include "vesk/math/matrix.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace vesk::calibration_tools {

using vector2 = calibration::vector2;
using vector3 = calibration::vector3;
using matrix3 = calibration::matrix3;
using matrix34 = calibration::matrix34;
using matrix4 = math::matrix<4, 4, double>;

// The calibration of one view of a display: a projector, a camera, or a DMX moving light aimed like a
// projector. It holds the 3D reference points, the normalised image position (pixel) at which each is
// seen, an active flag per point, the point being edited, the computed calibration (projection matrix
// and the matrices derived from it, lens model, pose) with its errors, and the priors a solve may use.
//
// Conventions: pixels are normalised (0 to 1 across the image) and stored as (x, y, w), w = 1 once set.
// `affine_matrix` is the projection P = K[R|t] stored with every element negated, so a point in front
// of the display gets a negative third coordinate; the camera model sees -affine_matrix. A 3x4 matrix
// applied to p means M (p, 1). Errors are mean reprojection distances in normalised image units (the
// panels show them multiplied by 1024). Every prior spread is a deviation; the solver gets variances.
//
// Invariant: points_3d, pixels and is_active have the same length; an operation that finds them
// disagreeing reports it (VESK_ASSERT) and does nothing.
//
// Threads: a plain copyable value without a lock. The main thread edits it; other threads work on copies.
class calibration_3d_interface {
public:
    // What read_xml_element found.
    enum class read_result { absent, loaded, refused };

    calibration_3d_interface();

    // --- Queries -------------------------------------------------------------------------------------
    int count_active_points() const;
    // At least four active points and calibration_mode 0.
    bool has_enough_points() const;
    bool is_current_point_active() const;
    // The current point's pixel; (0, 0, 0) (reported) when the current point is out of range.
    vector3 get_current_pixel() const;
    // A copy of the points; with `frozen`, each mapped by transformation_freeze (world coordinates).
    std::vector<vector3> get_points_3d(bool frozen) const;
    const std::vector<vector3>& get_pixels() const { return pixels; }
    const std::vector<bool>& get_is_active() const { return is_active; }
    const std::vector<vector3>& get_point_companions() const { return point_companions; }
    int get_current_point() const { return current_point; }
    uint32_t get_calibrated_point_count() const { return calibrated_point_count; }
    // The projection centre (translation of affine_inverse_matrix); with `in_object_frame` mapped by pose_inv.
    vector3 get_camera_position(bool in_object_frame) const;
    vector3 get_center(bool through_pose_inverse) const { return get_camera_position(through_pose_inverse); }
    bool has_projection_calibration() const { return calibration_mode == 0 && is_3D; }
    bool is_fixture_calibration() const { return calibration_mode == 1; }
    bool is_projection_kind() const { return calibration_mode == 0; }
    // K1 or K2 non-zero (NaN counts as non-zero) or the fisheye model.
    bool has_lens_distortion() const;
    // Fixture: has_lens_shift; projector or camera: has_enough_points; other modes: false.
    bool uses_lens_shift() const;
    const matrix34& get_projection_parameters() const { return affine_matrix; }
    // With a projector/camera calibration, rewrites the depth terms of the OpenGL projection for the
    // given planes first; otherwise the matrix is returned as it is.
    const matrix4& get_projection_matrix(double near_plane, double far_plane);
    // The view parameters of a projector/camera calibration: lens offset (principal point minus the
    // image centre), vertical field of view in degrees (written only when finite) and the ratio of
    // vertical to horizontal focal length. False, nothing written, without four active points.
    bool get_view_parameters(double& lens_offset_x, double& lens_offset_y, double& vertical_fov,
                             double& focal_ratio) const;

    // --- Lens mapping (normalised image positions) -----------------------------------------------------
    // Through intrinsics_inverse, the radial model of lens_type and intrinsics; unchanged when K1 = K2 = 0
    // and lens_type is not the fisheye model.
    vector2 distort_point(double x, double y) const;
    // The inverse of distort_point (five Newton steps on the radius).
    vector2 undistort_point(const vector2& pixel) const;
    vector2 distort_pixel(const vector2& pixel) const { return distort_point(pixel[0], pixel[1]); }
    vector2 undistort_pixel(const vector2& pixel) const { return undistort_point(pixel); }

    // --- Mapping between 3D and the image --------------------------------------------------------------
    // (u, v, w): image position (distorted) and depth term, negative in front. A non-finite result gives
    // (0, 0, 0) and a report (the first one at once, then at most one per second).
    vector3 project_point(const vector3& point, bool apply_freeze, bool apply_pose) const;
    // The 3D point seen at `pixel` at the given depth; the same non-finite handling.
    vector3 unproject_pixel(const vector3& pixel, double depth, bool apply_pose_inverse,
                            bool apply_freeze_inverse) const;
    vector3 back_project(const vector3& pixel, double depth, bool through_pose_inverse,
                         bool through_freeze_inverse) const
    {
        return unproject_pixel(pixel, depth, through_pose_inverse, through_freeze_inverse);
    }

    // --- Errors -----------------------------------------------------------------------------------------
    // Reprojection error of the active points through affine_matrix against their undistorted pixels;
    // 500 with fewer than four active points, -1 (logged) when the lists disagree.
    double compute_error() const;
    // The error of given lists through affine_matrix (times pose_transform with `with_pose`); stored in
    // p_err (with_pose) or c_err and returned. `flags` 1 compares each point with its nearest pixel.
    double compute_error_for(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels,
                             bool with_pose, int flags);

    // --- Editing points ---------------------------------------------------------------------------------
    // Replaces the correspondences by the points (pixels (0, 0, 1), inactive), ordered around the vertical
    // axis; with `reset` the projection and OpenGL matrices return to identity.
    void set_points(const std::vector<vector3>& points, bool reset);
    // The same with one companion vector per point (taken only when the lengths match).
    void set_points(const std::vector<vector3>& points, const std::vector<vector3>& companions, bool reset);
    // Sets (or, with `append`, appends) whole correspondences; with `points_in_world` the points are first
    // mapped to the object frame; with `recompute`, compute_calibration.
    void set_correspondences(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels,
                             const std::vector<bool>& flags, bool points_in_world, bool recompute, bool append);
    // Appends a zero point with pixel (0, 0, 0), inactive, and makes it current.
    void add_point();
    void set_current_point(int index);
    void set_current_point_wrapped(int index);
    // Moves to the next (or previous) active point, wrapping around.
    void step_current_point(bool forward);
    // The active point whose pixel is nearest (within a distance of 100) becomes current; returns it.
    int select_nearest_point(const vector3& pixel);
    void set_current_pixel(const vector3& pixel, bool recompute);
    void set_current_point_3d(const vector3& point);
    // Switches the current point on or off. When it changes: with four active points before the change
    // the pixel becomes the point's projection, otherwise (default_pixel x, y, 1); then compute_calibration.
    void set_current_point_active(bool active, const vector3& default_pixel);

    // --- Geometry ---------------------------------------------------------------------------------------
    void set_pose(const matrix34& pose);
    void set_pose_transform(const matrix34& pose) { set_pose(pose); }
    void set_transformation_freeze(const matrix34& freeze, bool recompute);
    // Installs a projection (negated convention) and derives the inverse, camera model, OpenGL matrices
    // and intrinsics from it. Leaves is_3D and the errors alone.
    void set_affine_matrix(const matrix34& affine);
    void set_principal_point_offset(const vector2& offset);
    // Nothing unless 0 < degrees < 180 and the model's aspect is positive.
    void set_field_of_view(double degrees);
    void update_intrinsics();
    // The pose of a linked DMX fixture from its present pan and tilt (needs the fixture services).
    void init_from_fixture();

    // --- Computing (compute_calibration dispatches on calibration_mode) --------------------------------
    void compute_calibration();
    void compute_projection_calibration();
    void compute_fixture_calibration();
    bool is_non_planar() const;
    // Refines the pose from points and their pixels; with `bake` the result goes into affine_matrix,
    // otherwise into pose_transform. `weights` weigh the pairs (empty: all 1).
    void refine_pose(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels,
                     const std::vector<double>& weights, bool bake, bool with_error);
    // pose_transform from the rigid fit of the points onto their viewing rays at their present distances.
    void fit_pose_to_rays(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels,
                          bool with_error);
    // The pose of several candidate fits with the smallest translation; p_err becomes its reprojection
    // error, which is returned.
    double compute_robust_pose(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels,
                               int iterations);
    // Deactivates pairs of points seen at nearly the same pixel but far apart in 3D; returns compute_error.
    double clean_closest_points(double pixel_distance_limit, double point_distance_limit);
    // Deactivates the pair of points whose removal lowers the error most; returns compute_error.
    double remove_worst_point_pair();

    // --- Saved form -------------------------------------------------------------------------------------
    std::ostream& write_xml(std::ostream& out) const;
    // Reads one <calibration_3d_interface> element. When the next token is another one, the stream goes
    // back and nothing changes. A damaged element (a value that is not a number, a non-finite geometric
    // value, an absurd count, a truncated element) is refused with a logged error: the interface keeps
    // its state and the stream is left after the element.
    std::istream& read_xml(std::istream& in);
    read_result read_xml_element(std::istream& in);

    // --- Field accessors ----------------------------------------------------------------------------------
    double get_c_err() const { return c_err; }
    double get_p_err() const { return p_err; }
    // The pose error; a key's fixture preset stores it with the pose and a pose reset clears it.
    void set_p_err(double value) { p_err = value; }
    bool get_is_3d() const { return is_3D; }
    int get_calibration_mode() const { return calibration_mode; }
    void set_calibration_mode(int mode) { calibration_mode = mode; }
    int get_linked_fixture_id() const { return linked_fixture_id; }
    void set_linked_fixture_id(int id) { linked_fixture_id = id; }
    int get_distortion_model() const { return lens_type; }
    void set_distortion_model(int model) { lens_type = model; }
    double get_distortion_k1() const { return lens_K1; }
    double get_distortion_k2() const { return lens_K2; }
    void set_distortion_k1(double k1) { lens_K1 = k1; }
    void set_distortion_k2(double k2) { lens_K2 = k2; }
    bool get_has_lens_shift() const { return has_lens_shift; }
    void set_has_lens_shift(bool value) { has_lens_shift = value; }
    // The lens shift, which the distortion shaders take as the principal point offset.
    vector2& get_principal_point() { return lens_shift; }
    const vector2& get_principal_point() const { return lens_shift; }
    void set_principal_point_x(double x) { lens_shift[0] = x; }
    void set_principal_point_y(double y) { lens_shift[1] = y; }
    double get_pixel_width() const { return pixel_width; }
    void set_pixel_width(double width) { pixel_width = width; }
    const matrix34& get_affine_matrix() const { return affine_matrix; }
    const matrix34& get_affine_inverse_matrix() const { return affine_inverse_matrix; }
    const matrix3& get_intrinsics() const { return intrinsics; }
    const matrix3& get_intrinsics_inverse() const { return intrinsics_inverse; }
    const matrix4& get_gl_projection_matrix() const { return gl_projection_matrix; }
    const matrix34& get_gl_modelview_matrix() const { return gl_modelview_matrix; }
    const matrix4& get_plan_projection() const { return plan_projection; }
    const matrix34& get_transformation_freeze() const { return transformation_freeze; }
    const matrix34& get_transformation_freeze_inverse() const { return transformation_freeze_inverse; }
    const matrix34& get_pose_transform() const { return pose_transform; }
    const matrix34& get_pose_inv() const { return pose_inv; }
    const calibration::projection_model& get_camera_model() const { return view_model; }
    const calibration::projection_model& get_view_model() const { return view_model; }
    const std::vector<vector2>& get_corner_points() const { return corner_points; }

    int get_priors_position_reference_id() const { return priors_position_reference_id; }
    void set_priors_position_reference_id(int id) { priors_position_reference_id = id; }
    int get_priors_transformation_selection() const { return priors_transformation_selection; }
    void set_priors_transformation_selection(int selection) { priors_transformation_selection = selection; }
    const vector3& get_priors_position() const { return priors_position; }
    void set_priors_position(double x, double y, double z) { priors_position = vector3{{x, y, z}}; }
    const matrix3& get_priors_orientation() const { return priors_orientation; }
    void set_priors_orientation(const double* rows9);
    double get_priors_position_deviation() const { return priors_position_deviation; }
    void set_priors_position_deviation(double value) { priors_position_deviation = value; }
    double get_priors_orientation_deviation() const { return priors_orientation_deviation; }
    void set_priors_orientation_deviation(double value) { priors_orientation_deviation = value; }
    int get_priors_lens_type() const { return priors_lens_type; }
    void set_priors_lens_type(int type) { priors_lens_type = type; }
    int get_priors_focal_mode() const { return priors_focal_mode; }
    void set_priors_focal_mode(int mode) { priors_focal_mode = mode; }
    double get_priors_focal_length() const { return priors_focal_length; }
    void set_priors_focal_length(double value) { priors_focal_length = value; }
    double get_priors_focal_length_deviation() const { return priors_focal_length_deviation; }
    void set_priors_focal_length_deviation(double value) { priors_focal_length_deviation = value; }
    bool get_priors_use_lens_shift() const { return priors_use_lens_shift; }
    void set_priors_use_lens_shift(bool value) { priors_use_lens_shift = value; }
    vector2& get_priors_lens_shift() { return priors_lens_shift; }
    void set_priors_lens_shift(const vector2& value) { priors_lens_shift = value; }
    vector2& get_priors_lens_shift_deviation() { return priors_lens_shift_deviation; }
    void set_priors_lens_shift_deviation(const vector2& value) { priors_lens_shift_deviation = value; }
    bool get_lens_distortion() const { return lens_distortion; }
    void set_lens_distortion(bool value) { lens_distortion = value; }
    vector2& get_priors_lens_distortion() { return priors_lens_distortion; }
    void set_priors_lens_distortion(const vector2& value) { priors_lens_distortion = value; }
    const vector2& get_priors_lens_distortion_deviation() const { return priors_lens_distortion_deviation; }
    void set_priors_lens_distortion_deviation(const vector2& value) { priors_lens_distortion_deviation = value; }
    int get_priors_role() const { return priors_role; }
    void set_priors_role(int role) { priors_role = role; }
    const std::set<uint32_t>& get_priors_ids_to_exclude() const { return priors_ids_to_exclude; }
    void set_priors_ids_to_exclude(const std::set<uint32_t>& ids) { priors_ids_to_exclude = ids; }
    std::vector<vector2> get_passive_reference() const { return passive_reference; }
    void set_passive_reference(const std::vector<vector2>& positions) { passive_reference = positions; }

private:
    bool lists_agree() const;
    bool has_priors() const;
    // set_affine_matrix, then is_3D and c_err = compute_error.
    void install_projection(const matrix34& affine);
    void reset_result();
    void compute_projection_with_priors(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels);
    void compute_planar_projection(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels);
    // The reprojection error through affine_matrix * pose_transform against undistorted pixels.
    double posed_reprojection_error(const std::vector<vector3>& points, const std::vector<vector3>& image_pixels) const;
    vector3 report_non_finite(const vector3& result, bool projection) const;
    // Stores the flags for the present points and recomputes (point-cleaning operations).
    void store_flags_and_recompute(const std::vector<bool>& flags);

    std::vector<vector3> points_3d;
    std::vector<vector3> point_companions;
    std::vector<vector3> pixels;
    std::vector<bool> is_active;
    int32_t current_point = 0;
    calibration::projection_model view_model;
    matrix34 affine_matrix = matrix34::identity();
    matrix34 affine_inverse_matrix = matrix34::identity();
    matrix3 intrinsics = matrix3::identity();
    matrix3 intrinsics_inverse = matrix3::identity();
    matrix4 gl_projection_matrix = matrix4::identity();
    matrix34 gl_modelview_matrix = matrix34::identity();
    matrix4 plan_projection = matrix4::identity();
    matrix34 transformation_freeze = matrix34::identity();
    matrix34 transformation_freeze_inverse = matrix34::identity();
    matrix34 pose_transform = matrix34::identity();
    matrix34 pose_inv = matrix34::identity();
    std::vector<vector2> corner_points{vector2{{0.0, 0.0}}, vector2{{0.0, 1.0}}, vector2{{1.0, 1.0}},
                                       vector2{{1.0, 0.0}}};
    double c_err = -1.0;
    double p_err = -1.0;
    uint32_t calibrated_point_count = 0;
    bool is_3D = false;
    int32_t calibration_mode = 0;
    int32_t linked_fixture_id = -1;
    int32_t lens_type = 0;
    double lens_K1 = 0.0;
    double lens_K2 = 0.0;
    bool has_lens_shift = true;
    vector2 lens_shift{};
    double pixel_width = 1.0;

    int32_t priors_position_reference_id = -1;
    int32_t priors_transformation_selection = 1;
    vector3 priors_position{};
    matrix3 priors_orientation = matrix3::identity();
    double priors_position_deviation = 1.0;
    double priors_orientation_deviation = 0.7853981633974483;
    int32_t priors_lens_type = 0;
    int32_t priors_focal_mode = 0;
    double priors_focal_length = 1.0;
    double priors_focal_length_deviation = 0.5;
    bool priors_use_lens_shift = false;
    vector2 priors_lens_shift{};
    vector2 priors_lens_shift_deviation{{0.5, 0.5}};
    bool lens_distortion = false;
    vector2 priors_lens_distortion{};
    vector2 priors_lens_distortion_deviation{{0.5, 0.5}};
    int32_t priors_role = 0;
    std::set<uint32_t> priors_ids_to_exclude;
    std::vector<vector2> passive_reference;

    // Throttles of the non-finite projection reports (copied with the value, harmlessly).
    mutable report_throttle projection_reports_{1000};
    mutable report_throttle unprojection_reports_{1000};
};

} // namespace vesk::calibration_tools
