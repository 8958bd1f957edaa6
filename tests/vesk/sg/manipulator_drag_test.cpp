// The manipulator's mouse handling: move, move with ctrl, scale and rotate drags against a numpy reference over
// random perspective views, a table of mouse sequences (misses, other buttons, releases, the modes that do
// nothing, the shift and ctrl factors), the ring distance, and the measurement tools' ray tests and point
// placement and editing.

#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/object_manipulator.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vesk::sg {
namespace {

using vec3 = math::vector<3, double>;

std::string reference_script()
{
    const char* root = std::getenv("VESK_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/vesk/sg/manipulator_drag_reference.py";
}

// The object's rotation from its Euler angles (degrees): Rx . Ry . Rz.
math::matrix<4, 4, double> euler_rotation(const vec3& degrees)
{
    const double k = 3.14159265358979323846 / 180.0;
    return rotation_matrix(degrees[0] * k, {{1.0, 0.0, 0.0}}) * rotation_matrix(degrees[1] * k, {{0.0, 1.0, 0.0}}) *
           rotation_matrix(degrees[2] * k, {{0.0, 0.0, 1.0}});
}

TEST(manipulator_drag, drags_agree_with_numpy_over_random_perspective_views)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    const std::string output = test::command_output("/usr/bin/python3 " + reference_script() + " 1823 400");
    std::istringstream lines(output);
    std::string line;
    int cases = 0;
    int changed = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        double kind = 0, world = 0, handle = 0, shift = 0, ctrl = 0;
        vec3 euler{}, position{};
        std::array<double, 16> model_view{}, projection{};
        std::array<int, 4> viewport{};
        in >> kind >> world >> handle >> shift >> ctrl >> euler[0] >> euler[1] >> euler[2] >> position[0] >>
            position[1] >> position[2];
        for (double& v : model_view)
            in >> v;
        for (double& v : projection)
            in >> v;
        for (int& v : viewport) {
            double value = 0;
            in >> value;
            v = static_cast<int>(value);
        }
        double press_x = 0, press_y = 0, moves = 0;
        in >> press_x >> press_y >> moves;
        std::vector<std::array<double, 2>> steps(static_cast<size_t>(moves));
        for (auto& step : steps)
            in >> step[0] >> step[1];
        std::vector<double> expected(kind == 3 ? 9 : 3);
        for (double& v : expected)
            in >> v;
        ASSERT_TRUE(static_cast<bool>(in)) << line;

        null_primitive object("manipulated");
        object.set_translation_abs(position, false);
        object.set_rotation_abs(euler, false);
        object.set_scale_abs(vec3{{1.0, 1.0, 1.0}}, false);
        object_manipulator m;
        m.record_view(model_view, projection, viewport);
        const int tool_mode = kind == 3 ? 1 : kind == 2 ? 2 : 0;
        vec3 change{};
        int x = static_cast<int>(press_x);
        int y = static_cast<int>(press_y);
        m.handle_mouse(&object, x, y, 0, 0, ctrl != 0, false, shift != 0, tool_mode, world != 0, change);
        EXPECT_EQ(m.selected_handle, static_cast<int>(handle)) << line;
        for (const auto& step : steps) {
            x += static_cast<int>(step[0]);
            y += static_cast<int>(step[1]);
            m.handle_mouse(&object, x, y, 3, 0, ctrl != 0, false, shift != 0, tool_mode, world != 0, change);
        }
        m.handle_mouse(&object, x, y, 1, 0, false, false, false, tool_mode, world != 0, change);
        EXPECT_EQ(m.selected_handle, -1);

        if (kind == 3) {
            const math::matrix<4, 4, double> r = euler_rotation(object.get_rotation_abs());
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    EXPECT_NEAR(r(row, col), expected[row * 3 + col], 1e-9) << line;
        } else {
            const vec3 got = kind == 2 ? object.get_scale_abs() : object.get_translation_abs();
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], expected[i], 1e-7) << line;
            changed += handle >= 0 ? 1 : 0;
        }
        ++cases;
    }
    EXPECT_EQ(cases, 400) << output;
    EXPECT_GT(changed, 150);
}

