// The frame's smaller drawing steps: the silhouette strips along open mesh edges (a table of meshes), the
// ground grid read back from above, the background within the viewport and a scissor box, and a camera display
// without input devices (no background, no markers).

#include "vesk/sg/drawing_passes.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_renderer_frame.h"
#include "vesk/sg/sg_ui.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace vesk::sg {
namespace {

TEST(frame_passes, silhouette_strips_follow_the_open_edges_on_the_facet_side)
{
    model_3d triangle;
    triangle.add_vertex(vector3{{0, 0, 0}});
    triangle.add_vertex(vector3{{1, 0, 0}});
    triangle.add_vertex(vector3{{0, 1, 0}});
    ASSERT_GE(triangle.add_face(0, 1, 2), 0);
    model_3d tetrahedron; // closed: every edge has a facet on both sides
    for (const vector3& p : {vector3{{0, 0, 0}}, vector3{{1, 0, 0}}, vector3{{0, 1, 0}}, vector3{{0, 0, 1}}})
        tetrahedron.add_vertex(p);
    for (const auto& [a, b, c] : {std::array{0, 2, 1}, std::array{0, 1, 3}, std::array{1, 2, 3}, std::array{0, 3, 2}})
        ASSERT_GE(tetrahedron.add_face(a, b, c), 0);

    struct strip_case {
        const char* name;
        const model_3d* mesh;
        double width;
        size_t vertices;
    };
    for (const strip_case& c : {strip_case{"one open triangle", &triangle, 0.1, 18},
                                strip_case{"zero width: degenerate strips", &triangle, 0.0, 18},
                                strip_case{"closed tetrahedron", &tetrahedron, 0.1, 0}}) {
        SCOPED_TRACE(c.name);
        const auto strips = silhouette_strip_vertices(*c.mesh, c.width, 0.75);
        ASSERT_EQ(strips.size(), c.vertices);
        for (const strip_vertex& v : strips) {
            EXPECT_EQ(v.color[3], 0.75f);
            EXPECT_EQ(v.color[0], 0.0f);
        }
    }
    // The strip of the edge (0,0,0) -> (1,0,0) lies on the triangle's side: n x d = (0, 0, 1) x (1, 0, 0) =
    // (0, 1, 0), so its outer corners are w above the edge.
    const auto strips = silhouette_strip_vertices(triangle, 0.1, 1.0);
    bool found = false;
    for (size_t i = 0; i + 5 < strips.size(); i += 6) {
        const float* p = strips[i].position;
        const float* q = strips[i + 1].position;
        if (p[0] == 0 && p[1] == 0 && q[0] == 1 && q[1] == 0) {
            found = true;
            EXPECT_FLOAT_EQ(strips[i + 2].position[1], 0.1f);
            EXPECT_FLOAT_EQ(strips[i + 5].position[0], 1.0f);
            EXPECT_FLOAT_EQ(strips[i + 5].position[1], 0.1f);
        }
    }
    EXPECT_TRUE(found);
}

class frame_gl : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "fixed-function drawing needs the compatibility profile";
    }
};

TEST_F(frame_gl, the_ground_grid_is_41_lines_each_way_with_the_axes_three_times_as_thick)
{
    constexpr int size = 164; // 4 pixels a unit over -20.5 .. 20.5
    test::gl_test_target target(size, size);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-20.5, 20.5, -20.5, 20.5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(90, 1, 0, 0); // seen from above: the ground's z becomes the window's y
    draw_ground_grid(1.0);
    EXPECT_EQ(test::take_gl_errors(), "");
    // Along a row between two z lines: 41 dark runs, the one at x = 0 (the axis) the widest.
    const int row = size / 2 + 2;
    int runs = 0;
    int widest = 0;
    int widest_at = -1;
    for (int x = 0; x < size;) {
        if (target.pixel(x, row).r > 200) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < size && target.pixel(x, row).r <= 200)
            ++x;
        ++runs;
        if (x - start > widest) {
            widest = x - start;
            widest_at = (start + x) / 2;
        }
    }
    EXPECT_EQ(runs, 41);
    EXPECT_GE(widest, 3);
    EXPECT_NEAR(widest_at, size / 2, 2);
}

