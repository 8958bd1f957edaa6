// The manipulator's drawing on a real Mesa context, read back: the axes span 60 pixels at any distance, each
// tool mode and modifier draws its own gizmo (arrowheads, scale cubes, rings, the centre cube), the handles
// follow the object's axes or the scene's, the selected handle is yellow, the GL state is left as found,
// and the 2D calibration tools place their crosses and refuse incoherent data with a report at most once a
// second.

#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/object_manipulator.h"
#include "vesk/sg/virtual_camera.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vesk::sg {
namespace {

constexpr int side = 256;
constexpr int centre = side / 2;

class manipulator_draw : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        target = std::make_unique<test::gl_test_target>(side, side);
        // Looking down -z from the origin, 45 degrees of view.
        const double near = 0.1;
        const double t = near * std::tan(22.5 * 3.14159265358979323846 / 180.0);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glFrustum(-t, t, -t, t, near, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override
    {
        if (target) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            target.reset();
        }
        test::gl_test::TearDown();
    }
    // Draws the manipulator of an object d units ahead and reads the picture back.
    std::vector<uint8_t> drawn(object_manipulator& m, null_primitive& object, int tool_mode, bool world_axes,
                               bool ctrl_key = false, bool shift_key = false)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m.draw(&object, tool_mode, world_axes, 0, ctrl_key, shift_key);
        return test::read_pixels(0, 0, side, side);
    }
    std::unique_ptr<test::gl_test_target> target;
};

test::rgba8 at(const std::vector<uint8_t>& pixels, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * side + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}
bool red(const test::rgba8& p)
{
    return p.r > 200 && p.g < 60 && p.b < 60;
}
bool green(const test::rgba8& p)
{
    return p.g > 200 && p.r < 60 && p.b < 60;
}
bool blue(const test::rgba8& p)
{
    return p.b > 200 && p.r < 60 && p.g < 60;
}
bool yellow(const test::rgba8& p)
{
    return p.r > 200 && p.g > 200 && p.b < 60;
}
// The centre cube: yellow at alpha 0.5, its faces blended over each other on black.
bool half_yellow(const test::rgba8& p)
{
    return p.r > 100 && p.r < 230 && p.r == p.g && p.b < 30;
}

// The farthest pixel from the centre, along +x (axis 0) or +y (axis 1), whose colour passes.
int reach(const std::vector<uint8_t>& pixels, int axis, bool (*colour)(const test::rgba8&))
{
    int far = 0;
    for (int d = 0; d < centre; ++d)
        for (int across = -4; across <= 4; ++across) {
            const test::rgba8 p =
                axis == 0 ? at(pixels, centre + d, centre + across) : at(pixels, centre + across, centre + d);
            if (colour(p))
                far = d;
        }
    return far;
}

int lit(const std::vector<uint8_t>& pixels)
{
    int count = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        count += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
    return count;
}

// The red pixels of the column 53 pixels along x: three for the axis line, six through the arrowhead's base.
int arrow_column(const std::vector<uint8_t>& pixels)
{
    int count = 0;
    for (int y = centre - 8; y <= centre + 8; ++y)
        count += red(at(pixels, centre + 53, y)) ? 1 : 0;
    return count;
}

TEST_F(manipulator_draw, the_axes_span_sixty_pixels_at_any_distance)
{
    for (const double distance : {2.5, 6.0, 20.0}) {
        null_primitive object("object");
        object.set_translation_abs(vector3{{0.0, 0.0, -distance}}, false);
        object_manipulator m;
        const std::vector<uint8_t> pixels = drawn(m, object, 0, true);
        EXPECT_NEAR(reach(pixels, 0, red), 59, 1) << distance;
        EXPECT_NEAR(reach(pixels, 1, green), 59, 1) << distance;
        EXPECT_NEAR(m.size, distance * std::tan(22.5 * 3.14159265358979323846 / 180.0) * 60.0 / centre, m.size * 1e-6)
            << distance;
        EXPECT_EQ(m.viewport, (std::array<int, 4>{0, 0, side, side}));
    }
}