// An orthographic view, 100 pixels a unit, of an object at the origin on a 400 x 300 viewport at (20, 10):
// the handles span 0.6 units; the centre is at (200, 150), the x end at (260, 150), the y end at (200, 90).
void flat_view(object_manipulator& m)
{
    m.record_view({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                  {0.5, 0, 0, 0, 0, 2.0 / 3.0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {20, 10, 400, 300});
}

TEST(manipulator_drag, mouse_sequences)
{
    struct event {
        int state, x, y, button;
        bool ctrl, shift;
    };
    struct sequence_case {
        const char* name;
        int tool_mode;
        std::vector<event> events;
        vec3 position; // after the sequence; the scale for tool mode 2
    };
    const sequence_case cases[] = {
        {"x end, 10 right and 10 down",
         0,
         {{0, 260, 150, 0, false, false}, {3, 270, 160, 0, false, false}},
         {{0.1, 0.0, 0.0}}},
        {"y end, 10 up", 0, {{0, 200, 90, 0, false, false}, {3, 200, 80, 0, false, false}}, {{0.0, 0.1, 0.0}}},
        {"centre, 10 right and 10 up",
         0,
         {{0, 200, 150, 0, false, false}, {3, 210, 140, 0, false, false}},
         {{0.1, 0.1, 0.0}}},
        {"shift: a hundredth", 0, {{0, 260, 150, 0, false, true}, {3, 270, 150, 0, false, true}}, {{0.001, 0.0, 0.0}}},
        {"ctrl and shift: a thousandth",
         0,
         {{0, 260, 150, 0, true, true}, {3, 270, 150, 0, true, true}},
         {{0.0001, 0.0, 0.0}}},
        {"25 pixels from every handle",
         0,
         {{0, 225, 175, 0, false, false}, {3, 260, 150, 0, false, false}},
         {{0.0, 0.0, 0.0}}},
        {"another button", 0, {{0, 260, 150, 1, false, false}, {3, 270, 150, 1, false, false}}, {{0.0, 0.0, 0.0}}},
        {"a move after the release",
         0,
         {{0, 260, 150, 0, false, false}, {1, 260, 150, 0, false, false}, {3, 290, 150, 0, false, false}},
         {{0.0, 0.0, 0.0}}},
        {"per event, from the previous position",
         0,
         {{0, 260, 150, 0, false, false}, {3, 265, 150, 0, false, false}, {3, 275, 150, 0, false, false}},
         {{0.15, 0.0, 0.0}}},
        {"frame-only mode", 3, {{0, 260, 150, 0, false, false}, {3, 270, 150, 0, false, false}}, {{0.0, 0.0, 0.0}}},
        {"nothing mode", 4, {{0, 260, 150, 0, false, false}, {3, 270, 150, 0, false, false}}, {{0.0, 0.0, 0.0}}},
        {"measurement mode", 6, {{0, 260, 150, 0, false, false}, {3, 270, 150, 0, false, false}}, {{0.0, 0.0, 0.0}}},
        // With ctrl an axis moves by the drag amount along its screen direction: x end 60 px right.
        {"ctrl: x by the axis amount",
         2,
         {{0, 260, 150, 0, true, false}, {3, 270, 150, 0, true, false}},
         {{10 * 60.0 / std::sqrt(3601.0) * 0.01, 0.0, 0.0}}},
        {"ctrl: centre by the offset",
         1,
         {{0, 200, 150, 0, true, false}, {3, 190, 150, 0, true, false}},
         {{-0.1, 0.0, 0.0}}},
    };
    for (const sequence_case& c : cases) {
        null_primitive object("manipulated");
        object_manipulator m;
        flat_view(m);
        vec3 change{};
        vec3 total{{0.0, 0.0, 0.0}};
        for (const event& e : c.events) {
            m.handle_mouse(&object, e.x, e.y, e.state, e.button, e.ctrl, false, e.shift, c.tool_mode, false, change);
            for (int i = 0; i < 3; ++i)
                total[i] += change[i];
        }
        const vec3 got = object.get_translation_abs();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], c.position[i], 1e-9) << c.name;
            EXPECT_NEAR(total[i], c.position[i], 1e-9) << c.name << ": the changes reported";
        }
        EXPECT_EQ(object.get_scale_abs(), (vec3{{1.0, 1.0, 1.0}})) << c.name;
    }
}

