#include "vesk/calibration_tools/calibration_3d_interface.h"

#include "vesk/calibration/dlt_resection.h"
#include "vesk/calibration/fixture_calibration.h"
#include "vesk/calibration_tools/fixture_data_source.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/math/matrix_functions.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <sstream>

namespace vesk::calibration_tools {

namespace calibration_3d_interface_detail {

constexpr double pi = 3.14159265358979323846;

// NaN sorts after every number and NaNs are equivalent, which keeps the order a strict weak one.
bool less_nan_last(double a, double b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

bool is_finite(const vector3& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Plain text of a vector that keeps NaN and infinity visible.
std::string raw_text(const vector3& v)
{
    std::ostringstream out;
    out << v[0] << ' ' << v[1] << ' ' << v[2];
    return out.str();
}

// Newton's method on the radius: the undistorted radius r whose distortion is d.
double undistorted_radius(double d, int model, double k1, double k2)
{
    double r = d;
    for (int step = 0; step < 5; ++step) {
        double f = 0.0;
        double derivative = 0.0;
        if (model == calibration::distortion_polynomial) {
            const double r2 = r * r;
            f = r * (1.0 + k1 * r2 + k2 * r2 * r2) - d;
            derivative = 1.0 + 3.0 * k1 * r2 + 5.0 * k2 * r2 * r2;
        } else {
            const double t = std::atan(r);
            const double t2 = t * t;
            f = t * (1.0 + k1 * t2 + k2 * t2 * t2) - d;
            derivative = (1.0 + 3.0 * k1 * t2 + 5.0 * k2 * t2 * t2) / (1.0 + r * r);
        }
        if (std::fabs(derivative) > 1e-8)
            r -= f / derivative;
    }
    return r;
}

} // namespace calibration_3d_interface_detail

calibration_3d_interface::calibration_3d_interface()
{
    set_points({}, false);
}

bool calibration_3d_interface::lists_agree() const
{
    return VESK_ASSERT(points_3d.size() == pixels.size()) && VESK_ASSERT(points_3d.size() == is_active.size());
}

// --- Queries -----------------------------------------------------------------------------------------------

int calibration_3d_interface::count_active_points() const
{
    return static_cast<int>(std::count(is_active.begin(), is_active.end(), true));
}

bool calibration_3d_interface::has_enough_points() const
{
    return calibration_mode == 0 && count_active_points() >= 4;
}

bool calibration_3d_interface::is_current_point_active() const
{
    if (!VESK_ASSERT(points_3d.size() == pixels.size()) || !VESK_ASSERT(points_3d.size() == is_active.size()) ||
        !VESK_ASSERT(current_point >= 0 && current_point < (int)points_3d.size()))
        return false;
    return is_active[static_cast<size_t>(current_point)];
}

vector3 calibration_3d_interface::get_current_pixel() const
{
    if (!VESK_ASSERT(current_point >= 0 && current_point < (int)pixels.size()))
        return vector3{};
    return pixels[static_cast<size_t>(current_point)];
}

std::vector<vector3> calibration_3d_interface::get_points_3d(bool frozen) const
{
    if (!frozen)
        return points_3d;
    std::vector<vector3> world;
    world.reserve(points_3d.size());
    for (const vector3& point : points_3d)
        world.push_back(math::transform_point(transformation_freeze, point));
    return world;
}

vector3 calibration_3d_interface::get_camera_position(bool in_object_frame) const
{
    const vector3 centre{{affine_inverse_matrix(0, 3), affine_inverse_matrix(1, 3), affine_inverse_matrix(2, 3)}};
    return in_object_frame ? math::transform_point(pose_inv, centre) : centre;
}

bool calibration_3d_interface::has_lens_distortion() const
{
    return lens_K1 != 0.0 || lens_K2 != 0.0 || lens_type == calibration::distortion_fisheye;
}

bool calibration_3d_interface::uses_lens_shift() const
{
    if (calibration_mode == 1)
        return has_lens_shift;
    if (calibration_mode == 0)
        return has_enough_points();
    return false;
}

const matrix4& calibration_3d_interface::get_projection_matrix(double near_plane, double far_plane)
{
    if (calibration_mode == 0 && is_3D) {
        gl_projection_matrix(2, 2) = -(far_plane + near_plane) / (far_plane - near_plane);
        gl_projection_matrix(2, 3) = -(2.0 * far_plane * near_plane) / (far_plane - near_plane);
    }
    return gl_projection_matrix;
}

bool calibration_3d_interface::get_view_parameters(double& lens_offset_x, double& lens_offset_y, double& vertical_fov,
                                                   double& focal_ratio) const
{
    using calibration_3d_interface_detail::pi;
    if (!has_enough_points())
        return false;
    calibration::projection_model model;
    model.set_projection_matrix(affine_matrix * -1.0);
    lens_offset_x = model.get_principal_point()[0];
    lens_offset_y = model.get_principal_point()[1];
    focal_ratio = model.get_aspect();
    const double fov = 2.0 * (pi / 2.0 - std::atan(2.0 * model.get_focal() * model.get_aspect())) * 180.0 / pi;
    if (std::isfinite(fov))
        vertical_fov = fov;
    return true;
}

// --- Lens mapping ------------------------------------------------------------------------------------------

vector2 calibration_3d_interface::distort_point(double x, double y) const
{
    if (lens_K1 == 0.0 && lens_K2 == 0.0 && lens_type != calibration::distortion_fisheye)
        return vector2{{x, y}};
    const vector3 normalised = intrinsics_inverse * vector3{{x, y, 1.0}};
    const vector2 camera{{normalised[0] / normalised[2], normalised[1] / normalised[2]}};
    const vector2 distorted = calibration::distort(camera, lens_type, vector2{{lens_K1, lens_K2}});
    const vector3 image = intrinsics * vector3{{distorted[0], distorted[1], 1.0}};
    return vector2{{image[0] / image[2], image[1] / image[2]}};
}

vector2 calibration_3d_interface::undistort_point(const vector2& pixel) const
{
    if (lens_K1 == 0.0 && lens_K2 == 0.0 && lens_type != calibration::distortion_fisheye)
        return pixel;
    const vector3 normalised = intrinsics_inverse * vector3{{pixel[0], pixel[1], 1.0}};
    double u = normalised[0] / normalised[2];
    double v = normalised[1] / normalised[2];
    const double d = std::sqrt(u * u + v * v);
    const bool polynomial = lens_type == calibration::distortion_polynomial;
    const bool fisheye = lens_type == calibration::distortion_fisheye;
    if ((polynomial || fisheye) && d > 1e-8 && !(polynomial && lens_K1 == 0.0 && lens_K2 == 0.0)) {
        const double r = calibration_3d_interface_detail::undistorted_radius(d, lens_type, lens_K1, lens_K2);
        u *= r / d;
        v *= r / d;
    }
    const vector3 image = intrinsics * vector3{{u, v, 1.0}};
    return vector2{{image[0] / image[2], image[1] / image[2]}};
}

// --- Mapping between 3D and the image ----------------------------------------------------------------------

vector3 calibration_3d_interface::report_non_finite(const vector3& result, bool projection) const
{
    report_throttle& throttle = projection ? projection_reports_ : unprojection_reports_;
    if (throttle.allow(static_cast<int64_t>(timing::get_milliseconds64()))) {
        const std::string message =
            "Point projection infinite or nan detected :  " + calibration_3d_interface_detail::raw_text(result);
        assert_check(false, "0", __FILE__, __LINE__, message.c_str());
    }
    return vector3{};
}

vector3 calibration_3d_interface::project_point(const vector3& point, bool apply_freeze, bool apply_pose) const
{
    vector3 p = point;
    if (apply_freeze)
        p = math::transform_point(transformation_freeze, p);
    if (apply_pose)
        p = math::transform_point(pose_transform, p);
    vector3 image = math::transform_point(affine_matrix, p);
    if (std::fabs(image[2]) > std::numeric_limits<double>::epsilon()) {
        image[0] /= image[2];
        image[1] /= image[2];
    }
    const vector2 distorted = distort_point(image[0], image[1]);
    const vector3 result{{distorted[0], distorted[1], image[2]}};
    if (!calibration_3d_interface_detail::is_finite(result))
        return report_non_finite(result, true);
    return result;
}

vector3 calibration_3d_interface::unproject_pixel(const vector3& pixel, double depth, bool apply_pose_inverse,
                                                  bool apply_freeze_inverse) const
{
    const vector2 undistorted = undistort_point(vector2{{pixel[0], pixel[1]}});
    vector3 q = has_projection_calibration() ? vector3{{undistorted[0] * depth, undistorted[1] * depth, depth}}
                                             : vector3{{undistorted[0], undistorted[1], depth}};
    vector3 p = math::transform_point(affine_inverse_matrix, -q);
    if (apply_pose_inverse)
        p = math::transform_point(pose_inv, p);
    if (apply_freeze_inverse)
        p = math::transform_point(transformation_freeze_inverse, p);
    if (!calibration_3d_interface_detail::is_finite(p))
        return report_non_finite(p, false);
    return p;
}

// --- Errors ------------------------------------------------------------------------------------------------

double calibration_3d_interface::compute_error() const
{
    if (!lists_agree()) {
        log_error << log_module("Dravo")
                  << "calibration_3d_interface::compute_error : could not             compute error, inconsistency "
                     "in points lists."
                  << log_end();
        return -1.0;
    }
    const std::vector<vector3> world = get_points_3d(true);
    std::vector<vector3> kept_points;
    std::vector<vector3> kept_pixels;
    for (size_t i = 0; i < world.size(); ++i) {
        if (!is_active[i])
            continue;
        kept_points.push_back(world[i]);
        const vector2 undistorted = undistort_point(vector2{{pixels[i][0], pixels[i][1]}});
        kept_pixels.push_back(vector3{{undistorted[0], undistorted[1], 1.0}});
    }
    if (kept_points.size() < 4)
        return 500.0;
    return calibration::dlt_reprojection_error(kept_points, kept_pixels, affine_matrix, false);
}

double calibration_3d_interface::compute_error_for(const std::vector<vector3>& points,
                                                   const std::vector<vector3>& image_pixels, bool with_pose, int flags)
{
    const matrix34 m = with_pose ? math::multiply_3x4(affine_matrix, pose_transform) : affine_matrix;
    std::vector<vector3> undistorted;
    undistorted.reserve(image_pixels.size());
    for (const vector3& pixel : image_pixels) {
        const vector2 u = undistort_point(vector2{{pixel[0], pixel[1]}});
        undistorted.push_back(vector3{{u[0], u[1], 1.0}});
    }
    const double error = calibration::dlt_reprojection_error(points, undistorted, m, flags != 0);
    (with_pose ? p_err : c_err) = error;
    return error;
}

double calibration_3d_interface::posed_reprojection_error(const std::vector<vector3>& points,
                                                          const std::vector<vector3>& image_pixels) const
{
    std::vector<vector3> undistorted;
    undistorted.reserve(image_pixels.size());
    for (const vector3& pixel : image_pixels) {
        const vector2 u = undistort_point(vector2{{pixel[0], pixel[1]}});
        undistorted.push_back(vector3{{u[0], u[1], 1.0}});
    }
    return calibration::dlt_reprojection_error(points, undistorted, math::multiply_3x4(affine_matrix, pose_transform),
                                               false);
}

// --- Editing points ----------------------------------------------------------------------------------------

void calibration_3d_interface::set_points(const std::vector<vector3>& points, bool reset)
{
    set_points(points, {}, reset);
}

void calibration_3d_interface::set_points(const std::vector<vector3>& points, const std::vector<vector3>& companions,
                                          bool reset)
{
    using calibration_3d_interface_detail::less_nan_last;
    points_3d.clear();
    point_companions.clear();
    pixels.clear();
    is_active.clear();
    current_point = 0;
    if (reset) {
        affine_matrix = matrix34::identity();
        affine_inverse_matrix = matrix34::identity();
        gl_modelview_matrix = matrix34::identity();
        gl_projection_matrix = matrix4::identity();
    }
    const bool take_companions = companions.size() == points.size();
    for (size_t i = 0; i < points.size(); ++i) {
        points_3d.push_back(points[i]);
        point_companions.push_back(take_companions ? companions[i] : vector3{{-1.0, -1.0, -1.0}});
        pixels.push_back(vector3{{0.0, 0.0, 1.0}});
        is_active.push_back(false);
    }

    // Order around the vertical axis: by the angle atan2(x, z) of the world position, points whose
    // angles lie within 0.01 rad of each other by height. "Within 0.01 rad" is not transitive, so it
    // cannot be a sort comparison: the points are sorted by angle, runs of neighbours closer than
    // 0.01 rad form groups, and each group is sorted by height.
    const size_t n = points_3d.size();
    std::vector<double> angle(n);
    std::vector<double> height(n);
    for (size_t i = 0; i < n; ++i) {
        const vector3 world = math::transform_point(transformation_freeze, points_3d[i]);
        angle[i] = std::atan2(world[0], world[2]);
        height[i] = world[1];
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less_nan_last(angle[a], angle[b]); });
    for (size_t first = 0; first < n;) {
        size_t last = first + 1;
        while (last < n && std::fabs(angle[order[last]] - angle[order[last - 1]]) < 0.01)
            ++last;
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                         order.begin() + static_cast<std::ptrdiff_t>(last),
                         [&](size_t a, size_t b) { return less_nan_last(height[a], height[b]); });
        first = last;
    }
    std::vector<vector3> sorted_points(n);
    std::vector<vector3> sorted_companions(n);
    std::vector<vector3> sorted_pixels(n);
    std::vector<bool> sorted_flags(n);
    for (size_t i = 0; i < n; ++i) {
        sorted_points[i] = points_3d[order[i]];
        sorted_companions[i] = point_companions[order[i]];
        sorted_pixels[i] = pixels[order[i]];
        sorted_flags[i] = is_active[order[i]];
    }
    points_3d.swap(sorted_points);
    point_companions.swap(sorted_companions);
    pixels.swap(sorted_pixels);
    is_active.swap(sorted_flags);
}

void calibration_3d_interface::set_correspondences(const std::vector<vector3>& points,
                                                   const std::vector<vector3>& image_pixels,
                                                   const std::vector<bool>& flags, bool points_in_world, bool recompute,
                                                   bool append)
{
    const std::vector<vector3>& source = points;
    const std::vector<vector3>& destination = image_pixels;
    const std::vector<bool>& activated_points = flags;
    VESK_ASSERT(source.size() == destination.size());
    VESK_ASSERT(source.size() == activated_points.size());
    if (!append) {
        points_3d.clear();
        point_companions.clear();
        pixels.clear();
        is_active.clear();
    }
    for (const vector3& point : points) {
        points_3d.push_back(points_in_world ? math::transform_point(transformation_freeze_inverse, point) : point);
        point_companions.push_back(vector3{{-1.0, -1.0, -1.0}});
    }
    pixels.insert(pixels.end(), image_pixels.begin(), image_pixels.end());
    is_active.insert(is_active.end(), flags.begin(), flags.end());
    if (recompute)
        compute_calibration();
}

void calibration_3d_interface::add_point()
{
    points_3d.push_back(vector3{});
    point_companions.push_back(vector3{{-1.0, -1.0, -1.0}});
    pixels.push_back(vector3{});
    is_active.push_back(false);
    current_point = static_cast<int32_t>(points_3d.size()) - 1;
}

void calibration_3d_interface::set_current_point(int index)
{
    if (index >= 0 && index < static_cast<int>(pixels.size()))
        current_point = index;
}

void calibration_3d_interface::set_current_point_wrapped(int index)
{
    const int n = static_cast<int>(pixels.size());
    current_point = index;
    if (current_point >= n)
        current_point = 0;
    else if (current_point < 0)
        current_point = n - 1;
}

void calibration_3d_interface::step_current_point(bool forward)
{
    if (!VESK_ASSERT(points_3d.size() == pixels.size()) || !VESK_ASSERT(points_3d.size() == is_active.size()) ||
        !VESK_ASSERT(current_point < (int)points_3d.size()))
        return;
    const int n = static_cast<int>(points_3d.size());
    if (n == 0 || current_point < 0)
        return;
    const int start = current_point;
    int index = start;
    do {
        index = forward ? (index + 1 == n ? 0 : index + 1) : (index == 0 ? n - 1 : index - 1);
    } while (index != start && !is_active[static_cast<size_t>(index)]);
    current_point = index;
}

int calibration_3d_interface::select_nearest_point(const vector3& pixel)
{
    if (!lists_agree())
        return -1;
    double best = 10000.0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (!is_active[i])
            continue;
        const double dx = pixels[i][0] - pixel[0];
        const double dy = pixels[i][1] - pixel[1];
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            current_point = static_cast<int32_t>(i);
        }
    }
    return current_point;
}

