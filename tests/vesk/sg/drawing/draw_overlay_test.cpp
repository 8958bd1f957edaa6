// Point overlays of a selected primitive and the other kinds' drawing, on a real Mesa context: rigid point
// labels and dot colours, label projection, the depth-sensor mesher's buffer, and what null, curve,
// measurement and Corvax primitives draw.

#include "vesk/core/config_singleton.h"
#include "vesk/font/font_manager.h"
#include "vesk/sg/corvax_grid.h"
#include "vesk/sg/corvax_primitive.h"
#include "vesk/sg/curve_primitive.h"
#include "vesk/sg/depth_sensor_mesher.h"
#include "vesk/sg/measurement_primitive.h"
#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/object.h"
#include "vesk/sg/point_overlay.h"
#include "vesk/sg/primitive_render.h"
#include "vesk/sg/tracking_hub.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vesk::sg {
namespace {

TEST(draw_overlay, rigid_point_labels)
{
    struct label_case {
        int index;
        int32_t id;
        const char* own;  // render_rigid_points
        const char* tree; // render_rigid_points_tree, an entry of the tree, discard off
    };
    const label_case cases[] = {
        {0, 0, "R0", "R:0"},
        {3, 17, "C3/ID17", "C:3/ID:17"},
        {2, -4, "R2", "R:2"},
        {1, 1, "C1/ID1", "C:1/ID:1"},
    };
    for (const label_case& c : cases) {
        EXPECT_EQ(rigid_point_label(c.index, c.id), c.own);
        EXPECT_EQ(rigid_point_tree_label(c.index, c.id, false, 0, false), c.tree);
    }
    // With "RTC Discard Parent Points": own entries labelled apart; tree entries without id only below d.
    EXPECT_EQ(rigid_point_tree_label(0, 0, true, 2, true), "R:0");
    EXPECT_EQ(rigid_point_tree_label(1, 5, true, 2, true), "C:1/ID:5");
    EXPECT_EQ(rigid_point_tree_label(1, 0, false, 2, true), "R:1");
    EXPECT_EQ(rigid_point_tree_label(2, 0, false, 2, true), "");
    EXPECT_EQ(rigid_point_tree_label(2, 9, false, 2, true), "C:2/ID:9");
}

TEST(draw_overlay, tree_dots_colour_own_child_and_selected_points)
{
    object parent("no model");
    auto child = std::make_shared<object>("no model");
    parent.get_own_points() = {{1, {{0, 0, 0}}, 0, 0}, {2, {{1, 0, 0}}, 0, 0}};
    child->get_own_points() = {{3, {{0, 1, 0}}, 0, 0}};
    parent.add_child(child);
    const auto colour = [](const gl::gl_vertex_c4f_v3f& d) {
        return std::to_string(static_cast<int>(d.r)) + std::to_string(static_cast<int>(d.g)) +
               std::to_string(static_cast<int>(d.b));
    };
    std::vector<std::string> off;
    for (const auto& d : rigid_point_tree_dots(parent, false))
        off.push_back(colour(d));
    EXPECT_EQ(off, (std::vector<std::string>{"010", "010", "001"})); // two green own points, one blue child point

    std::vector<std::string> on;
    for (const auto& d : rigid_point_tree_dots(parent, true))
        on.push_back(colour(d));
    EXPECT_EQ(on, (std::vector<std::string>{"101", "101", "001"})); // own magenta apart, the child blue

    parent.toggle_point_at(vector3{{1, 0, 0}}, true); // selects own point 1
    std::vector<std::string> selected;
    for (const auto& d : rigid_point_tree_dots(parent, false))
        selected.push_back(colour(d));
    EXPECT_EQ(selected, (std::vector<std::string>{"010", "110", "001"}));
}

TEST(draw_overlay, labels_project_through_the_matrices_and_only_in_depth_0_to_1)
{
    overlay_matrices m{};
    for (int i = 0; i < 16; ++i) {
        m.modelview[i] = i % 5 == 0 ? 1.0 : 0.0;
        m.projection[i] = i % 5 == 0 ? 1.0 : 0.0;
    }
    m.viewport[0] = 10;
    m.viewport[1] = 20;
    m.viewport[2] = 200;
    m.viewport[3] = 100;
    const auto p = project_label(m, vector3{{0.5, -0.5, 0.2}});
    ASSERT_TRUE(p.has_value());
    EXPECT_DOUBLE_EQ(p->x, 1.5 * 200 * 0.5 + 10);
    EXPECT_DOUBLE_EQ(p->y, 0.5 * 100 * 0.5 + 20);
    EXPECT_DOUBLE_EQ(p->depth, 0.6);
    EXPECT_TRUE(p->visible());
    EXPECT_FALSE(project_label(m, vector3{{0, 0, 1.5}})->visible()); // behind the far plane
    m.projection[15] = 0.0;                                          // clip w 0: no position
    EXPECT_FALSE(project_label(m, vector3{{0, 0, 0}}).has_value());
}

TEST(draw_overlay, the_mesher_buffer_keeps_its_records_and_leaves_out_bad_triangles)
{
    mesher_arrays a;
    a.mesh_points = {{{0, 0, 0}}, {{0.05, 0, 0}}, {{0, 0.05, 0}}, {{0.1, 0, 0}}};
    a.mesh_uvs = {{{0.25, 0.75}}, {{0.5, 0.5}}, {{0.75, 0.25}}, {{1.0, 0.0}}};
    fill_mesher_points(a);
    ASSERT_EQ(a.mesh_vertex_buffer.size(), 4u);
    EXPECT_EQ(a.mesh_vertex_buffer[0].s, 0.25f); // both coordinates take u
    EXPECT_EQ(a.mesh_vertex_buffer[0].t, 0.25f);
    // Fewer pairs than points: the others keep what their records held.
    a.mesh_uvs.resize(1);
    a.mesh_points[3] = vector3{{0.2, 0, 0}};
    fill_mesher_points(a);
    EXPECT_EQ(a.mesh_vertex_buffer[3].s, 1.0f);
    EXPECT_EQ(a.mesh_vertex_buffer[3].x, 0.2f);

    a.mesh_uvs = {{{0.25, 0.75}}, {{0.5, 0.5}}, {{0.75, 0.25}}, {{1.0, 0.0}}};
    a.mesh_points[3] = vector3{{0.1, 0, 0}};
    a.mesh_triangles = {{0, 1, 2}, {0, 1, 4}, {-1, 1, 2}, {0, 3, 2}};
    fill_mesher_triangles(a, 0.1);
    // The index equal to the point count, the negative index and the edge of exactly 0.1 leave theirs out.
    ASSERT_EQ(a.mesh_vertex_buffer.size(), 3u);
    EXPECT_EQ(a.mesh_vertex_buffer[0].t, 0.75f);          // the mesh uses both coordinates
    EXPECT_FLOAT_EQ(a.mesh_vertex_buffer[1].nz, 0.0025f); // the face normal, not normalised
    fill_mesher_triangles(a, 0.0);
    EXPECT_EQ(a.mesh_vertex_buffer.size(), 6u);
}

class draw_kinds : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        target = std::make_unique<test::gl_test_target>(64, 64);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
    }
    void TearDown() override
    {
        config_singleton::set_menu_setting(49, false);
        varnix_interface::instance().set_active_device(nullptr);
        if (target) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            target.reset();
        }
        test::gl_test::TearDown();
    }
    static int lit(const std::function<void()>& draw)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        glColor4d(1, 1, 1, 1);
        draw();
        const std::vector<uint8_t> pixels = test::read_pixels(0, 0, 64, 64);
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            count += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0;
        return count;
    }
    std::unique_ptr<test::gl_test_target> target;
};

