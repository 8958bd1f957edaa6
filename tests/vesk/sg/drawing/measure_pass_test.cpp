// The editor's measurement view (tool mode 6): the surface under the mouse is drawn as lines and the rest
// filled, the mouse's 3D point reaches the tools (snapped with Shift), and only one tool runs a frame.

#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/object.h"
#include "vesk/sg/object_manipulator.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_renderer_frame.h"
#include "vesk/sg/view_control.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

namespace vesk::sg {
namespace {

constexpr int size = 128;

class measure_pass : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "fixed-function drawing needs the compatibility profile";
        plane = std::make_shared<object>("Plane");
        ASSERT_TRUE(plane->set_model_name("Plane", false)); // -0.5 .. 0.5 in x and y at z = 0
        ASSERT_TRUE(scene.add_primitive(plane, false));
        view.set_position(vector3{{0, 0, 2}});
        view.view_fovy = 30;
        view.view_aspect_ratio = 1.0;
    }

    frame_inputs inputs(const std::vector<primitive*>& list, double mouse_x, double mouse_y)
    {
        frame_inputs in;
        in.primitives = &list;
        in.view = &view;
        in.settings.sg_tm = 6;
        in.settings.aspect_ratio = 1.0;
        in.manipulator = &scene.get_manipulator(0);
        in.mouse_x = mouse_x;
        in.mouse_y = mouse_y;
        return in;
    }

    scene_graph scene;
    std::shared_ptr<object> plane;
    view_control view;
};

// A broken measurement half a unit in front of the plane whose start-break segment crosses the view's axis
// close to the break point.
std::shared_ptr<measurement_primitive> broken_measurement(const char* name)
{
    auto m = std::make_shared<measurement_primitive>(name);
    m->points = {measurement_point{-1, vector3{{-0.3, 0.0, 0.5}}, 0},
                 measurement_point{-1, vector3{{0.3, 0.2, 0.5}}, 0},
                 measurement_point{-1, vector3{{0.1, 0.0, 0.5}}, 0}};
    m->line_broken = true;
    return m;
}

