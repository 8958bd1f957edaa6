// A view's GL set-up on a real Mesa context: the matrices loaded are the view's own doubles, the stacks are
// balanced, the viewport is read from GL, and a point drawn through the view lands where the lens puts it.

#include "vesk/sg/view_control.h"
#include "vesk/sg/virtual_camera.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

class view_control_gl : public test::gl_test {};

int stack_depth(GLenum which)
{
    GLint depth = 0;
    glGetIntegerv(which, &depth);
    return depth;
}

TEST_F(view_control_gl, begin_render_loads_the_views_matrices_and_end_render_restores_the_stacks)
{
    test::gl_test_target target(64, 48);
    ASSERT_TRUE(target.is_complete());
    glMatrixMode(GL_MODELVIEW);
    const int projection_depth = stack_depth(GL_PROJECTION_STACK_DEPTH);
    const int model_view_depth = stack_depth(GL_MODELVIEW_STACK_DEPTH);

    virtual_camera camera("Virtual Camera");
    view_control& view = camera.get_view_control();
    view.set_pan_tilt(0.3, -0.2);
    view.overscan = 0.1;
    view_control copy = view;
    const view_control::matrices expected = copy.compute_matrices(matrix3x4::identity(), 1.5, matrix4x4::identity());

    camera.begin_render(1.5);
    EXPECT_EQ(stack_depth(GL_PROJECTION_STACK_DEPTH), projection_depth + 1);
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), model_view_depth + 1);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    double projection[16], model_view[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, model_view);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // GL keeps single precision: the loaded doubles come back within float rounding.
            EXPECT_NEAR(projection[c * 4 + r], expected.projection(r, c), 1e-6);
            EXPECT_NEAR(model_view[c * 4 + r], expected.model_view(r, c), 1e-6);
        }
    camera.end_render();
    EXPECT_EQ(stack_depth(GL_PROJECTION_STACK_DEPTH), projection_depth);
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), model_view_depth);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(view_control_gl, apply_gl_view_captures_the_doubles_and_the_viewport_and_leaves_the_stacks)
{
    test::gl_test_target target(64, 48);
    const int projection_depth = stack_depth(GL_PROJECTION_STACK_DEPTH);
    view_control view;
    view.set_rotation_degrees(3.0, 40.0, -7.0);
    view.apply_gl_view(matrix3x4::identity());
    view_control headless;
    headless.set_rotation_degrees(3.0, 40.0, -7.0);
    headless.capture_view(matrix3x4::identity());
    // Exactly the headless doubles: nothing went through GL's float stacks.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(view.projection_matrix[i], headless.projection_matrix[i]);
        EXPECT_EQ(view.model_view_matrix[i], headless.model_view_matrix[i]);
    }
    EXPECT_EQ(view.inverse_view_projection_matrix, headless.inverse_view_projection_matrix);
    EXPECT_EQ(view.viewport[2], 64);
    EXPECT_EQ(view.viewport[3], 48);
    EXPECT_EQ(stack_depth(GL_PROJECTION_STACK_DEPTH), projection_depth);
    EXPECT_EQ(test::take_gl_errors(), "");
}

// Draws a point at the look-at point through the camera and returns the column where it lands.
int column_of_look_at_point(virtual_camera& camera)
{
    test::gl_test_target target(64, 48);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera.begin_render(64.0 / 48.0);
    glPointSize(1.0f);
    glColor4f(1, 1, 1, 1);
    const vector3 p = camera.get_view_control().get_look_at();
    glBegin(GL_POINTS);
    glVertex3d(p[0], p[1], p[2]);
    glEnd();
    camera.end_render();
    const std::vector<uint8_t> pixels = target.pixels();
    for (int i = 0; i < 64 * 48; ++i)
        if (pixels[static_cast<size_t>(i) * 4] > 128)
            return i % 64;
    return -1;
}

TEST_F(view_control_gl, a_lens_shift_moves_the_image_across_the_output)
{
    struct shift_case {
        double shift;
        int column;
    };
    // Device x -shift maps to column (1 - shift) / 2 * 64.
    const shift_case cases[] = {{0.0, 32}, {0.5, 16}, {-0.5, 48}};
    for (const shift_case& c : cases) {
        virtual_camera camera("Virtual Camera");
        camera.get_view_control().c_offset = vector2{{c.shift, 0.0}};
        const int column = column_of_look_at_point(camera);
        EXPECT_NEAR(column, c.column, 1) << c.shift;
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
