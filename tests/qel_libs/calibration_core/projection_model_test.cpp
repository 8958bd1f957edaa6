#include "vesk/calibration/projection_model.h"

#include "tests/qel_libs/calibration_core/calibration_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::calibration {
namespace {

using test::rotation_from_vector;
using test::sample_camera;
using test::sample_points;

vector3 camera_point(const projection_model& model, const vector3& world)
{
    return model.get_rotation() * world + model.get_translation();
}

TEST(projection_model, depth_guard_replaces_values_near_zero)
{
    struct guard_case {
        double in;
        double out;
    };
    const guard_case cases[] = {{0.0, 1e-8},    {-0.0, 1e-8}, {1e-9, 1e-8}, {-1e-9, -1e-8},      {1e-8, 1e-8},
                                {-1e-8, -1e-8}, {2e-8, 2e-8}, {-3.0, -3.0}, {std::nan(""), 1e-8}};
    for (const guard_case& c : cases)
        EXPECT_EQ(guard_depth(c.in), c.out) << c.in;

    // A point on the camera plane projects as at depth +1e-8, one just behind it as at -1e-8.
    const projection_model model;
    const vector2 on_plane = model.project(vector3{{1e-9, 2e-9, 0.0}});
    EXPECT_NEAR(on_plane[0], 1e-9 / 1e-8 + 0.5, 1e-12);
    EXPECT_NEAR(on_plane[1], 2e-9 / 1e-8 + 0.5, 1e-12);
    const vector2 behind = model.project(vector3{{1e-9, 0.0, -1e-9}});
    EXPECT_NEAR(behind[0], -0.1 + 0.5, 1e-12);
    EXPECT_FALSE(model.is_in_front(vector3{{1.0, 1.0, 0.0}}));
    EXPECT_TRUE(model.is_in_front(vector3{{1.0, 1.0, 1e-300}}));
}

TEST(projection_model, defaults_and_intrinsic_matrix)
{
    const projection_model model;
    EXPECT_EQ(model.get_aspect(), 1.0);
    EXPECT_EQ(model.get_focal(), 1.0);
    EXPECT_EQ(model.get_distortion_model(), 0);
    EXPECT_EQ(model.get_rotation(), matrix3::identity());

    projection_model fisheye = sample_camera(0.1, 0.2);
    fisheye.set_distortion_model(1);
    const projection_model rebuilt(fisheye.get_aspect(), fisheye.get_focal(), fisheye.get_skew(),
                                   fisheye.get_principal_point(), fisheye.get_distortion(), fisheye.get_rotation(),
                                   fisheye.get_translation());
    EXPECT_EQ(rebuilt.get_distortion_model(), 0) << "the constructor always sets the polynomial model";

    const matrix3 k = sample_camera().get_intrinsic_matrix();
    EXPECT_DOUBLE_EQ(k(0, 0), 1.3);
    EXPECT_DOUBLE_EQ(k(1, 1), 1.3 * 1.1);
    EXPECT_DOUBLE_EQ(k(0, 2), 0.52);
    EXPECT_DOUBLE_EQ(k(1, 2), 0.47);
    EXPECT_EQ(k(2, 2), 1.0);
}

TEST(projection_model, unknown_distortion_model_applies_none)
{
    projection_model plain = sample_camera();
    projection_model other = sample_camera(0.3, -0.2);
    other.set_distortion_model(2);
    for (const vector3& point : sample_points(5)) {
        const vector2 a = plain.project(point);
        const vector2 b = other.project(point);
        EXPECT_EQ(a, b);
        // Nothing to undo either.
        const double depth = camera_point(other, point)[2];
        const vector3 back = other.unproject(b, depth);
        EXPECT_NEAR((back - point).length(), 0.0, 1e-12);
    }
}

// unproject(project(X), depth of X) returns X for every distortion model, fisheye included, with
// skew, aspect and principal point offsets, up to wide angles.
TEST(projection_model, unproject_inverts_project_for_every_model)
{
    struct model_case {
        int model;
        double k1, k2;
        double tolerance;
    };
    const model_case cases[] = {
        {0, 0.0, 0.0, 1e-12},   // no undistortion attempted at all
        {0, 0.05, -0.01, 1e-9}, // five Newton steps are plenty for moderate coefficients
        {1, 0.0, 0.0, 1e-10},   {1, 0.08, -0.02, 1e-10}, {1, -0.05, 0.01, 1e-10}, {7, 0.5, 0.5, 1e-12},
    };
    for (const model_case& c : cases) {
        projection_model model(1.05, 0.8, 0.03, vector2{{0.01, -0.02}}, vector2{{c.k1, c.k2}}, matrix3::identity(),
                               vector3{});
        model.set_distortion_model(c.model);
        const bool wide = c.model == 1;
        // Angles off the axis from 0 to 40 degrees (70 for fisheye lenses).
        for (int step = 0; step <= 10; ++step) {
            const double angle = (wide ? 70.0 : 40.0) * step / 10.0 * 3.14159265358979 / 180.0;
            const double r = std::tan(angle);
            const vector3 point{{r * 0.6 * 3.0, r * 0.8 * 3.0, 3.0}};
            const vector3 back = model.unproject(model.project(point), 3.0);
            EXPECT_NEAR((back - point).length(), 0.0, c.tolerance * 3.0 * (1.0 + r))
                << "model " << c.model << " k " << c.k1 << " " << c.k2 << " angle step " << step;
        }
    }

    // The same with a posed camera.
    projection_model posed = sample_camera(0.04, -0.01);
    posed.set_distortion_model(1);
    for (const vector3& point : sample_points(20)) {
        const vector3 back = posed.unproject(posed.project(point), camera_point(posed, point)[2]);
        EXPECT_NEAR((back - point).length(), 0.0, 1e-9);
    }
}

TEST(projection_model, unproject_with_zero_focal_divides_by_guard)
{
    projection_model model;
    model.set_focal(0.0);
    const vector3 point = model.unproject(vector2{{0.75, 0.5}}, 2.0);
    EXPECT_DOUBLE_EQ(point[0], 0.25 / 1e-8 * 2.0);
    EXPECT_EQ(point[1], 0.0);
}

TEST(projection_model, projection_matrix_round_trip)
{
    const projection_model source(1.2, 0.9, 0.015, vector2{{0.03, -0.04}}, vector2{{0.1, 0.2}},
                                  rotation_from_vector(vector3{{0.3, 0.2, -0.4}}), vector3{{0.5, -1.0, 4.0}});
    projection_model copy;
    copy.set_projection_matrix(source.get_projection_matrix());
    EXPECT_NEAR(copy.get_aspect(), 1.2, 1e-12);
    EXPECT_NEAR(copy.get_focal(), 0.9, 1e-12);
    EXPECT_NEAR(copy.get_skew(), 0.015, 1e-12);
    EXPECT_NEAR(copy.get_principal_point()[0], 0.03, 1e-12);
    EXPECT_NEAR(copy.get_principal_point()[1], -0.04, 1e-12);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(copy.get_rotation()[i], source.get_rotation()[i], 1e-12);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(copy.get_translation()[i], source.get_translation()[i], 1e-12);
    EXPECT_EQ(copy.get_distortion()[0], 0.0) << "distortion is not part of the matrix";

    // A scaled matrix gives the same model; one without its first three columns changes nothing.
    projection_model scaled;
    scaled.set_projection_matrix(source.get_projection_matrix() * 7.5);
    EXPECT_NEAR(scaled.get_focal(), 0.9, 1e-12);
    matrix34 flat;
    flat(0, 3) = 1.0;
    flat(2, 3) = 2.0;
    projection_model untouched = source;
    untouched.set_projection_matrix(flat);
    EXPECT_EQ(untouched.get_projection_matrix(), source.get_projection_matrix());
}

TEST(projection_model, triangulate_and_mean_error)
{
    const projection_model a = sample_camera(0.02, 0.0);
    projection_model b(1.0, 1.1, 0.0, vector2{}, vector2{}, rotation_from_vector(vector3{{0.0, 0.6, 0.0}}),
                       vector3{{-1.0, 0.2, 5.5}});
    b.set_distortion_model(1);
    for (const vector3& point : sample_points(10)) {
        vector3 found;
        EXPECT_TRUE(a.triangulate(b, a.project(point), b.project(point), found));
        EXPECT_NEAR((found - point).length(), 0.0, 1e-8);
    }
    // A point behind the second camera is found but reported as not in front of both.
    const vector3 behind = b.get_center() + (b.get_center() - a.get_center()) * 0.5;
    vector3 found;
    EXPECT_FALSE(a.triangulate(b, a.project(behind), b.project(behind), found));

    EXPECT_EQ(a.mean_reprojection_error({}), 0.0);
    const vector2 p0 = a.project(vector3{{0.1, 0.2, 0.3}});
    const vector2 p1 = a.project(vector3{{-0.3, 0.1, 0.0}});
    EXPECT_NEAR(
        a.mean_reprojection_error({{0.1, 0.2, 0.3, p0[0] + 0.003, p0[1] + 0.004}, {-0.3, 0.1, 0.0, p1[0], p1[1]}}),
        0.0025, 1e-12);
}

// --- the parameter vector and its derivatives

TEST(projection_model, parameter_vector_round_trip)
{
    projection_model model = sample_camera(0.1, -0.05);
    model.set_distortion_model(1);
    model.set_skew(0.01);
    double parameters[19];
    model.get_parameters(parameters);
    EXPECT_EQ(parameters[0], model.get_aspect());
    EXPECT_EQ(parameters[5], 0.1);
    EXPECT_EQ(parameters[7 + 5], model.get_rotation()(1, 2));
    EXPECT_EQ(parameters[18], 5.0);
    projection_model copy;
    copy.set_distortion_model(1);
    copy.set_parameters(parameters);
    EXPECT_EQ(copy.get_projection_matrix(), model.get_projection_matrix());
    EXPECT_EQ(copy.get_distortion(), model.get_distortion());
    EXPECT_EQ(copy.get_distortion_model(), 1);
}

TEST(projection_model, jacobian_matches_finite_differences)
{
    for (int distortion_model : {0, 1}) {
        projection_model model = sample_camera(0.08, -0.03);
        model.set_skew(0.02);
        model.set_distortion_model(distortion_model);
        const vector3 point{{0.3, -0.2, 0.4}};
        vector2 image;
        math::matrix<2, 3, double> by_point;
        matrixn by_parameters(3, 3); // wrong shape on purpose: it is reshaped
        model.project_with_jacobian(point, image, by_point, by_parameters, true);
        EXPECT_EQ(image, model.project(point));
        ASSERT_EQ(by_parameters.rows(), 2);
        ASSERT_EQ(by_parameters.cols(), 19);

        constexpr double h = 1e-6;
        for (int j = 0; j < 3; ++j) {
            vector3 plus = point, minus = point;
            plus[j] += h;
            minus[j] -= h;
            const vector2 derivative = (model.project(plus) - model.project(minus)) * (0.5 / h);
            EXPECT_NEAR(by_point(0, j), derivative[0], 1e-6) << "model " << distortion_model << " point " << j;
            EXPECT_NEAR(by_point(1, j), derivative[1], 1e-6) << "model " << distortion_model << " point " << j;
        }
        double parameters[19];
        model.get_parameters(parameters);
        for (int j = 0; j < 19; ++j) {
            double plus[19], minus[19];
            std::copy(parameters, parameters + 19, plus);
            std::copy(parameters, parameters + 19, minus);
            plus[j] += h;
            minus[j] -= h;
            projection_model a = model, b = model;
            a.set_parameters(plus);
            b.set_parameters(minus);
            const vector2 derivative = (a.project(point) - b.project(point)) * (0.5 / h);
            EXPECT_NEAR(by_parameters(0, j), derivative[0], 2e-6) << "model " << distortion_model << " parameter " << j;
            EXPECT_NEAR(by_parameters(1, j), derivative[1], 2e-6) << "model " << distortion_model << " parameter " << j;
        }

        model.project_with_jacobian(point, image, by_point, by_parameters, false);
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(by_parameters(r, 5), 0.0);
            EXPECT_EQ(by_parameters(r, 6), 0.0);
        }
        EXPECT_EQ(image, model.project(point)) << "the position still includes the distortion";
    }
}