TEST_F(manipulator_draw, each_mode_and_modifier_draws_its_gizmo)
{
    struct mode_case {
        const char* name;
        int tool_mode;
        bool ctrl, shift;
        int centre_cube; // 1 seen, -1 not checked (the z arrowhead or cube, pointing at the eye, covers it)
        bool arrows, scale_cubes, rings;
    };
    const mode_case cases[] = {
        {"move", 0, false, false, -1, true, false, false},
        {"calibration-point move", 5, false, false, -1, true, false, false},
        {"scale", 2, false, false, -1, false, true, false},
        {"rotate", 1, false, false, -1, false, false, true},
        {"move, ctrl", 0, true, false, 1, false, false, false},
        {"rotate, ctrl", 1, true, false, 1, false, false, false},
        {"scale, ctrl", 2, true, false, 1, false, false, false},
        {"calibration-point move, ctrl", 5, true, false, 1, false, false, false},
        {"scale, ctrl and shift", 2, true, true, -1, false, true, false},
        {"rotate, ctrl and shift", 1, true, true, -1, false, false, true},
    };
    for (const mode_case& c : cases) {
        null_primitive object("object");
        object.set_translation_abs(vector3{{0.0, 0.0, -5.0}}, false);
        object_manipulator m;
        const std::vector<uint8_t> pixels = drawn(m, object, c.tool_mode, false, c.ctrl, c.shift);
        if (c.centre_cube >= 0) {
            EXPECT_EQ(half_yellow(at(pixels, centre - 3, centre - 3)), c.centre_cube == 1) << c.name;
        }
        EXPECT_EQ(arrow_column(pixels) >= 5, c.arrows) << c.name << ": " << arrow_column(pixels);
        EXPECT_EQ(red(at(pixels, centre + 62, centre)), c.scale_cubes) << c.name;
        // The z ring lies in the view plane, 60 pixels around the centre.
        bool ring = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                ring = ring || blue(at(pixels, centre + 42 + dx, centre + 42 + dy));
        EXPECT_EQ(ring, c.rings) << c.name;
        if (!c.rings) {
            EXPECT_GT(reach(pixels, 0, red), 50) << c.name;
        }
    }
    // The manipulator's own ctrl flag counts as the key.
    null_primitive object("object");
    object.set_translation_abs(vector3{{0.0, 0.0, -5.0}}, false);
    object_manipulator m;
    m.ctrl = true;
    EXPECT_LT(arrow_column(drawn(m, object, 0, false)), 5);
}