TEST_F(frame_gl, a_blocker_is_red_in_the_wireframe_outside_calibration_and_black_otherwise)
{
    scene_graph scene;
    auto blocker = std::make_shared<object>("Blocker");
    ASSERT_TRUE(blocker->set_model_name("Plane", false));
    ASSERT_TRUE(scene.add_primitive(blocker, false));
    blocker->blend_mode = 3;
    view_control view;
    view.set_position(vector3{{0, 0, 2}});
    view.view_fovy = 30;
    view.view_aspect_ratio = 1.0;
    const std::vector<primitive*> list{blocker.get()};
    struct colour_case {
        int rendering_mode;
        int task_mode;
        bool projector_output;
        test::rgba8 centre;
    };
    for (const colour_case& c : {colour_case{0, 0, false, {255, 0, 0, 255}}, colour_case{0, 1, false, {0, 0, 0, 255}},
                                 colour_case{3, 0, false, {0, 0, 0, 255}}, colour_case{3, 0, true, {0, 0, 0, 255}}}) {
        SCOPED_TRACE(testing::Message() << c.rendering_mode << " " << c.task_mode << " " << c.projector_output);
        test::gl_test_target target(32, 32);
        glClearColor(0.25f, 0.25f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        frame_inputs in;
        in.primitives = &list;
        in.view = &view;
        in.settings.rendering_mode = c.rendering_mode;
        in.settings.task_mode = c.task_mode;
        in.settings.projector_output = c.projector_output;
        in.settings.aspect_ratio = 1.0;
        render_primitives(scene.get_renderer(), in, nullptr);
        EXPECT_EQ(test::take_gl_errors(), "");
        // The wireframe draws the plane's grid lines; the filled blocker covers the centre.
        bool found = false;
        for (int y = 12; y < 20 && !found; ++y)
            for (int x = 12; x < 20 && !found; ++x)
                found = target.pixel(x, y) == c.centre;
        EXPECT_TRUE(found) << target.pixel(16, 16);
    }
}

TEST_F(frame_gl, the_background_fills_the_viewport_inside_a_scissor_box_and_blends_when_translucent)
{
    scene_graph scene;
    view_control view;
    view.view_aspect_ratio = 1.0;
    const std::vector<primitive*> list;
    struct background_case {
        const char* name;
        double opacity;
        bool blending;
        bool scissor;
        test::rgba8 inside;
    };
    // Grey 64 beneath, background (255, 128, 0); the viewport is 8..24 each way, the scissor box 4..16.
    for (const background_case& c :
         {background_case{"opaque", 1.0, false, false, {255, 128, 0, 255}},
          background_case{"opaque over alpha blending", 1.0, true, false, {255, 128, 0, 255}},
          background_case{"opaque in a scissor box", 1.0, false, true, {255, 128, 0, 255}},
          background_case{"half transparent", 0.5, true, false, {160, 96, 32, 191}}}) {
        SCOPED_TRACE(c.name);
        test::gl_test_target target(32, 32);
        glClearColor(0.25f, 0.25f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(8, 8, 16, 16);
        if (c.blending) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        if (c.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(4, 4, 12, 12);
        }
        frame_inputs in;
        in.primitives = &list;
        in.view = &view;
        in.settings.show_background = true;
        in.settings.background_color = {1.0, 128.0 / 255.0, 0.0, 1.0};
        in.settings.opacity = c.opacity;
        in.settings.aspect_ratio = 1.0;
        render_primitives(scene.get_renderer(), in, nullptr);
        EXPECT_EQ(test::take_gl_errors(), "");
        // What was set before stays set.
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GLboolean(c.scissor));
        GLfloat clear[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(clear[0], 0.25f);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glViewport(0, 0, 32, 32);
        const test::rgba8 grey{64, 64, 64, 255};
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool in_view = x >= 8 && x < 24 && y >= 8 && y < 24;
                const bool in_box = !c.scissor || (x >= 4 && x < 16 && y >= 4 && y < 16);
                const test::rgba8 expected = in_view && in_box ? c.inside : grey;
                const test::rgba8 got = target.pixel(x, y);
                ASSERT_TRUE(std::abs(got.r - expected.r) <= 1 && std::abs(got.g - expected.g) <= 1 &&
                            std::abs(got.b - expected.b) <= 1 && std::abs(got.a - expected.a) <= 1)
                    << x << "," << y << ": " << got;
            }
    }
}

TEST_F(frame_gl, a_camera_without_input_devices_draws_no_background_and_no_markers)
{
    scene_graph scene;
    auto camera = std::make_shared<projector>("Camera");
    camera->set_type(camera_type);
    ASSERT_TRUE(scene.add_primitive(camera, false));
    camera->linked_camera_data_id = 3;
    sg_ui& ui = scene.get_editor();
    test::gl_test_target target(32, 32);
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(ui.draw_camera_background(camera.get(), ui.output_settings_for(camera->id, 1, {1, 1, 1}, "", 32, 32)));
    ui.draw_camera_overlay(camera.get(), 32, 32, 1.0);
    for (int y = 0; y < 32; y += 4)
        for (int x = 0; x < 32; x += 4)
            EXPECT_EQ(target.pixel(x, y), (test::rgba8{64, 64, 64, 255})) << x << "," << y;
}

} // namespace
} // namespace vesk::sg