TEST(projection_model, rotation_regularizer_value_and_gradient)
{
    vectorn gradient;
    EXPECT_NEAR(sample_camera().rotation_regularizer(gradient), 0.0, 1e-28);
    ASSERT_EQ(gradient.size(), 19);
    EXPECT_NEAR(gradient.norm(), 0.0, 1e-14);

    projection_model skewed = sample_camera();
    matrix3 r = skewed.get_rotation();
    r(0, 1) += 0.1;
    r(2, 2) *= 0.9;
    skewed.set_rotation(r);
    const double value = skewed.rotation_regularizer(gradient);
    EXPECT_GT(value, 0.0);
    double parameters[19];
    skewed.get_parameters(parameters);
    for (int j = 0; j < 19; ++j) {
        double plus[19], minus[19];
        std::copy(parameters, parameters + 19, plus);
        std::copy(parameters, parameters + 19, minus);
        plus[j] += 1e-6;
        minus[j] -= 1e-6;
        projection_model a = skewed, b = skewed;
        a.set_parameters(plus);
        b.set_parameters(minus);
        vectorn unused;
        const double derivative = (a.rotation_regularizer(unused) - b.rotation_regularizer(unused)) / 2e-6;
        EXPECT_NEAR(gradient[j], derivative, 1e-8) << j;
    }
}