void calibration_3d_interface::set_current_pixel(const vector3& pixel, bool recompute)
{
    VESK_ASSERT(points_3d.size() == pixels.size());
    VESK_ASSERT(pixels.size() == is_active.size());
    VESK_ASSERT(current_point >= 0);
    if (current_point < 0 || current_point >= static_cast<int>(pixels.size()) ||
        current_point >= static_cast<int>(is_active.size()))
        return;
    pixels[static_cast<size_t>(current_point)] = pixel;
    if (recompute && is_active[static_cast<size_t>(current_point)])
        compute_calibration();
}

void calibration_3d_interface::set_current_point_3d(const vector3& point)
{
    VESK_ASSERT(points_3d.size() == pixels.size());
    // clang-format off
    VESK_ASSERT(current_point >= 0 && current_point < static_cast< int >( points_3d.size() ));
    // clang-format on
    if (current_point < 0 || current_point >= static_cast<int>(pixels.size()) ||
        current_point >= static_cast<int>(points_3d.size()))
        return;
    points_3d[static_cast<size_t>(current_point)] = point;
}

void calibration_3d_interface::set_current_point_active(bool active, const vector3& default_pixel)
{
    if (!lists_agree() || !VESK_ASSERT(current_point >= 0 && current_point < (int)points_3d.size()))
        return;
    const size_t index = static_cast<size_t>(current_point);
    if (is_active[index] == active)
        return;
    const bool had_enough = has_enough_points();
    is_active[index] = active;
    if (had_enough) {
        const vector3 world = math::transform_point(transformation_freeze, points_3d[index]);
        const vector3 projected = project_point(world, false, false);
        pixels[index] = vector3{{projected[0], projected[1], 1.0}};
    } else {
        pixels[index] = vector3{{default_pixel[0], default_pixel[1], 1.0}};
    }
    compute_calibration();
}

