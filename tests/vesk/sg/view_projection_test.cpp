// The projection paths of the view control against an independent numpy computation of the same GL
// formulas (view_projection_check.py), and the calibrated path against OpenCV's projection of a synthetic
// camera.

#include "vesk/sg/view_control.h"

#include "vesk/math/matrix_functions.h"

#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::sg {
namespace {

using vesk::test::log_mark;

const std::string python = "/usr/bin/python3";

std::string check_script()
{
    const char* root = std::getenv("VESK_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/vesk/sg/view_projection_check.py";
}

template <class M>
void put(std::ostream& out, const char* key, const M& values, int count)
{
    out << ' ' << key << '=';
    for (int i = 0; i < count; ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", values[i]);
        out << (i ? "," : "") << text;
    }
}

void put1(std::ostream& out, const char* key, double value)
{
    const double v[1] = {value};
    put(out, key, v, 1);
}

// One line: the inputs the check recomputes from, and what compute_matrices gave.
void write_case(std::ostream& out, int number, int path, const view_control& before, view_control& view,
                const matrix3x4& parent, double aspect, const matrix4x4& prefix)
{
    const view_control::matrices m = view.compute_matrices(parent, aspect, prefix);
    const matrix4x4 calibration_projection = view.calib_interface.get_projection_matrix(view.gl_near, view.gl_far);
    out << "case=" << number;
    put1(out, "path", path);
    put(out, "frame", before.frame, 12);
    put1(out, "pan", before.pan);
    put1(out, "tilt", before.tilt);
    put1(out, "pan_after", view.pan);
    put1(out, "tilt_after", view.tilt);
    put(out, "parent", parent, 12);
    put(out, "prefix", prefix, 16);
    put1(out, "overscan", before.overscan);
    put1(out, "fovy", before.view_fovy);
    put1(out, "aspect", aspect);
    put1(out, "view_aspect", before.view_aspect_ratio);
    const double ortho[2] = {before.ortho_width, before.ortho_height};
    put(out, "ortho", ortho, 2);
    put1(out, "portrait", before.portrait_mode ? 1 : 0);
    put(out, "c_offset", before.c_offset, 2);
    put1(out, "near", before.gl_near);
    put1(out, "far", before.gl_far);
    put(out, "custom_projection", before.custom_projection_matrix, 16);
    put(out, "custom_model_view", before.custom_model_view_matrix, 16);
    put(out, "calib_projection", calibration_projection, 16);
    put(out, "out_projection", m.projection, 16);
    put(out, "out_model_view", m.model_view, 16);
    out << '\n';
}

matrix3x4 turned_parent()
{
    view_control helper;
    helper.set_rotation_degrees(5.0, 30.0, -12.0);
    helper.set_position(vector3{{0.5, 1.0, -3.0}});
    matrix3x4 parent = helper.frame;
    for (int c = 0; c < 3; ++c)
        parent(1, c) *= 1.0; // a rotation with translation: the parent's world transform
    return parent;
}

view_control turned_view()
{
    view_control view;
    view.set_rotation_degrees(-8.0, 14.0, 2.0);
    view.set_position(vector3{{2.0, 1.5, 6.0}});
    view.set_pan_tilt(0.35, -0.15);
    view.gl_near = 0.2;
    view.gl_far = 80.0;
    return view;
}

// The synthetic camera's points with their normalised image positions, from OpenCV.
struct correspondence {
    vector3 point;
    vector3 pixel;
};

std::vector<correspondence> synthetic_correspondences()
{
    std::istringstream lines(test::command_output(python + " " + check_script() + " pixels"));
    std::vector<correspondence> list;
    correspondence c;
    while (lines >> c.point[0] >> c.point[1] >> c.point[2] >> c.pixel[0] >> c.pixel[1]) {
        c.pixel[2] = 1.0;
        list.push_back(c);
    }
    return list;
}

view_control calibrated_view(const std::vector<correspondence>& list)
{
    view_control view;
    std::vector<vector3> points, pixels;
    for (const correspondence& c : list) {
        points.push_back(c.point);
        pixels.push_back(c.pixel);
    }
    view.calib_interface.set_correspondences(points, pixels, std::vector<bool>(list.size(), true), false, true, false);
    return view;
}

TEST(view_projection, every_path_agrees_with_numpy)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    test::temp_dir dir;
    const std::string cases_path = dir.file("cases.txt");
    std::ofstream cases(cases_path);
    const matrix3x4 identity = matrix3x4::identity();
    const matrix3x4 parent = turned_parent();
    matrix4x4 prefix = matrix4x4::identity();
    prefix(0, 3) = 0.1;
    prefix(1, 1) = 1.2;
    int number = 0;

    struct perspective_case {
        double overscan;
        vector2 shift;
        bool portrait;
        double aspect;
        bool use_prefix;
        bool use_parent;
    };
    const perspective_case perspectives[] = {
        {0.0, {{0, 0}}, false, 16.0 / 9.0, false, false},    // plain
        {0.25, {{0, 0}}, false, 16.0 / 9.0, false, true},    // overscan: the image shrinks by 0.8
        {0.0, {{0.1, -0.3}}, false, 1.5, true, true},        // lens shift and a matrix in front of the lens
        {0.1, {{0.05, 0.2}}, true, 16.0 / 9.0, false, true}, // portrait
        {0.0, {{0, 0}}, true, 0.0, false, false},            // portrait without an aspect argument
    };
    for (const perspective_case& c : perspectives) {
        view_control view = turned_view();
        view.overscan = c.overscan;
        view.c_offset = c.shift;
        view.portrait_mode = c.portrait;
        const view_control before = view;
        write_case(cases, ++number, 4, before, view, c.use_parent ? parent : identity, c.aspect,
                   c.use_prefix ? prefix : matrix4x4::identity());
        EXPECT_FALSE(view.use_custom_matrix);
    }

    // Orthographic by mode and by a zero field of view; overscan, the prefix and the lens shift do not apply.
    for (const bool by_mode : {true, false}) {
        view_control view = turned_view();
        view.projection_mode = by_mode ? 1 : 0;
        view.view_fovy = by_mode ? 40.0 : 0.0;
        view.overscan = 0.5;
        view.c_offset = vector2{{0.3, 0.3}};
        view.ortho_width = 6.0;
        view.ortho_height = by_mode ? 2.0 : 0.0;
        const view_control before = view;
        write_case(cases, ++number, 3, before, view, parent, 1.0, prefix);
        EXPECT_DOUBLE_EQ(view.view_aspect_ratio, view.ortho_width / view.ortho_height);
        if (!by_mode) {
            EXPECT_EQ(view.ortho_height, 0.1); // a zero size becomes 0.1 and is stored
        }
    }

    // Calibrated: the calibration's projection behind overscan and the prefix, the inverse camera frame.
    {
        VESK_REQUIRE_TOOL(test::missing_python_module("cv2", "python3-opencv"));
        view_control view = calibrated_view(synthetic_correspondences());
        view.apply_calibration(parent);
        view.overscan = 0.25;
        view.gl_near = 0.3;
        view.gl_far = 40.0;
        const view_control before = view;
        write_case(cases, ++number, 1, before, view, parent, 1.0, prefix);
        EXPECT_TRUE(view.use_custom_matrix);
    }

    // Custom matrices: loaded as given, the view re-aimed level with the eye, its look-at multiplied in.
    {
        view_control view = turned_view();
        view.custom_matrices = true;
        for (int i = 0; i < 16; ++i) {
            view.custom_projection_matrix[i] = 0.1 * (i + 1) + (i % 5 == 0 ? 1.0 : 0.0);
            view.custom_model_view_matrix[i] = (i % 5 == 0 ? 1.0 : 0.0) + 0.01 * i;
        }
        const view_control before = view;
        write_case(cases, ++number, 2, before, view, parent, 1.5, matrix4x4::identity());
        EXPECT_NEAR(view.get_look_at()[1], view.get_position()[1], 1e-12);
    }
    cases.close();

    const std::string output =
        test::command_output(python + " " + check_script() + " check " + cases_path + " 2>&1; echo rc=$?");
    EXPECT_NE(output.find("rc=0"), std::string::npos) << output;
}

TEST(view_projection, a_calibrated_view_projects_points_where_opencv_sees_them)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("cv2", "python3-opencv"));
    const std::vector<correspondence> list = synthetic_correspondences();
    ASSERT_EQ(list.size(), 12u);
    view_control view = calibrated_view(list);
    ASSERT_TRUE(view.calib_interface.has_enough_points());
    ASSERT_TRUE(view.calib_interface.has_projection_calibration());

    view.apply_calibration(matrix3x4::identity());
    const view_control::matrices m = view.compute_matrices(matrix3x4::identity(), 16.0 / 9.0, matrix4x4::identity());
    EXPECT_TRUE(view.use_custom_matrix);
    const matrix4x4 clip_from_world = math::matrix4_multiply(m.projection, m.model_view);
    for (const correspondence& c : list) {
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = clip_from_world(r, 0) * c.point[0] + clip_from_world(r, 1) * c.point[1] +
                      clip_from_world(r, 2) * c.point[2] + clip_from_world(r, 3);
        // Normalised image positions run from 0 to 1 across the image, downwards; device x and y from -1 to 1,
        // upwards.
        EXPECT_GT(clip[3], 0.0);
        EXPECT_NEAR(clip[0] / clip[3], 2.0 * c.pixel[0] - 1.0, 1e-9);
        EXPECT_NEAR(clip[1] / clip[3], 1.0 - 2.0 * c.pixel[1], 1e-9);
    }
}

