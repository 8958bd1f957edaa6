// The transform manipulator: the axis under the mouse (rings within 20 pixels, the nearest axis tip within 20
// pixels) against a numpy reference over random views, its tolerance and direction rules, the axis-angle
// rotation matrix, the nearest-point pick, and the process-wide blink counter and report time shared by
// every drawing thread.

#include "vesk/sg/null_primitive.h"
#include "vesk/sg/object_manipulator.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace vesk::sg {
namespace {

std::string check_script()
{
    const char* root = std::getenv("VESK_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/vesk/sg/manipulator_pick_check.py";
}

// An orthographic view of the unit cube onto a 400 x 300 viewport at (10, 20): x right, y up, 100 px per unit.
void simple_view(object_manipulator& m)
{
    m.object_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // clip x = X / 2, clip y = Y / 1.5: window x = (X / 2 + 1) * 200 + 10.
    m.mvp = {0.5, 0, 0, 0, 0, 1.0 / 1.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.viewport = {10, 20, 400, 300};
    m.size = 1.0;
}

TEST(manipulator_pick, axis_picks_agree_with_numpy_over_random_views)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    const std::string output = test::command_output("/usr/bin/python3 " + check_script() + " pick 2301 400");
    std::istringstream lines(output);
    std::string line;
    int cases = 0;
    int picked = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        double mode = 0, mx = 0, my = 0;
        object_manipulator m;
        in >> mode >> mx >> my >> m.size;
        for (int& v : m.viewport) {
            double value = 0;
            in >> value;
            v = static_cast<int>(value);
        }
        for (double& v : m.object_matrix)
            in >> v;
        for (double& v : m.mvp)
            in >> v;
        double axis = 0;
        math::vector<3, double> direction;
        in >> axis >> direction[0] >> direction[1] >> direction[2];
        ASSERT_TRUE(static_cast<bool>(in)) << line;
        m.pick_axis(static_cast<int>(mx), static_cast<int>(my), static_cast<int>(mode));
        EXPECT_EQ(m.picked_axis, static_cast<int>(axis)) << line;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.pick_direction[i], direction[i], 1e-9) << line;
        ++cases;
        picked += m.picked_axis >= 0 ? 1 : 0;
    }
    EXPECT_EQ(cases, 400) << output;
    EXPECT_GT(picked, 50);
    EXPECT_LT(picked, 350);
}

TEST(manipulator_pick, the_tolerance_is_twenty_pixels_included_and_tip_zero_has_its_own_direction)
{
    object_manipulator m;
    simple_view(m);
    // Tip x at window (310, 170) -> viewport-relative (300, 150); tip y at (200, 50); tip z at the centre.
    struct pick_case {
        int x, y, mode;
        int axis;
        math::vector<3, double> direction;
    };
    const double r = 1.0 / std::sqrt(3.0);
    const double a = -100.0, b = -100.0, n = std::sqrt(a * a + b * b + 1.0);
    const pick_case cases[] = {
        {300, 170, 0, 0, {{0.0, 0.0, 1.0}}},  // 20 px below tip x: still picked
        {300, 171, 0, -1, {{0.0, 0.0, 1.0}}}, // 21 px: none, the direction of the last candidate stays
        {300, 150, 2, 0, {{r, r, r}}},        // tip 0 in mode 2
        {200, 45, 0, 1, {{a / n, b / n, 1.0 / n}}},
    };
    for (const pick_case& c : cases) {
        m.pick_axis(c.x, c.y, c.mode);
        EXPECT_EQ(m.picked_axis, c.axis) << c.x << "," << c.y;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.pick_direction[i], c.direction[i], 1e-12) << c.x << "," << c.y;
    }
    // 20.5 pixels: none.
    object_manipulator half;
    simple_view(half);
    half.size = 1.0 + 0.5 / 100.0 * 2.0 * 0.5; // tip x half a pixel further right
    half.pick_axis(300 - 20, 150, 0);
    EXPECT_EQ(half.picked_axis, -1);
}

TEST(manipulator_pick, rings_pick_the_nearest_within_twenty_pixels_lower_axis_on_ties)
{
    struct ring_case {
        double dx, dy, dz;
        int axis;
    };
    const ring_case cases[] = {
        {5, 5, 9, 1}, {9, 5, 5, 2}, {9, 9, 5, 3}, {19.9, 30, 30, 1}, {20, 20, 20, -1},
    };
    for (const ring_case& c : cases) {
        object_manipulator m;
        m.ring_distance = [&c](int, int, int axis) { return axis == 1 ? c.dx : axis == 2 ? c.dy : c.dz; };
        m.pick_axis(0, 0, 1);
        EXPECT_EQ(m.picked_axis, c.axis) << c.dx << " " << c.dy << " " << c.dz;
    }
}

TEST(manipulator_pick, the_rotation_matrix_agrees_with_numpy_also_for_an_axis_that_is_not_unit)
{
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    const struct {
        double angle;
        math::vector<3, double> axis;
    } cases[] = {{0.5, {{1.0, 0.0, 0.0}}}, {-2.0, {{0.0, 0.6, 0.8}}}, {1.25, {{1.0, 2.0, -3.0}}}};
    for (const auto& c : cases) {
        std::ostringstream command;
        command.precision(17);
        command << "/usr/bin/python3 " << check_script() << " rotation " << c.angle << " " << c.axis[0] << " "
                << c.axis[1] << " " << c.axis[2];
        std::istringstream in(test::command_output(command.str()));
        const math::matrix<4, 4, double> m = rotation_matrix(c.angle, c.axis);
        for (int i = 0; i < 16; ++i) {
            double expected = 0;
            ASSERT_TRUE(static_cast<bool>(in >> expected));
            EXPECT_NEAR(m[i], expected, 1e-12) << c.angle << " " << i;
        }
    }
}

