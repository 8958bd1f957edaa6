// Models and objects drawn on a real Mesa context into an off-screen target and read back: the solid and
// per-object display lists, edited vertex positions, loose points, and display lists left by a model released
// on a thread without a context.

#include "vesk/sg/mesh.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/object.h"

#include "tests/support/gl_test_support.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <thread>

namespace vesk::sg {
namespace {

class model_drawing : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        target = std::make_unique<test::gl_test_target>(32, 32);
        // Model space -1 .. 1 fills the target.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        clear();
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
    static void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4d(1, 1, 1, 1);
    }
    // Lit pixels in the target.
    static int lit()
    {
        const std::vector<uint8_t> pixels = test::read_pixels(0, 0, 32, 32);
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            count += pixels[i] > 128;
        return count;
    }
    // A quad over the left half of the target (x -1 .. 0).
    static std::shared_ptr<model_3d> left_half()
    {
        auto m = std::make_shared<model_3d>();
        for (const vector3& p : {vector3{{-1, -1, 0}}, vector3{{0, -1, 0}}, vector3{{0, 1, 0}}, vector3{{-1, 1, 0}}})
            m->add_vertex(p);
        m->add_face(0, 1, 2, 3);
        return m;
    }
    std::unique_ptr<test::gl_test_target> target;
};

TEST_F(model_drawing, solid_list_draws_the_faces_and_is_recompiled_only_when_flagged)
{
    auto m = left_half();
    m->draw_list();
    EXPECT_NE(m->solid_list, 0u);
    EXPECT_FALSE(m->solid_list_dirty);
    EXPECT_EQ(lit(), 16 * 32);

    // Moving a vertex does not change the compiled list until the flag asks for it.
    m->get_vertex_position(1) = vector3{{1, -1, 0}};
    m->get_vertex_position(2) = vector3{{1, 1, 0}};
    clear();
    m->draw_list();
    EXPECT_EQ(lit(), 16 * 32);
    m->solid_list_dirty = true;
    clear();
    m->draw_list();
    EXPECT_EQ(lit(), 32 * 32);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(model_drawing, a_model_without_faces_draws_its_vertices_as_points)
{
    model_3d points;
    points.add_vertex(vector3{{-0.5, -0.5, 0}});
    points.add_vertex(vector3{{0.5, 0.5, 0}});
    // Points are drawn smoothed: a 2-pixel point lights the 2x2 pixels around each vertex.
    glPointSize(2.0f);
    points.draw(nullptr);
    EXPECT_EQ(lit(), 8);
}

TEST_F(model_drawing, an_object_draws_edited_vertices_through_its_own_list)
{
    auto m = left_half();
    m->update_bounding_box();
    model_library::instance()->name_model(*m, "drawing test half");
    model_library::instance()->add_model(m);
    {
        object o("drawing test half");
        o.id = 77;
        o.quick_render(true);
        EXPECT_EQ(lit(), 16 * 32);
        EXPECT_TRUE(m->object_lists.empty());

        // Edited positions (the vertex info list) move the right edge across the target.
        std::vector<vertex_info> infos(4);
        const vector3 edited[] = {{{-1, -1, 0}}, {{1, -1, 0}}, {{1, 1, 0}}, {{-1, 1, 0}}};
        for (int i = 0; i < 4; ++i)
            infos[i].pos = edited[i];
        o.set_vertex_info(infos, 0);
        clear();
        o.quick_render(true);
        EXPECT_EQ(lit(), 32 * 32);
        ASSERT_EQ(m->object_lists.count(77), 1u);
        EXPECT_TRUE(glIsList(m->object_lists[77]));
        // The library model itself is unchanged.
        EXPECT_EQ(m->get_vertex_position(1), (vector3{{0, -1, 0}}));
    }
    // The object's list goes with the object.
    EXPECT_TRUE(m->object_lists.empty());
    model_library::instance()->remove_model("drawing test half");
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(model_drawing, lists_of_a_model_released_without_a_context_wait_for_a_drawing_thread)
{
    auto m = left_half();
    m->draw_list();
    const uint32_t list = m->solid_list;
    ASSERT_TRUE(glIsList(list));
    // The last owner lets go on a thread that has no GL context.
    std::thread([released = std::move(m)]() mutable { released.reset(); }).join();
    EXPECT_TRUE(glIsList(list));
    model_3d::flush_pending_list_deletions();
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::sg