TEST(manipulator_drag, scale_cubes_and_centre_scale_and_a_release_clears_everything)
{
    struct scale_case {
        int press_x, press_y, to_x, to_y;
        bool shift;
        vec3 scale;
    };
    const double x_dir = 60.0 / std::sqrt(3601.0);
    const double centre_dir = 1.0 / std::sqrt(3.0);
    const scale_case cases[] = {
        {260, 150, 270, 150, false, {{1.0 + 10 * x_dir * 0.01, 1.0, 1.0}}},
        {260, 150, 270, 150, true, {{1.0 + 10 * x_dir * 0.0001, 1.0, 1.0}}},
        {200, 90, 200, 100, false, {{1.0, 1.0 - 10 * x_dir * 0.01, 1.0}}}, // y end: up is positive
        {200, 150, 210, 160, false, {{1.0 + 0.2 * centre_dir, 1.0 + 0.2 * centre_dir, 1.0 + 0.2 * centre_dir}}},
    };
    for (const scale_case& c : cases) {
        null_primitive object("scaled");
        object.set_scale_abs(vec3{{1.0, 1.0, 1.0}}, false);
        object_manipulator m;
        flat_view(m);
        vec3 change{};
        m.handle_mouse(&object, c.press_x, c.press_y, 0, 0, false, false, c.shift, 2, false, change);
        m.handle_mouse(&object, c.to_x, c.to_y, 3, 0, false, true, c.shift, 2, false, change);
        EXPECT_TRUE(m.alt);
        m.handle_mouse(&object, c.to_x, c.to_y, 1, 0, true, true, true, 2, false, change);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(object.get_scale_abs()[i], c.scale[i], 1e-12) << c.press_x << "," << c.press_y;
        EXPECT_EQ(m.selected_handle, -1);
        EXPECT_FALSE(m.ctrl || m.alt || m.shift);
        EXPECT_EQ(m.previous_mouse, (std::array<int, 2>{c.to_x, c.to_y}));
    }
}

TEST(manipulator_drag, ring_distance_and_the_handle_size)
{
    object_manipulator m;
    flat_view(m);
    EXPECT_NEAR(m.size, 0.6, 1e-12);
    EXPECT_EQ(m.ring_screen_distance(200, 150, 0), -1.0);
    EXPECT_EQ(m.ring_screen_distance(200, 150, 4), -1.0);
    // Ring z lies in the view plane: a circle of 60 pixels around the centre.
    EXPECT_NEAR(m.ring_screen_distance(200, 150, 3), 60.0, 1e-9);
    EXPECT_NEAR(m.ring_screen_distance(200, 70, 3), 20.0, 1e-9);
    // Ring x is seen edge-on: the vertical segment through the centre.
    EXPECT_NEAR(m.ring_screen_distance(207, 120, 1), 7.0, 1e-9);
    m.pick_handle(200, 95, 1);
    EXPECT_EQ(m.selected_handle, 1);
    m.pick_handle(300, 30, 1);
    EXPECT_EQ(m.selected_handle, -1);
}