TEST(view_projection, a_calibrated_view_with_a_collapsed_frame_says_why_it_draws_nothing)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("cv2", "python3-opencv"));
    view_control view = calibrated_view(synthetic_correspondences());
    matrix3x4 flat = matrix3x4::identity();
    flat(1, 1) = 0.0; // a parent scaled to nothing along y
    log_mark mark;
    const view_control::matrices m = view.compute_matrices(flat, 1.0, matrix4x4::identity());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.model_view(r, c), 0.0);
    EXPECT_TRUE(mark.any_containing("cannot be inverted")) << "no report of the blank calibrated view";
    // At most one report a second however often the frame is drawn.
    for (int i = 0; i < 10; ++i)
        view.compute_matrices(flat, 1.0, matrix4x4::identity());
    EXPECT_EQ(mark.count_containing("cannot be inverted"), 1u);
}

// A turned and shifted 3x4 transformation (rotation by the given degrees, then the translation).
matrix3x4 turned(double x, double y, double z, const vector3& at)
{
    view_control helper;
    helper.set_rotation_degrees(x, y, z);
    helper.set_position(at);
    return helper.frame;
}

std::string numbers_of(const matrix3x4& m)
{
    std::string text;
    char value[40];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            std::snprintf(value, sizeof value, " %.17g", m(r, c));
            text += value;
        }
    return text;
}