// --- against OpenCV

std::vector<double> camera_input(const projection_model& model, const std::vector<vector3>& points)
{
    std::vector<double> input;
    for (int i = 0; i < 9; ++i)
        input.push_back(model.get_rotation()[i]);
    for (int i = 0; i < 3; ++i)
        input.push_back(model.get_translation()[i]);
    const matrix3 k = model.get_intrinsic_matrix();
    input.insert(input.end(),
                 {k(0, 0), k(1, 1), k(0, 2), k(1, 2), model.get_distortion()[0], model.get_distortion()[1]});
    input.push_back(static_cast<double>(points.size()));
    for (const vector3& point : points)
        input.insert(input.end(), {point[0], point[1], point[2]});
    return input;
}

TEST(projection_model, projection_agrees_with_opencv)
{
    REQUIRE_REFERENCE();
    const std::vector<vector3> points = sample_points(40, 11);
    for (int distortion_model : {0, 1}) {
        projection_model model = sample_camera(0.06, -0.02);
        model.set_distortion_model(distortion_model);
        const std::vector<double> reference =
            test::run_reference(distortion_model == 0 ? "project" : "fisheye", camera_input(model, points));
        ASSERT_EQ(reference.size(), 2 * points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            const vector2 ours = model.project(points[i]);
            EXPECT_NEAR(ours[0], reference[2 * i], 1e-12) << "model " << distortion_model << " point " << i;
            EXPECT_NEAR(ours[1], reference[2 * i + 1], 1e-12) << "model " << distortion_model << " point " << i;
        }
    }
}

