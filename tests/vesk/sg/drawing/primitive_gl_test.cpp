// The GL forms of a primitive's transformation, read back from a compatibility-profile context.

#include "vesk/sg/null_primitive.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace vesk::sg {
namespace {

class primitive_gl : public test::gl_test {};

matrix3x4 read_modelview()
{
    double gl[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, gl);
    matrix3x4 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = gl[c * 4 + r];
    return m;
}

void place(primitive& p)
{
    p.set_init_pose(matrix3x4{{0, -1, 0, 0.5, 1, 0, 0, 0, 0, 0, 1, -0.25}});
    p.set_transformation_freeze(matrix3x4{{1, 0, 0, 0, 0, 1, 0, 0.1, 0, 0, 1, 0}});
    p.set_translation_abs(vector3{{0.2, -0.1, 0.3}}, false);
    p.set_rotation_abs(vector3{{15, -20, 40}}, false);
    p.set_axis_rotation(vector3{{0, 0, 1}});
    p.set_axis_rotation_angle(10, false);
    p.set_scale_abs(vector3{{0.5, 0.75, 1.0}}, false);
    p.set_tco(vector3{{0.1, 0.2, 0.0}});
    p.set_scale_freeze(vector3{{1.0, 2.0, 1.0}});
}

TEST_F(primitive_gl, the_gl_steps_multiply_the_model_view_matrix_by_the_local_chain)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "fixed-function matrix stacks: compatibility profile only";
    null_primitive p("p");
    place(p);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    p.gl_apply_pose();
    p.gl_apply_freeze();
    p.gl_apply_trs();
    p.gl_apply_scale_freeze();
    const matrix3x4 steps = read_modelview();
    glLoadIdentity();
    p.gl_apply_transformation(false);
    const matrix3x4 whole = read_modelview();
    glPopMatrix();
    const matrix3x4 local = p.get_local_matrix(true);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(steps[i], local[i], 1e-5) << i; // the TRS steps are single-precision GL calls
        EXPECT_NEAR(whole[i], local[i], 1e-6) << i;
    }
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(primitive_gl, a_point_drawn_through_the_world_transformation_lands_where_the_matrix_puts_it)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "fixed-function drawing: compatibility profile only";
    null_primitive root("root");
    auto p = std::make_shared<null_primitive>("p");
    root.add_child(p);
    root.set_translation_abs(vector3{{0.25, 0.0, 0.0}}, false);
    p->set_rotation_abs(vector3{{0, 0, 90}}, false);
    const vector3 local{{0.5, 0.0, 0.0}};
    const vector3 expected = p->get_world_position(local, true); // (0.25, 0.5, 0)

    test::gl_test_target target(64, 64);
    ASSERT_TRUE(target.is_complete());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    p->gl_apply_transformation(true);
    glPointSize(3.0f);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_POINTS);
    glVertex3d(local[0], local[1], local[2]);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFinish();
    const int x = static_cast<int>((expected[0] + 1.0) / 2.0 * 64);
    const int y = static_cast<int>((expected[1] + 1.0) / 2.0 * 64);
    EXPECT_EQ(target.pixel(x, y), (test::rgba8{255, 255, 255, 255}));
    EXPECT_EQ(target.pixel(64 - x, 64 - y), (test::rgba8{0, 0, 0, 255}));
    root.clear_children_recursive();
}

} // namespace
} // namespace vesk::sg