TEST_F(measure_pass, the_surface_under_the_mouse_is_drawn_as_lines_and_the_rest_filled)
{
    const std::vector<primitive*> list{plane.get()};
    const test::rgba8 background{64, 64, 64, 255};
    struct draw_case {
        const char* name;
        double mouse_x;
        double mouse_y;
        bool background_inside; // the clear colour still shows inside the plane's square
    };
    for (const draw_case& c :
         {draw_case{"mouse over the plane", 64, 64, true}, draw_case{"mouse beside the plane", 2, 2, false}}) {
        SCOPED_TRACE(c.name);
        test::gl_test_target target(size, size);
        glClearColor(0.25f, 0.25f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // States the pass must leave as the view expects them, whatever they were before.
        glEnable(GL_DEPTH_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        render_primitives(scene.get_renderer(), inputs(list, c.mouse_x, c.mouse_y), nullptr);
        EXPECT_EQ(test::take_gl_errors(), "");
        int background_pixels = 0;
        int covered_pixels = 0;
        for (int y = 40; y < 88; ++y)
            for (int x = 40; x < 88; ++x)
                (target.pixel(x, y) == background ? background_pixels : covered_pixels)++;
        EXPECT_GT(covered_pixels, 0);
        EXPECT_EQ(background_pixels > 0, c.background_inside) << background_pixels;
        // Outside the plane's square nothing is drawn.
        EXPECT_EQ(target.pixel(1, 1), background);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_FILL);
        EXPECT_EQ(modes[1], GL_FILL);
        glDisable(GL_BLEND);
    }
}

TEST_F(measure_pass, the_added_point_lies_on_the_surface_depth_and_snaps_to_it_with_shift)
{
    auto measurement = std::make_shared<measurement_primitive>("Measure");
    ASSERT_TRUE(scene.add_primitive(measurement, false));
    const std::vector<primitive*> list{plane.get(), measurement.get()};
    struct point_case {
        const char* name;
        double mouse_x;
        double mouse_y;
        bool shift;
        int32_t linked_id; // -2: the plane's id
        bool on_plane;     // inside the plane's square (else on the mouse ray beside it)
    };
    for (const point_case& c : {point_case{"on the plane", 80, 48, false, -1, true},
                                point_case{"on the plane with Shift", 80, 48, true, -2, true},
                                point_case{"beside the plane", 2, 2, false, -1, false},
                                point_case{"beside the plane with Shift", 2, 2, true, -1, true}}) {
        SCOPED_TRACE(c.name);
        test::gl_test_target target(size, size);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        object_manipulator& manipulator = scene.get_manipulator(0);
        manipulator.new_press = true;
        measurement->points.clear();
        frame_inputs in = inputs(list, c.mouse_x, c.mouse_y);
        in.mouse_shift = c.shift;
        in.tool_primitive = measurement.get();
        in.settings.measure_add_point = true;
        render_primitives(scene.get_renderer(), in, nullptr);
        EXPECT_EQ(test::take_gl_errors(), "");
        ASSERT_EQ(measurement->points.size(), 3u);
        const measurement_point& start = measurement->points[measurement_primitive::start_point];
        EXPECT_EQ(start.linked_id, c.linked_id == -2 ? plane->id : c.linked_id);
        // Every point lies at the plane's depth (the view looks straight down -z).
        EXPECT_NEAR(start.position[2], 0.0, 1e-6);
        const bool inside = std::abs(start.position[0]) <= 0.5 && std::abs(start.position[1]) <= 0.5;
        EXPECT_EQ(inside, c.on_plane) << start.position[0] << "," << start.position[1];
        if (c.on_plane && c.mouse_x > 64) { // right of and above the centre
            EXPECT_GT(start.position[0], 0.05);
            EXPECT_GT(start.position[1], 0.05);
        }
    }
}

TEST_F(measure_pass, only_the_first_chosen_tool_runs)
{
    auto tool = std::make_shared<measurement_primitive>("Tool");
    auto first = broken_measurement("First");
    auto second = broken_measurement("Second");
    for (const auto& m : {tool, first, second})
        ASSERT_TRUE(scene.add_primitive(m, false));
    const std::vector<primitive*> list{plane.get(), first.get(), second.get(), tool.get()};
    struct tool_case {
        const char* name;
        bool add;
        bool edit;
        bool remove;
        bool placed;       // the tool measurement received a start point
        bool edited;       // the edit tool took the first measurement
        bool first_broken; // after the frame
        bool second_broken;
    };
    for (const tool_case& c :
         {tool_case{"all three: add", true, true, true, true, false, true, true},
          tool_case{"edit and remove: edit", false, true, true, false, true, true, true},
          tool_case{"remove: the first hit only", false, false, true, false, false, false, true}}) {
        SCOPED_TRACE(c.name);
        first->line_broken = true;
        second->line_broken = true;
        first->points = broken_measurement("")->points;
        tool->points.clear();
        object_manipulator& manipulator = scene.get_manipulator(0);
        manipulator.new_press = true;
        manipulator.measurement_object = nullptr;
        test::gl_test_target target(size, size);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        frame_inputs in = inputs(list, 64, 64);
        in.tool_primitive = tool.get();
        in.settings.measure_add_point = c.add;
        in.settings.measure_edit = c.edit;
        in.settings.measure_remove_angle_point = c.remove;
        render_primitives(scene.get_renderer(), in, nullptr);
        EXPECT_EQ(test::take_gl_errors(), "");
        EXPECT_EQ(tool->points.size() == 3, c.placed);
        EXPECT_EQ(manipulator.measurement_object == first.get(), c.edited);
        EXPECT_EQ(first->line_broken, c.first_broken);
        EXPECT_EQ(second->line_broken, c.second_broken);
        if (!c.first_broken) {
            EXPECT_EQ(first->points[measurement_primitive::angle_point], measurement_point{});
        }
    }
}

} // namespace
} // namespace vesk::sg