TEST(manipulator_pick, the_nearest_point_is_the_first_strictly_nearest_and_never_far_away)
{
    object_manipulator m;
    m.point_model_view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.point_projection = {0.5, 0, 0, 0, 0, 1.0 / 1.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.viewport = {10, 20, 400, 300};
    using point = math::vector<3, double>;
    // Points at viewport-relative (300, 150) and (100, 150): the mouse at (200, 150) is equally far from both.
    EXPECT_EQ(m.pick_nearest_point({point{{1.0, 0.0, 0.0}}, point{{-1.0, 0.0, 0.0}}}, 200, 150), 0);
    EXPECT_EQ(m.pick_nearest_point({point{{1.0, 0.0, 0.0}}, point{{-1.0, 0.0, 0.0}}}, 150, 150), 1);
    EXPECT_EQ(m.pick_nearest_point({point{{300.0, 0.0, 0.0}}}, 0, 0), -1) << "10000 pixels or more away";
    EXPECT_EQ(m.pick_nearest_point({}, 0, 0), -1);
}

// Rx . Ry . Rz of Euler angles in degrees, 3x3 part of rotation_matrix.
math::matrix<4, 4, double> euler_matrix(const math::vector<3, double>& degrees)
{
    const double k = 3.14159265358979323846 / 180.0;
    return rotation_matrix(degrees[0] * k, {{1.0, 0.0, 0.0}}) * rotation_matrix(degrees[1] * k, {{0.0, 1.0, 0.0}}) *
           rotation_matrix(degrees[2] * k, {{0.0, 0.0, 1.0}});
}

TEST(manipulator_rotate, a_ring_drag_turns_the_object_about_the_rings_axis_by_the_mouse_distance)
{
    struct rotate_case {
        const char* what;
        bool world_axes;
        bool shift;
        bool ctrl;
        int ring;
        double radians; // for a move of 10 right and 10 down
    };
    const rotate_case cases[] = {
        {"own z axis", false, false, false, 3, 0.5},
        {"scene z axis", true, false, false, 3, 0.5},
        {"scene x axis, shift", true, true, false, 1, 0.005},
        {"own y axis, ctrl and shift", false, true, true, 2, 0.0005},
    };
    const math::vector<3, double> start{{30.0, -20.0, 10.0}};
    for (const rotate_case& c : cases) {
        null_primitive prim("turned");
        prim.set_rotation_abs(start, false);
        object_manipulator m;
        m.ring_distance = [&c](int, int, int axis) { return axis == c.ring ? 3.0 : 50.0; };
        math::vector<3, double> change;
        m.drag_rotate(prim, 100, 100, 0, 0, c.world_axes, change);
        ASSERT_EQ(m.selected_handle, c.ring) << c.what;
        m.shift = c.shift;
        m.ctrl = c.ctrl;
        m.drag_rotate(prim, 110, 110, 3, 0, c.world_axes, change);
        // Expected: R_start . R(own axis, a), or R(scene axis, a) . R_start.
        math::vector<3, double> axis{{0.0, 0.0, 0.0}};
        axis[c.ring - 1] = 1.0;
        const math::matrix<4, 4, double> expected = c.world_axes
                                                        ? rotation_matrix(c.radians, axis) * euler_matrix(start)
                                                        : euler_matrix(start) * rotation_matrix(c.radians, axis);
        const math::matrix<4, 4, double> got = euler_matrix(prim.get_rotation_abs());
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got(r, k), expected(r, k), 1e-9) << c.what << " " << r << k;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(change[i], prim.get_rotation_abs()[i] - start[i], 1e-9) << c.what;

        // A release clears the ring and the modifiers; a later move changes nothing.
        m.drag_rotate(prim, 110, 110, 1, 0, c.world_axes, change);
        EXPECT_EQ(m.selected_handle, -1);
        EXPECT_FALSE(m.shift);
        const math::vector<3, double> kept = prim.get_rotation_abs();
        m.drag_rotate(prim, 150, 150, 3, 0, c.world_axes, change);
        EXPECT_EQ(prim.get_rotation_abs(), kept) << c.what;
    }

    // A press 25 pixels from every ring selects none.
    null_primitive prim("still");
    object_manipulator m;
    m.ring_distance = [](int, int, int) { return 25.0; };
    math::vector<3, double> change;
    m.drag_rotate(prim, 0, 0, 0, 0, false, change);
    m.drag_rotate(prim, 30, 30, 3, 0, false, change);
    EXPECT_EQ(prim.get_rotation_abs(), (math::vector<3, double>{{0.0, 0.0, 0.0}}));
}

TEST(manipulator_threads, the_blink_counter_and_report_time_are_shared_safely_by_drawing_threads)
{
    constexpr int threads = 8;
    constexpr int steps = 1000; // 8000 steps: any 20 consecutive counts hold 10 green ones
    std::atomic<int> green{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = 0; i < steps; ++i)
                green += object_manipulator::next_blink_is_green() ? 1 : 0;
        });
    for (std::thread& thread : pool)
        thread.join();
    EXPECT_EQ(green.load(), threads * steps / 2);

    // Many threads at one moment: one report; again within a second: none; after it: one.
    const int64_t now = int64_t{1} << 50;
    for (const auto& [at, expected] :
         std::vector<std::pair<int64_t, int>>{{now, 1}, {now + 1000, 0}, {now + 1001, 1}}) {
        std::atomic<int> taken{0};
        pool.clear();
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, at = at] { taken += object_manipulator::take_report_slot(at) ? 1 : 0; });
        for (std::thread& thread : pool)
            thread.join();
        EXPECT_EQ(taken.load(), expected) << at - now;
    }
}

} // namespace
} // namespace vesk::sg