TEST_F(manipulator_draw, frame_only_and_nothing_modes)
{
    null_primitive object("object");
    object.set_translation_abs(vector3{{0.0, 0.0, -5.0}}, false);
    object_manipulator m;
    EXPECT_EQ(lit(drawn(m, object, 3, false)), 0);
    const double recorded = m.size;
    EXPECT_NEAR(recorded, 5.0 * std::tan(22.5 * 3.14159265358979323846 / 180.0) * 60.0 / centre, 1e-6);
    // Mode 4 records nothing: a nearer object leaves the size as it was.
    object.set_translation_abs(vector3{{0.0, 0.0, -2.0}}, false);
    EXPECT_EQ(lit(drawn(m, object, 4, false)), 0);
    EXPECT_EQ(m.size, recorded);
    // Without an object nothing is drawn either.
    m.draw(nullptr, 0, false, 0);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(manipulator_draw, handles_follow_the_object_or_the_scene_and_the_selection_is_yellow)
{
    struct axes_case {
        int tool_mode;
        bool world_axes;
        bool x_up; // the red axis points up (the object's own axes, turned 90 degrees about z)
    };
    const axes_case cases[] = {{0, false, true}, {0, true, false}, {2, true, true}, {2, false, true}};
    for (const axes_case& c : cases) {
        null_primitive object("object");
        object.set_translation_abs(vector3{{0.0, 0.0, -5.0}}, false);
        object.set_rotation_abs(vector3{{0.0, 0.0, 90.0}}, false);
        object_manipulator m;
        const std::vector<uint8_t> pixels = drawn(m, object, c.tool_mode, c.world_axes);
        EXPECT_EQ(reach(pixels, 1, red) > 50, c.x_up) << c.tool_mode << c.world_axes;
        EXPECT_EQ(reach(pixels, 0, red) > 50, !c.x_up) << c.tool_mode << c.world_axes;
    }
    null_primitive object("object");
    object.set_translation_abs(vector3{{0.0, 0.0, -5.0}}, false);
    object_manipulator m;
    m.selected_handle = 1;
    const std::vector<uint8_t> scale = drawn(m, object, 2, false);
    EXPECT_TRUE(yellow(at(scale, centre + 62, centre))) << at(scale, centre + 62, centre);
    EXPECT_TRUE(green(at(scale, centre, centre + 62))) << at(scale, centre, centre + 62);
    EXPECT_TRUE(red(at(scale, centre + 30, centre))); // the axis line keeps its colour
}

TEST_F(manipulator_draw, the_gl_state_is_left_as_found)
{
    null_primitive object("object");
    object.set_translation_abs(vector3{{0.0, 0.0, -5.0}}, false);
    for (const int tool_mode : {0, 1, 2, 3, 5}) {
        glLineWidth(1.5f);
        glPointSize(3.0f);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        object_manipulator m;
        drawn(m, object, tool_mode, false, tool_mode == 5);
        GLfloat width = 0.0f;
        GLfloat point = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &width);
        glGetFloatv(GL_POINT_SIZE, &point);
        EXPECT_EQ(width, 1.5f) << tool_mode;
        EXPECT_EQ(point, 3.0f) << tool_mode;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << tool_mode;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << tool_mode;
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << tool_mode;
        double model_view[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, model_view);
        EXPECT_EQ(model_view[14], 0.0) << tool_mode;
    }
    glDisable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glPointSize(1.0f);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(manipulator_draw, calibration_tools_place_crosses_and_refuse_incoherent_points)
{
    const std::vector<math::vector<3, double>> pixels{{{0.25, 0.25, 1}}, {{0.75, 0.5, 1}}, {{0.5, 0.75, 1}}};
    struct tools_case {
        const char* name;
        int mirror, rotation;
        double zoom;
        bool highlight;
        int x, y; // window position of point 0's cross (y up)
        bool selection_colour;
    };
    const tools_case cases[] = {
        {"plain", 0, 0, 1.0, false, 64, 192, false},
        {"selected and highlighted", 0, 0, 1.0, true, 64, 192, true},
        {"mirrored horizontally", 4, 0, 1.0, false, 192, 192, false},
        {"mirrored vertically", 5, 0, 1.0, false, 64, 64, false},
        {"turned 180 degrees", 0, 2, 1.0, false, 192, 64, false},
        {"zoomed to a half", 0, 0, 0.5, false, 96, 160, false},
    };
    for (const tools_case& c : cases) {
        calibration_tools_style style;
        style.mirror_mode = c.mirror;
        style.rotation_mode = c.rotation;
        style.zoom = c.zoom;
        style.cross_size = 4.0; // crosses 10 pixels tall at zoom 1
        style.line_width = 1.0;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        object_manipulator m;
        m.draw_2d_calibration_tools(pixels, {true, false, true}, 0, c.highlight, style, 0);
        const std::vector<uint8_t> picture = test::read_pixels(0, 0, side, side);
        // The cross's vertical arm, 6 pixels above the point (the point itself is white); the arm lies on a
        // pixel boundary, so either column may hold it.
        bool arm = false;
        for (const int x : {c.x - 1, c.x}) {
            const test::rgba8 p = at(picture, x, c.y + 6);
            arm = arm || (c.selection_colour ? green(p) : red(p));
        }
        EXPECT_TRUE(arm) << c.name << ": " << at(picture, c.x - 1, c.y + 6) << " " << at(picture, c.x, c.y + 6);
        // Point 1 is not active: neither cross nor point where it would be.
        if (c.mirror == 0 && c.rotation == 0 && c.zoom == 1.0) {
            for (int d = -6; d <= 6; ++d)
                EXPECT_EQ(at(picture, 192 + d, 128).r + at(picture, 192, 128 + d).r, 0) << c.name;
        }
    }
    EXPECT_EQ(test::take_gl_errors(), "");

    // Twelve points, eleven flags: nothing drawn, one report a second at most.
    const std::vector<math::vector<3, double>> twelve(12, math::vector<3, double>{{0.5, 0.5, 1}});
    const std::vector<bool> eleven(11, true);
    const int64_t t0 = int64_t{1} << 50; // after any report of the process so far
    test::log_mark mark;
    glClear(GL_COLOR_BUFFER_BIT);
    object_manipulator m;
    for (const int64_t t : {t0, t0 + 400, t0 + 1000, t0 + 1001, t0 + 1500})
        m.draw_2d_calibration_tools(twelve, eleven, 0, true, calibration_tools_style{}, t);
    EXPECT_EQ(lit(test::read_pixels(0, 0, side, side)), 0);
    EXPECT_EQ(mark.count_containing("Calibration points size incoherence. skipping "
                                    "object_manipulator::draw_2d_calibration_tools"),
              2u);
}

TEST_F(manipulator_draw, calibration_points_are_drawn_picked_and_moved_with_the_handles_on_the_current_one)
{
    virtual_camera camera("camera");
    camera.set_translation_abs(vector3{{3.0, 3.0, 3.0}}, false);
    auto& calibration = camera.get_view_control().get_calibration();
    // The points in the camera's frame: at (0, 0, -5), (-1, -1, -5) and (1, -1, -5) in the scene.
    calibration.set_correspondences({{{-3.0, -3.0, -8.0}}, {{-4.0, -4.0, -8.0}}, {{-2.0, -4.0, -8.0}}},
                                    {{{0, 0, 1}}, {{0, 0, 1}}, {{0, 0, 1}}}, {false, false, false}, false, false,
                                    false);
    calibration.set_current_point(0);
    object_manipulator m;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m.draw(&camera, 5, true, 0);
    const std::vector<uint8_t> pixels = test::read_pixels(0, 0, side, side);
    EXPECT_NEAR(reach(pixels, 0, red), 59, 1); // the handles on point 0, at the centre
    // Point 2 (one unit right and down at depth 5: 62 pixels each way) in the points' colour.
    const int px = centre + 62;
    const int py = centre - 62;
    EXPECT_TRUE(half_yellow(at(pixels, px, py)) || at(pixels, px, py) == (test::rgba8{128, 128, 0, 255}))
        << at(pixels, px, py);

    // A press on point 2 (no handle there) makes it current; redrawn, the handles move onto it and its x end
    // drags it 10 pixels right in the scene's x.
    vector3 change{};
    m.handle_mouse(&camera, px, side - py, 0, 0, false, false, false, 5, true, change);
    EXPECT_EQ(calibration.get_current_point(), 2);
    m.handle_mouse(&camera, px, side - py, 1, 0, false, false, false, 5, true, change);
    m.draw(&camera, 5, true, 0);
    const double unit = m.size / 60.0; // scene units per pixel at the point's depth
    m.handle_mouse(&camera, px + 60, side - py, 0, 0, false, false, false, 5, true, change);
    EXPECT_EQ(m.selected_handle, 1);
    m.handle_mouse(&camera, px + 70, side - py, 3, 0, false, false, false, 5, true, change);
    const std::vector<vector3> points = calibration.get_points_3d(false);
    EXPECT_NEAR(points[2][0], -2.0 + 10 * unit, 1e-6);
    EXPECT_NEAR(points[2][1], -4.0, 1e-6);
    EXPECT_NEAR(points[2][2], -8.0, 1e-6);
    EXPECT_NEAR(change[0], 10 * unit, 1e-6);
    EXPECT_EQ(camera.get_translation_abs(), (vector3{{3.0, 3.0, 3.0}}));
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(manipulator_draw, measurement_placement_takes_the_start_after_a_press_and_draws_the_tape)
{
    object_manipulator m;
    measurement_primitive tape("tape");
    null_primitive other("other");
    const auto point = [](double x, double y) {
        measurement_point p;
        p.position = vector3{{x, y, -5.0}};
        return p;
    };
    m.place_measurement_point(point(0.0, 0.0), &other); // not a measurement: nothing, the press stays new
    EXPECT_TRUE(m.new_press);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m.place_measurement_point(point(-1.0, 0.0), &tape);
    m.place_measurement_point(point(0.5, 0.0), &tape);
    glClear(GL_COLOR_BUFFER_BIT);
    m.place_measurement_point(point(1.0, 0.0), &tape);
    EXPECT_EQ(tape.points[0].position, (vector3{{-1.0, 0.0, -5.0}}));
    EXPECT_EQ(tape.points[1].position, (vector3{{1.0, 0.0, -5.0}}));
    // The last drawing: dashes in the tape's colour from the start to the given point along the middle row
    // (about every other pixel here), none beyond.
    const std::vector<uint8_t> pixels = test::read_pixels(0, 0, side, side);
    const auto tape_colour = [](const test::rgba8& p) {
        return std::abs(p.r - 77) <= 2 && std::abs(p.g - 77) <= 2 && std::abs(p.b - 128) <= 2;
    };
    int on = 0;
    int off = 0;
    for (int x = centre - 40; x <= centre + 40; ++x) {
        bool seen = false;
        for (int y = centre - 2; y <= centre + 2; ++y)
            seen = seen || tape_colour(at(pixels, x, y));
        (seen ? on : off) += 1;
    }
    EXPECT_GT(on, 25);
    EXPECT_GT(off, 25);
    for (int y = 0; y < side; ++y)
        EXPECT_EQ(at(pixels, centre + 80, y).b, 0) << y;
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