// --- Geometry ----------------------------------------------------------------------------------------------

void calibration_3d_interface::set_pose(const matrix34& pose)
{
    pose_transform = pose;
    pose_inv = math::inverse_affine(pose);
}

void calibration_3d_interface::set_transformation_freeze(const matrix34& freeze, bool recompute)
{
    transformation_freeze = freeze;
    transformation_freeze_inverse = math::inverse_affine(freeze);
    if (recompute)
        compute_calibration();
}

void calibration_3d_interface::set_affine_matrix(const matrix34& affine)
{
    view_model.set_projection_matrix(affine * -1.0);
    affine_matrix = affine;
    affine_inverse_matrix = math::inverse_affine(affine);
    calibration::projection_matrix_to_gl(affine_matrix, gl_projection_matrix, gl_modelview_matrix);
    update_intrinsics();
}

void calibration_3d_interface::set_principal_point_offset(const vector2& offset)
{
    view_model.set_principal_point(offset);
    set_affine_matrix(view_model.get_projection_matrix() * -1.0);
}

void calibration_3d_interface::set_field_of_view(double degrees)
{
    using calibration_3d_interface_detail::pi;
    if (!(degrees > 0.0 && degrees < 180.0))
        return;
    view_model.set_projection_matrix(affine_matrix * -1.0);
    const double ratio = view_model.get_aspect();
    if (!(ratio > 0.0))
        return;
    view_model.set_focal(0.5 / std::tan(degrees * pi / 360.0) / ratio);
    set_affine_matrix(view_model.get_projection_matrix() * -1.0);
}