// The view against numpy after apply_calibration: frame, pan, tilt, distance and pyramid length.
void expect_like_numpy(const view_control& view, const std::string& kind, const matrix3x4& a, const matrix3x4& pose,
                       const matrix3x4& parent, double distance, double pyramid_length)
{
    test::temp_dir dir;
    char tail[80];
    std::snprintf(tail, sizeof tail, " %.17g %.17g\n", distance, pyramid_length);
    test::write_file(dir.file("case.txt"), kind + numbers_of(a) + numbers_of(pose) + numbers_of(parent) + tail);
    const char* root = std::getenv("VESK_SOURCE_DIR");
    std::istringstream expected(test::command_output(python + " " + std::string(root ? root : ".") +
                                                     "/tests/vesk/sg/view_calibration_check.py " +
                                                     dir.file("case.txt")));
    for (int i = 0; i < 12; ++i) {
        double want = std::nan("");
        expected >> want;
        EXPECT_NEAR(view.frame(i / 4, i % 4), want, 1e-9) << kind << ": frame (" << i / 4 << ", " << i % 4 << ")";
    }
    double pan = std::nan(""), tilt = std::nan(""), new_distance = std::nan(""), new_pyramid = std::nan("");
    expected >> pan >> tilt >> new_distance >> new_pyramid;
    EXPECT_NEAR(view.pan, pan, 1e-9) << kind;
    EXPECT_NEAR(view.tilt, tilt, 1e-9) << kind;
    EXPECT_NEAR(view.distance, new_distance, 1e-9) << kind;
    EXPECT_NEAR(view.pyramid_length, new_pyramid, 1e-9) << kind;
}