TEST(manipulator_measure, ray_segment_cases)
{
    struct ray_case {
        vec3 origin, direction, start, end;
        bool hit;
        vec3 point;
    };
    const ray_case cases[] = {
        {{{0.5, 5, 0}}, {{0, -1, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, true, {{0.5, 0, 0}}},
        {{{0.5, 5, 0.9}}, {{0, -1, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, true, {{0.5, 0, 0}}}, // 0.9 apart
        {{{0.5, 5, 1.0}}, {{0, -1, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, false, {}},           // 1 apart
        {{{1.5, 5, 0}}, {{0, -1, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, false, {}},             // beyond the end
        {{{-0.1, 5, 0}}, {{0, -1, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, false, {}},            // before the start
        {{{0, 5, 0}}, {{1, 0, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, false, {}},                // parallel
        {{{0, 0, 0}}, {{0, 1, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, false, {}},                // starts at the origin
        {{{0.5, 5, 0}}, {{0, 0, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, false, {}},              // no direction
        {{{0.5, 5, 0}}, {{0, -1, 0}}, {{1, 0, 0}}, {{1, 0, 0}}, false, {}},             // no segment
        {{{2, 3, 4}}, {{-1, -2, -3}}, {{0, 0, 0}}, {{2, 2, 2}}, true, {{1, 1, 1}}},
    };
    for (const ray_case& c : cases) {
        vec3 point{{9, 9, 9}};
        EXPECT_EQ(ray_segment_closest_point(c.origin, c.direction, c.start, c.end, point), c.hit)
            << c.origin[0] << "," << c.origin[1] << "," << c.origin[2];
        if (c.hit) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(point[i], c.point[i], 1e-12);
        }
    }
}

measurement_point at(double x, double y, double z)
{
    measurement_point p;
    p.position = vec3{{x, y, z}};
    return p;
}

// A ray straight down onto the ground plane at (x, z).
vec3 above(double x, double z)
{
    return vec3{{x, 10.0, z}};
}
const vec3 down{{0.0, -1.0, 0.0}};

TEST(manipulator_measure, hits_of_straight_and_broken_lines)
{
    measurement_primitive straight("tape");
    straight.points = {at(0, 0, 0), at(4, 0, 0), at(0, 0, 0)};
    measurement_primitive broken("gauge");
    broken.points = {at(0, 0, 0), at(4, 0, 4), at(2, 0, 0)}; // start, final, break
    broken.line_broken = true;
    struct hit_case {
        const measurement_primitive* object;
        vec3 origin;
        bool hit;
    };
    const hit_case cases[] = {
        {&straight, above(1, 0), true},     {&straight, above(3.7, 0.9), true},
        {&straight, above(2, 1), false},    {&broken, above(1, 0), false}, // on start-break, 1 from both ends
        {&broken, above(0.3, 0), true},                                    // near the start
        {&broken, above(1.7, 0), true},                                    // near the break
        {&broken, above(3.8, 0.05), false},                                // more than 1 from every segment
        {&broken, above(2.02, 0.6), false},                                // on break-final, far from the final point
        {&broken, above(3.9, 3.85), true},                                 // on break-final near the final point
    };
    for (const hit_case& c : cases) {
        vec3 point{};
        EXPECT_EQ(measurement_hit_test(*c.object, c.origin, down, point), c.hit) << c.origin[0] << "," << c.origin[2];
    }
}

TEST(manipulator_measure, editing)
{
    null_primitive other("other");
    struct edit_case {
        const char* name;
        vec3 press;
        std::vector<vec3> moves; // the points written after the press
        vec3 start, final, angle;
        bool broken;
    };
    const edit_case cases[] = {
        {"grab the final end", above(2.8, 0), {{{5, 0, 0}}, {{6, 0, 1}}}, {{1, 0, 0}}, {{6, 0, 1}}, {{0, 0, 0}}, false},
        {"grab the start end: the ends swap",
         above(1.2, 0),
         {{{0, 0, 2}}},
         {{3, 0, 0}},
         {{0, 0, 2}},
         {{0, 0, 0}},
         false},
        {"grab the middle: the line breaks", above(2, 0), {{{2, 0, 1}}}, {{1, 0, 0}}, {{3, 0, 0}}, {{2, 0, 1}}, true},
    };
    for (const edit_case& c : cases) {
        measurement_primitive edited("tape");
        edited.points = {at(1, 0, 0), at(3, 0, 0), at(0, 0, 0)};
        object_manipulator editor;
        const std::vector<primitive*> objects{&other, &edited};
        editor.edit_measurement_point(c.press, down, at(c.press[0], 0, c.press[2]), objects);
        EXPECT_EQ(editor.measurement_object, &edited) << c.name;
        for (const vec3& p : c.moves)
            editor.edit_measurement_point(above(9, 9), down, at(p[0], p[1], p[2]), objects);
        EXPECT_EQ(edited.points[0].position, c.start) << c.name;
        EXPECT_EQ(edited.points[1].position, c.final) << c.name;
        EXPECT_EQ(edited.points[2].position, c.angle) << c.name;
        EXPECT_EQ(edited.line_broken, c.broken) << c.name;
    }
}

} // namespace
} // namespace vesk::sg