void calibration_3d_interface::update_intrinsics()
{
    double cx = 0.0, cy = 0.0, fx = 0.0, fy = 0.0;
    if (has_enough_points()) {
        calibration::intrinsics_from_projection_matrix(affine_matrix, cx, cy, fx, fy);
        intrinsics = matrix3{{fx, 0.0, cx, 0.0, fy, cy, 0.0, 0.0, 1.0}};
        intrinsics_inverse = math::inverse_3x3(intrinsics);
    } else {
        intrinsics = matrix3::identity();
        intrinsics_inverse = matrix3::identity();
    }
}

void calibration_3d_interface::init_from_fixture()
{
    using calibration_3d_interface_detail::pi;
    const std::shared_ptr<fixture_data_source> source = fixture_data_source::instance();
    if (!source) {
        log_error << log_module("Dravo")
                  << "calibration_3d_interface::init_from_fixture : the DMX fixture data is not available, so the "
                     "pose of fixture "
                  << linked_fixture_id << " cannot be read. Start the DMX manager and try again." << log_end();
        return;
    }
    double pan_min = 0.0, pan_max = 0.0, tilt_min = 0.0, tilt_max = 0.0;
    source->get_fixture_pan_tilt_range(linked_fixture_id, pan_min, pan_max, tilt_min, tilt_max);
    double pan = source->get_fixture_pan(linked_fixture_id);
    double tilt = source->get_fixture_tilt(linked_fixture_id);
    if (source->is_fixture_pan_inverted(linked_fixture_id))
        pan = pan_max - (pan - pan_min);
    if (source->is_fixture_tilt_inverted(linked_fixture_id))
        tilt = tilt_max - (tilt - tilt_min);
    const matrix3 r = calibration::fixture_head_rotation(pan * pi / 180.0, tilt * pi / 180.0,
                                                         source->is_fixture_pan_reversed(linked_fixture_id));
    matrix34 pose;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            pose(row, column) = r(row, column);
    set_pose(pose);
}

void calibration_3d_interface::set_priors_orientation(const double* rows9)
{
    for (int i = 0; i < 9; ++i)
        priors_orientation[i] = rows9[i];
}

} // namespace vesk::calibration_tools
