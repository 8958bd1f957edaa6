// scene_graph::render on a compatibility-profile context: the model's vertices drawn as green points, a
// transparent primitive skipped when only visible ones are asked for, and the GL state put back.

#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/scene_graph.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

class scene_graph_render : public test::gl_test {};

constexpr int target_size = 64;

// The window pixel of a point under an orthographic view of -2..2 in x and y.
std::pair<int, int> pixel_of(const vector3& p)
{
    return {static_cast<int>((p[0] + 2.0) / 4.0 * target_size), static_cast<int>((p[1] + 2.0) / 4.0 * target_size)};
}

int count_green(const test::gl_test_target& target)
{
    int green = 0;
    for (int y = 0; y < target_size; ++y)
        for (int x = 0; x < target_size; ++x) {
            const auto p = target.pixel(x, y);
            green += p.g > 200 && p.r < 50 && p.b < 50;
        }
    return green;
}

TEST_F(scene_graph_render, draw_points_marks_every_model_vertex_and_visible_only_skips_a_transparent_primitive)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "fixed-function drawing needs the compatibility profile";
    scene_graph scene;
    auto prim = primitive_factory::create(null_primitive_type, "marker");
    ASSERT_TRUE(prim->set_model_name("Cube", false));
    ASSERT_TRUE(scene.add_primitive(prim, false));
    const auto model = model_library::instance()->find_model("Cube");
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->get_vertex_count(), 0);

    test::gl_test_target target(target_size, target_size);
    ASSERT_TRUE(target.is_complete());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2.0, 2.0, -2.0, 2.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    scene.render(prim->id, true, false, 0, true, true, false, false, 1.0, 0.0, 0.0, 1.0, 1.0);
    EXPECT_EQ(test::take_gl_errors(), "");
    for (const auto& position : model->get_positions()) {
        const auto [x, y] = pixel_of(position);
        const auto pixel = target.pixel(std::min(x, target_size - 1), std::min(y, target_size - 1));
        EXPECT_GT(pixel.g, 200) << position[0] << " " << position[1];
        EXPECT_LT(pixel.r, 50) << position[0] << " " << position[1];
    }
    EXPECT_GT(count_green(target), 0);

    // Another id draws nothing; a transparent primitive is skipped when only visible ones are drawn.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.render(prim->id + 1, true, false, 0, true, true, false, false, 1.0, 0.0, 0.0, 1.0, 1.0);
    EXPECT_EQ(count_green(target), 0);
    prim->set_opacity(0.0, false);
    scene.render(prim->id, true, false, 0, true, true, false, true, 1.0, 0.0, 0.0, 1.0, 1.0);
    EXPECT_EQ(count_green(target), 0);
    scene.render(prim->id, true, false, 0, true, true, false, false, 1.0, 0.0, 0.0, 1.0, 1.0);
    EXPECT_GT(count_green(target), 0);
}

TEST_F(scene_graph_render, the_states_it_changes_come_back)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "fixed-function drawing needs the compatibility profile";
    scene_graph scene;
    auto prim = primitive_factory::create(null_primitive_type, "culled");
    prim->set_model_culling(true);
    prim->set_front_face_culling(true);
    scene.add_primitive(prim, false);
    test::gl_test_target target(16, 16);

    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glLineWidth(3.0f);
    scene.render(prim->id, false, true, 0, true, true, true, false, 0.5, 0.5, 0.5, 1.0, 2.0);
    EXPECT_EQ(test::take_gl_errors(), "");
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    float width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    GLint matrix_mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
    EXPECT_EQ(matrix_mode, GL_MODELVIEW);
    // The texture matrix is back to the identity after a texture-from-box render.
    double texture_matrix[16];
    glGetDoublev(GL_TEXTURE_MATRIX, texture_matrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(texture_matrix[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);
}

} // namespace
} // namespace vesk::sg