TEST(view_projection, a_fixture_calibration_places_and_aims_the_view_as_numpy_does)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    view_control view = turned_view();
    view.distance = 3.0;
    view.pyramid_length = 2.5;
    calibration_tools::calibration_3d_interface& k = view.calib_interface;
    k.set_calibration_mode(1);
    // The projection block of a fixture: a turned, scaled and shifted transformation (the view negates it).
    matrix3x4 block = turned(20.0, -35.0, 8.0, vector3{{1.5, -0.4, 2.0}}) * -1.0;
    for (int c = 0; c < 3; ++c)
        block(0, c) *= 1.3;
    k.set_affine_matrix(block);
    k.set_pose(turned(-10.0, 50.0, 5.0, vector3{{0.2, 0.7, -1.1}}));
    const matrix3x4 parent = turned_parent();
    const double distance = view.distance;
    const double pyramid_length = view.pyramid_length;
    view.apply_calibration(parent);
    expect_like_numpy(view, "fixture", k.get_projection_parameters(), k.get_pose_transform(), parent, distance,
                      pyramid_length);
}

TEST(view_projection, a_projector_calibration_gives_the_view_its_pose_and_lens_as_numpy_does)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("cv2", "python3-opencv"));
    view_control view = calibrated_view(synthetic_correspondences());
    calibration_tools::calibration_3d_interface& k = view.calib_interface;
    ASSERT_TRUE(k.has_enough_points() && k.has_projection_calibration());
    k.set_pose(turned(-10.0, 50.0, 5.0, vector3{{0.2, 0.7, -1.1}}));
    view.pan = 0.4;
    view.tilt = -0.2;
    const matrix3x4 parent = turned_parent();
    view.apply_calibration(parent);
    expect_like_numpy(view, "projector", k.get_gl_modelview_matrix(), k.get_pose_transform(), parent, view.distance,
                      view.pyramid_length);
    double shift_x = 0.0, shift_y = 0.0, fov = 0.0, ratio = 0.0;
    ASSERT_TRUE(k.get_view_parameters(shift_x, shift_y, fov, ratio));
    EXPECT_EQ(view.c_offset, (vector2{{-shift_x, shift_y}}));
    EXPECT_EQ(view.view_fovy, fov);

    // Without a calibration to follow nothing changes.
    view_control plain = turned_view();
    const view_control before = plain;
    plain.apply_calibration(parent);
    EXPECT_FALSE(plain != before);
}

// set_fovy and set_lens_offset hand the lens to the calibration only when it follows the view: a computed
// projector calibration or a fixture calibration.
TEST(view_projection, the_lens_setters_reach_a_calibration_that_follows_the_view)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("cv2", "python3-opencv"));
    struct lens_case {
        const char* name;
        std::function<void(view_control&)> make;
        bool follows;
    };
    const std::vector<lens_case> cases = {
        {"no calibration", [](view_control&) {}, false},
        {"projector", [](view_control& v) { v = calibrated_view(synthetic_correspondences()); }, true},
        {"fixture",
         [](view_control& v) {
             v.calib_interface.set_calibration_mode(1);
             v.calib_interface.set_affine_matrix(turned(20.0, -35.0, 8.0, vector3{{1.5, -0.4, 2.0}}) * -1.0);
         },
         true},
    };
    for (const lens_case& c : cases) {
        SCOPED_TRACE(c.name);
        view_control view;
        c.make(view);
        calibration_tools::calibration_3d_interface& k = view.calib_interface;
        const vector2 shift_before = k.get_principal_point();
        const matrix3x4 block_before = k.get_projection_parameters();

        view.set_lens_offset(0.12, -0.07);
        EXPECT_EQ(view.c_offset, (vector2{{0.12, -0.07}}));
        EXPECT_EQ(k.get_principal_point(), c.follows ? (vector2{{-0.12, -0.07}}) : shift_before);

        view.set_fovy(41.0);
        EXPECT_EQ(view.view_fovy, 41.0);
        EXPECT_EQ(!(k.get_projection_parameters() == block_before), c.follows);
        double shift_x = 0.0, shift_y = 0.0, fov = 0.0, ratio = 0.0;
        if (k.get_view_parameters(shift_x, shift_y, fov, ratio)) {
            EXPECT_NEAR(fov, 41.0, 1e-9); // the calibration now has the view's field of view
        }
        // Outside 0..180 the view keeps the value, the calibration ignores it.
        const matrix3x4 block_after = k.get_projection_parameters();
        view.set_fovy(200.0);
        EXPECT_EQ(view.view_fovy, 200.0);
        EXPECT_EQ(k.get_projection_parameters(), block_after);
    }
}

} // namespace
} // namespace vesk::sg