TEST(projection_model, fisheye_unprojection_agrees_with_opencv_undistortion)
{
    REQUIRE_REFERENCE();
    projection_model model(1.1, 0.7, 0.0, vector2{{0.01, 0.02}}, vector2{{0.07, -0.015}}, matrix3::identity(),
                           vector3{});
    model.set_distortion_model(1);
    std::vector<double> input = {0.7, 0.77, 0.51, 0.52, 0.07, -0.015};
    std::vector<vector2> images;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            images.push_back(vector2{{0.02 + 0.16 * i, 0.03 + 0.155 * j}});
    input.push_back(static_cast<double>(images.size()));
    for (const vector2& image : images)
        input.insert(input.end(), {image[0], image[1]});
    const std::vector<double> reference = test::run_reference("fisheye_undistort", input);
    ASSERT_EQ(reference.size(), 2 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const vector3 ray = model.unproject(images[i], 1.0);
        EXPECT_NEAR(ray[0], reference[2 * i], 1e-9) << i;
        EXPECT_NEAR(ray[1], reference[2 * i + 1], 1e-9) << i;
    }
}

TEST(projection_model, matrix_decomposition_agrees_with_opencv)
{
    REQUIRE_REFERENCE();
    const projection_model source(0.95, 1.4, 0.02, vector2{{-0.05, 0.04}}, vector2{},
                                  rotation_from_vector(vector3{{-0.4, 0.7, 0.2}}), vector3{{1.0, 0.5, 6.0}});
    const matrix34 p = source.get_projection_matrix() * 3.0;
    const std::vector<double> reference =
        test::run_reference("decompose", std::vector<double>(p.data(), p.data() + 12));
    ASSERT_EQ(reference.size(), 21u);
    projection_model ours;
    ours.set_projection_matrix(p);
    const matrix3 k = ours.get_intrinsic_matrix();
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(k[i], reference[static_cast<size_t>(i)], 1e-10) << "K " << i;
        EXPECT_NEAR(ours.get_rotation()[i], reference[9 + static_cast<size_t>(i)], 1e-10) << "R " << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(ours.get_center()[i], reference[18 + static_cast<size_t>(i)], 1e-10) << "centre " << i;
}

} // namespace
} // namespace vesk::calibration