TEST_F(draw_kinds, each_kind_draws_its_own_geometry)
{
    render_parameters parameters;
    parameters.color[0] = 1.0;
    parameters.color[1] = 1.0;
    parameters.color[2] = 1.0;

    null_primitive node("node");
    EXPECT_GT(lit([&] { node.render(parameters); }), 0);

    // A curve without children: its origin only.
    curve_primitive curve("curve");
    curve.set_translation_abs(vector3{{0.5, 0.5, 0}}, false);
    EXPECT_GT(lit([&] { curve.render(parameters); }), 0);
    EXPECT_GT(test::read_pixel(48, 48).g, 0);
    EXPECT_EQ(test::read_pixel(32, 16), (test::rgba8{0, 0, 0, 0}));
    // With two control points (no handles of their own) the path is the yellow segment between them; the
    // cursor at the path's start is a blue point with its frame's axes, X one unit along the path in red.
    curve_primitive path("path");
    for (const double x : {-0.8, 0.8}) {
        auto point = std::make_shared<null_primitive>("point");
        point->set_translation_abs(vector3{{x, -0.5, 0}}, false);
        path.add_child(point);
    }
    path.current_position = 0.0;
    EXPECT_GT(lit([&] { path.render(parameters); }), 30);
    EXPECT_EQ(test::read_pixel(48, 16), (test::rgba8{255, 255, 0, 255}));
    EXPECT_EQ(test::read_pixel(32, 16), (test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(test::read_pixel(4, 13), (test::rgba8{0, 0, 255, 255}));
    EXPECT_EQ(test::read_pixel(61, 16), (test::rgba8{0, 0, 0, 0}));

    // Measurements are drawn only in measurement mode and with their render flag.
    measurement_primitive tape("tape");
    tape.points[0].position = vector3{{-0.5, 0, 0}};
    tape.points[1].position = vector3{{0.5, 0, 0}};
    tape.render_enabled = true;
    config_singleton::set_menu_setting(49, false);
    EXPECT_EQ(lit([&] { tape.render(parameters); }), 0);
    config_singleton::set_menu_setting(49, true);
    EXPECT_GT(lit([&] { tape.render(parameters); }), 10);
    tape.render_enabled = false;
    EXPECT_EQ(lit([&] { tape.render(parameters); }), 0);
    EXPECT_EQ(test::take_gl_errors(), "");
}

// Pixels of a colour (b above r and g) in a window of the target.
int bluish(int x0, int y0, int x1, int y1)
{
    const std::vector<uint8_t> pixels = test::read_pixels(0, 0, 64, 64);
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(64, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(64, x1); ++x) {
            const uint8_t* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
            count += p[2] > 64 && p[2] > p[0] && p[2] >= p[1];
        }
    return count;
}

TEST_F(draw_kinds, rigid_points_and_their_labels_are_drawn_where_the_matrices_put_them)
{
    // The labels bring up the font manager; the test leaves the process as it found it.
    const bool had_font_manager = font::font_manager::exists();
    object parent("no model");
    auto child = std::make_shared<object>("no model");
    parent.get_own_points() = {{0, {{-0.5, 0.5, 0}}, 0, 0}, {17, {{0.5, 0.5, 0}}, 0, 0}};
    child->get_own_points() = {{-1, {{0, -0.25, 0}}, 0, 0}};
    parent.add_child(child);
    overlay_matrices m{};
    glGetDoublev(GL_MODELVIEW_MATRIX, m.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, m.projection);
    glGetIntegerv(GL_VIEWPORT, m.viewport);
    glPointSize(5.0f);
    lit([&] { render_rigid_points_tree(parent, m, false); });
    EXPECT_EQ(test::read_pixel(16, 48), (test::rgba8{0, 255, 0, 255})); // own points green
    EXPECT_EQ(test::read_pixel(48, 48), (test::rgba8{0, 255, 0, 255}));
    EXPECT_EQ(test::read_pixel(32, 24), (test::rgba8{0, 0, 255, 255})); // the child's blue
    // Labels in (0.4, 0.4, 1) to the right of and 20 pixels below each point.
    EXPECT_GT(bluish(21, 18, 40, 32), 3);
    EXPECT_GT(bluish(37, 2, 58, 8), 0);
    EXPECT_EQ(bluish(0, 50, 64, 64), 0);             // nothing above the points
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE)); // the label font's texture state is put back

    // A null primitive with a light-tracker id shows it beside its origin; without one, no label.
    null_primitive node("node");
    node.set_translation_abs(vector3{{-0.5, 0.5, 0}}, false);
    render_parameters parameters;
    parameters.color[0] = 1.0;
    parameters.color[1] = 1.0;
    parameters.color[2] = 1.0;
    lit([&] { node.render(parameters); });
    EXPECT_EQ(bluish(16, 10, 40, 36), 0);
    node.set_lt_id(7);
    lit([&] { node.render(parameters); });
    EXPECT_GT(bluish(21, 18, 40, 32), 0);
    if (!had_font_manager)
        font::font_manager::destroy();
    glPointSize(1.0f);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(draw_kinds, the_corvax_grid_draws_the_cells_of_enough_camera_pairs)
{
    auto model = std::make_shared<model_3d>();
    model->add_vertex(vector3{{0, 0, 0}});
    model_library::instance()->name_model(*model, "corvax grid model");
    model_library::instance()->add_model(model);
    corvax_primitive corvax("corvax grid model");
    corvax.grid_opacity = 1.0;
    corvax.grid_resolution = 4;
    render_parameters parameters;
    // No device: nothing.
    EXPECT_EQ(lit([&] { corvax.render(parameters); }), 0);

    // Two cameras that see the box: the grid is computed on the worker and drawn once it is there.
    {
        std::vector<corvax_camera> cameras;
        for (const vector3& centre : {vector3{{-3, 0.5, 5}}, vector3{{3, 1, 5}}}) {
            // A pinhole camera looking at the origin: x right, y down, z forward.
            vector3 forward = vector3{} - centre;
            forward = forward * (1.0 / std::sqrt(forward.dot(forward)));
            vector3 right = forward.cross(vector3{{0, 1, 0}});
            right = right * (1.0 / std::sqrt(right.dot(right)));
            const vector3 down = forward.cross(right);
            calibration::matrix3 rotation;
            for (int c = 0; c < 3; ++c) {
                rotation(0, c) = right[c];
                rotation(1, c) = down[c];
                rotation(2, c) = forward[c];
            }
            vector3 t;
            for (int i = 0; i < 3; ++i)
                t[i] = -(rotation(i, 0) * centre[0] + rotation(i, 1) * centre[1] + rotation(i, 2) * centre[2]);
            cameras.push_back(corvax_camera{static_cast<int32_t>(cameras.size()),
                                            calibration::projection_model(1.0, 0.8, 0.0, calibration::vector2{},
                                                                          calibration::vector2{}, rotation, t),
                                            {}});
        }
        auto device = std::make_shared<varnix_corvax_device>();
        device->set_running(true);
        device->set_cameras(cameras);
        corvax_settings settings;
        settings.rec_min_ray_count = 2;
        settings.rec_min_angle = 0.0;
        settings.rec_bb_min_x = -1.0;
        settings.rec_bb_max_x = 1.0;
        settings.rec_bb_min_y = -1.0;
        settings.rec_bb_max_y = 1.0;
        settings.rec_bb_min_z = -0.5;
        settings.rec_bb_max_z = 0.5;
        device->set_settings(settings);
        varnix_interface::instance().set_active_device(device);
    }
    // The box is -1 .. 1 in x and y: the cells' lower corners fill the target.
    lit([&] { corvax.render(parameters); });
    coverage_grid_updater::instance().wait_idle();
    uint32_t resolution = 0;
    EXPECT_FALSE(coverage_grid_updater::instance().get(resolution).empty());
    EXPECT_EQ(resolution, 4u);
    EXPECT_GT(lit([&] { corvax.render(parameters); }), 100);
    corvax.grid_opacity = 0.0;
    EXPECT_EQ(lit([&] { corvax.render(parameters); }), 0);
    model_library::instance()->remove_model("corvax grid model");
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(draw_kinds, the_mesher_draws_points_or_triangles_and_nothing_at_opacity_0)
{
    depth_sensor_mesher mesher("mesher");
    mesher.mesh.mesh_points = {{{-0.5, -0.5, 0}}, {{0.5, -0.5, 0}}, {{0, 0.5, 0}}};
    mesher.mesh.mesh_triangles = {{0, 1, 2}};
    mesher.max_triangle_length = 0.0;
    mesher.point_size = 2.0;
    const int points = lit([&] { mesher.render(render_parameters{}); });
    EXPECT_GT(points, 0);
    EXPECT_LT(points, 20);
    mesher.triangulation_enabled = true;
    EXPECT_GT(lit([&] { mesher.render(render_parameters{}); }), 400);
    mesher.set_opacity(0.0, false);
    EXPECT_EQ(lit([&] { mesher.render(render_parameters{}); }), 0);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(draw_kinds, the_mesher_samples_u_twice_for_points_and_u_then_v_for_triangles)
{
    // A 2 x 2 texture, nearest texel: red at (u < 0.5, v < 0.5), blue at (u < 0.5, v >= 0.5).
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);

    depth_sensor_mesher mesher("mesher");
    mesher.mesh.mesh_points = {{{-0.9, -0.9, 0}}, {{0.9, -0.9, 0}}, {{0, 0.9, 0}}};
    mesher.mesh.mesh_uvs = {{{0.25, 0.75}}, {{0.25, 0.75}}, {{0.25, 0.75}}};
    mesher.mesh.mesh_triangles = {{0, 1, 2}};
    mesher.max_triangle_length = 0.0;
    mesher.point_size = 5.0;
    struct mode_case {
        bool triangles;
        int x, y; // a pixel the drawing covers
        test::rgba8 colour;
    };
    for (const mode_case& c : {mode_case{false, 32, 60, test::rgba8{255, 0, 0, 255}},
                               mode_case{true, 32, 32, test::rgba8{0, 0, 255, 255}}}) {
        mesher.triangulation_enabled = c.triangles;
        lit([&] { mesher.render(render_parameters{}); });
        EXPECT_EQ(test::read_pixel(c.x, c.y), c.colour) << (c.triangles ? "triangles" : "points");
    }
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
