#include "vesk/calibration/dlt_resection.h"

#include "tests/qel_libs/calibration_core/calibration_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::calibration {
namespace {

using test::sample_camera;
using test::sample_points;

struct correspondences {
    std::vector<vector3> points;
    std::vector<vector3> images;
};

correspondences observe(const projection_model& model, const std::vector<vector3>& points)
{
    correspondences c;
    for (const vector3& point : points) {
        const vector2 image = model.project(point);
        c.points.push_back(point);
        c.images.push_back(vector3{{image[0], image[1], 0.0}});
    }
    return c;
}

matrix34 normalised(matrix34 p)
{
    const double s = std::sqrt(p(2, 0) * p(2, 0) + p(2, 1) * p(2, 1) + p(2, 2) * p(2, 2));
    return p * (1.0 / s);
}

TEST(dlt_resection, exact_correspondences_give_the_camera_back)
{
    const projection_model camera = sample_camera();
    const correspondences c = observe(camera, sample_points(12));
    matrix34 p;
    dlt_resection(c.points, c.images, p);
    // Oriented so that points in front get w < 0: -K [R | t], unit third row.
    const matrix34 expected = normalised(camera.get_projection_matrix()) * -1.0;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(p[i], expected[i], 1e-9) << i;
    int in_front = 0;
    for (const vector3& point : c.points)
        in_front += p(2, 0) * point[0] + p(2, 1) * point[1] + p(2, 2) * point[2] + p(2, 3) < 0.0;
    EXPECT_EQ(in_front, 12);
    EXPECT_LT(dlt_reprojection_error(c.points, c.images, p, false), 1e-10);

    // Noisy clicks still give a camera close to the true one.
    correspondences noisy = c;
    for (size_t i = 0; i < noisy.images.size(); ++i) {
        noisy.images[i][0] += 0.001 * std::sin(3.0 * static_cast<double>(i));
        noisy.images[i][1] += 0.001 * std::cos(5.0 * static_cast<double>(i));
    }
    dlt_resection(noisy.points, noisy.images, p);
    projection_model recovered;
    recovered.set_projection_matrix(p * -1.0);
    EXPECT_NEAR(recovered.get_focal(), camera.get_focal(), 0.05);
    EXPECT_NEAR((recovered.get_center() - camera.get_center()).length(), 0.0, 0.2);
    EXPECT_LT(dlt_reprojection_error(noisy.points, noisy.images, p, false), 0.002);
}

TEST(dlt_resection, reprojection_error_modes)
{
    const projection_model camera = sample_camera();
    const correspondences c = observe(camera, sample_points(8));
    const matrix34 p = normalised(camera.get_projection_matrix()) * -1.0;

    // Nearest mode: extra image positions, and points behind (w >= 0) do not count.
    std::vector<vector3> images = c.images;
    images.push_back(vector3{{0.9, 0.9, 0.0}});
    EXPECT_LT(dlt_reprojection_error(c.points, images, p, false), 1e-12);
    EXPECT_EQ(dlt_reprojection_error(c.points, c.images, p * -1.0, true), 1000.0)
        << "the negated matrix puts every point behind";
    EXPECT_LT(dlt_reprojection_error(c.points, c.images, p * -1.0, false), 1e-12)
        << "matched mode does not look at the sign of w";

    // Every point outside the unit square: 1000.
    matrix34 shifted = p;
    for (int c2 = 0; c2 < 4; ++c2)
        shifted(0, c2) += 5.0 * shifted(2, c2);
    EXPECT_EQ(dlt_reprojection_error(c.points, c.images, shifted, false), 1000.0);
    // No image position at all: nothing used, no error.
    EXPECT_EQ(dlt_reprojection_error(c.points, {}, p, false), 0.0);
}

TEST(dlt_resection, intrinsics_and_their_guard)
{
    const projection_model camera = sample_camera();
    double cx = 0, cy = 0, fx = 0, fy = 0;
    ASSERT_TRUE(intrinsics_from_projection_matrix(camera.get_projection_matrix() * -2.5, cx, cy, fx, fy));
    EXPECT_NEAR(cx, 0.52, 1e-12);
    EXPECT_NEAR(cy, 0.47, 1e-12);
    EXPECT_NEAR(fx, 1.3, 1e-12);
    EXPECT_NEAR(fy, 1.43, 1e-12);

    // A third row starting with zeros carries no camera: refused instead of dividing by zero.
    matrix34 degenerate;
    degenerate(0, 0) = 1.0;
    degenerate(2, 3) = 1.0;
    EXPECT_FALSE(intrinsics_from_projection_matrix(degenerate, cx, cy, fx, fy));
    EXPECT_EQ(cx, 0.0);
    EXPECT_EQ(fx, 0.0);
    EXPECT_TRUE(std::isfinite(fy));
}

TEST(dlt_resection, gl_matrices_map_image_positions_to_device_coordinates)
{
    const projection_model camera(1.05, 1.2, 0.01, vector2{{0.03, -0.02}}, vector2{},
                                  test::rotation_from_vector(vector3{{0.2, 0.1, -0.3}}), vector3{{0.3, 0.1, 6.0}});
    const matrix34 p = normalised(camera.get_projection_matrix()) * -1.0;
    math::matrix<4, 4, double> projection;
    matrix34 view;
    projection_matrix_to_gl(p, projection, view);
    EXPECT_EQ(projection(2, 2), -1.002002002002002);
    EXPECT_EQ(projection(3, 2), -1.0);
    for (const vector3& point : sample_points(6)) {
        const vector2 image = camera.project(point);
        math::vector<4, double> eye{{0.0, 0.0, 0.0, 1.0}};
        for (int r = 0; r < 3; ++r)
            eye[r] = view(r, 0) * point[0] + view(r, 1) * point[1] + view(r, 2) * point[2] + view(r, 3);
        EXPECT_LT(eye[2], 0.0) << "the renderer looks down -z";
        const math::vector<4, double> clip = projection * eye;
        EXPECT_NEAR(clip[0] / clip[3], 2.0 * image[0] - 1.0, 1e-9);
        EXPECT_NEAR(clip[1] / clip[3], 1.0 - 2.0 * image[1], 1e-9);
    }

    // The image centre of a centred model is the centre of the device coordinates.
    const projection_model centred(1.0, 0.8, 0.0, vector2{}, vector2{}, matrix3::identity(), vector3{{0, 0, 2}});
    projection_matrix_to_gl(centred.get_projection_matrix() * -1.0, projection, view);
    const math::vector<4, double> clip = projection * math::vector<4, double>{{0.0, 0.0, -3.0, 1.0}};
    EXPECT_NEAR(clip[0] / clip[3], 0.0, 1e-15);
    EXPECT_NEAR(clip[1] / clip[3], 0.0, 1e-15);

    // A matrix that does not decompose gives the default model's matrices.
    projection_matrix_to_gl(matrix34{}, projection, view);
    EXPECT_EQ(projection(0, 0), 2.0);
    EXPECT_EQ(view(1, 1), -1.0);
}

TEST(dlt_resection, intrinsics_agree_with_opencv_decomposition)
{
    REQUIRE_REFERENCE();
    const projection_model camera = sample_camera();
    correspondences c = observe(camera, sample_points(20, 9));
    for (size_t i = 0; i < c.images.size(); ++i)
        c.images[i][0] += 0.0005 * std::sin(static_cast<double>(i));
    matrix34 p;
    dlt_resection(c.points, c.images, p);
    const std::vector<double> reference =
        test::run_reference("decompose", std::vector<double>(p.data(), p.data() + 12));
    ASSERT_EQ(reference.size(), 21u);
    double cx = 0, cy = 0, fx = 0, fy = 0;
    ASSERT_TRUE(intrinsics_from_projection_matrix(p, cx, cy, fx, fy));
    EXPECT_NEAR(cx, reference[2], 1e-9);
    EXPECT_NEAR(cy, reference[5], 1e-9);
    EXPECT_NEAR(fy, reference[4], 1e-9);
    EXPECT_NEAR(fx, std::hypot(reference[0], reference[1]), 1e-9) << "the focal length keeps the skew";
}

} // namespace
} // namespace vesk::calibration
