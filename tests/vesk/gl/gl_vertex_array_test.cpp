#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/buffer_deletion_list.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gfx_draw_vertex_array.h"
#include "vesk/gl/gl_vertex_array.h"

#include <gtest/gtest.h>

namespace vesk::gl {
namespace {

int log_count(const std::string& text)
{
    int count = 0;
    for (const log_entry& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

bool any_client_state_enabled()
{
    return glIsEnabled(GL_VERTEX_ARRAY) || glIsEnabled(GL_COLOR_ARRAY) || glIsEnabled(GL_TEXTURE_COORD_ARRAY) ||
           glIsEnabled(GL_NORMAL_ARRAY);
}

GLint bound_array_buffer()
{
    GLint name = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &name);
    return name;
}

// Four unit squares side by side along x on a 16x4 target: vertex i of a list of quads covers pixel x = i.
std::vector<gl_vertex_c4f_v2f> squares(int count, float red)
{
    std::vector<gl_vertex_c4f_v2f> vertices;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i);
        for (auto [dx, dy] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 4.f}, {0.f, 4.f}})
            vertices.push_back({red, 1, 0, 1, x + dx, dy});
    }
    return vertices;
}

class gl_vertex_array_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        if (test::gl_core_profile())
            GTEST_SKIP() << "client-state vertex arrays: compatibility profile only";
        target_ = std::make_unique<test::gl_test_target>(16, 4);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        engine::instance()->push_ortho(0, 16, 0, 4, -1, 1);
    }
    void TearDown() override
    {
        if (target_) {
            engine::instance()->pop_ortho();
            target_.reset();
            EXPECT_EQ(test::take_gl_errors(), "");
        }
        test::gl_test::TearDown();
    }
    bool lit(int x) { return target_->pixel(x, 1).g == 255; }
    std::unique_ptr<test::gl_test_target> target_;
};

TEST_F(gl_vertex_array_test, new_client_arrays_hold_the_layout_default)
{
    gl_vertex_array<gl_vertex_c4f_v2f> white(false);
    ASSERT_TRUE(white.resize(3, GL_STREAM_DRAW));
    EXPECT_EQ(white.client_data()[2].r, 1.0f);
    EXPECT_EQ(white.client_data()[2].a, 1.0f);
    EXPECT_EQ(white.client_data()[2].x, 0.0f);
    gl_vertex_array<gl_vertex_c4f_n3f_v3f> black(false);
    ASSERT_TRUE(black.resize(2, GL_STREAM_DRAW));
    EXPECT_EQ(black.client_data()[1].r, 0.0f);
    EXPECT_EQ(black.client_data()[1].a, 1.0f);
    EXPECT_EQ(black.client_data()[1].nz, 1.0f);
}

TEST_F(gl_vertex_array_test, ranges_draw_their_vertices_or_nothing)
{
    for (bool use_vbo : {false, true}) {
        glClear(GL_COLOR_BUFFER_BIT);
        gl_vertex_array<gl_vertex_c4f_v2f> array(use_vbo);
        array.update(squares(4, 0), GL_STATIC_DRAW);
        ASSERT_EQ(array.vertex_count(), 16u);
        array.draw_arrays(GL_QUADS, 12, 8); // past the end: nothing
        EXPECT_FALSE(lit(3));
        array.draw_arrays(GL_QUADS, 4, 8); // squares 1 and 2
        EXPECT_FALSE(lit(0));
        EXPECT_TRUE(lit(1));
        EXPECT_TRUE(lit(2));
        EXPECT_FALSE(lit(3));
        EXPECT_FALSE(any_client_state_enabled());
        EXPECT_EQ(bound_array_buffer(), 0);
        array.draw(GL_QUADS);
        EXPECT_TRUE(lit(3));
    }
}

TEST_F(gl_vertex_array_test, vbo_mode_keeps_its_buffer_for_the_same_count_and_usage)
{
    gl_vertex_array<gl_vertex_c4f_v2f> array(true);
    EXPECT_FALSE(array.resize(0, GL_STATIC_DRAW)); // never had a buffer
    EXPECT_EQ(array.vertex_count(), 0u);
    array.update(squares(2, 0), GL_STATIC_DRAW);
    const auto first = array.get_vbo();
    ASSERT_TRUE(first);
    array.update(squares(2, 1), GL_STATIC_DRAW);
    EXPECT_EQ(array.get_vbo(), first);
    array.update(squares(2, 1), GL_DYNAMIC_DRAW);
    EXPECT_NE(array.get_vbo(), first);
    EXPECT_TRUE(array.resize(0, GL_DYNAMIC_DRAW)); // keeps the buffer
    EXPECT_EQ(array.vertex_count(), 0u);
    EXPECT_TRUE(array.get_vbo());
}

TEST_F(gl_vertex_array_test, misuse_of_the_mapping_is_reported_and_execution_goes_on)
{
    gl_vertex_array<gl_vertex_c4f_v2f> a(false);
    gl_vertex_array<gl_vertex_c4f_v2f> b(false);
    a.update(squares(1, 0), GL_STREAM_DRAW);
    b.update(squares(1, 0), GL_STREAM_DRAW);
    const int mapped_twice = log_count("gl_vertex_array::map_buffer : a buffer is already mapped");
    const int still_mapped = log_count("gl_vertex_array::draw_arrays : buffer is still mapped");
    const int not_mapped = log_count("gl_vertex_array::unmap_buffer : no buffer was mapped");
    EXPECT_NE(a.map_buffer(), nullptr);
    EXPECT_NE(b.map_buffer(), nullptr); // the second mapping still happens
    b.draw(GL_QUADS);                   // drawn anyway
    EXPECT_TRUE(lit(0));
    a.unmap_buffer();
    b.unmap_buffer();
    EXPECT_EQ(log_count("gl_vertex_array::map_buffer : a buffer is already mapped"), mapped_twice + 1);
    EXPECT_EQ(log_count("gl_vertex_array::draw_arrays : buffer is still mapped"), still_mapped + 1);
    EXPECT_EQ(log_count("gl_vertex_array::unmap_buffer : no buffer was mapped"), not_mapped + 1);
    EXPECT_FALSE((gl_vertex_array<gl_vertex_c4f_v2f>::is_buffer_mapped()));

    const int tears = log_count("Calling get_vbo( ) with 'use_vbo_' 'false' is a recipe for tears.");
    EXPECT_FALSE(a.get_vbo());
    EXPECT_EQ(log_count("Calling get_vbo( ) with 'use_vbo_' 'false' is a recipe for tears."), tears + 1);
}

TEST_F(gl_vertex_array_test, indexed_drawing_and_the_streamed_draw)
{
    gl_vertex_array<gl_vertex_t2f_v2f> grid(false);
    grid.update({{0, 0, 4, 0}, {0, 0, 5, 0}, {0, 0, 5, 4}, {0, 0, 4, 4}}, GL_STREAM_DRAW);
    glColor4f(0, 1, 0, 1);
    grid.draw_elements(GL_TRIANGLES, {0, 1, 2, 0, 2, 3});
    EXPECT_TRUE(lit(4));
    EXPECT_FALSE(lit(5));
    EXPECT_FALSE(any_client_state_enabled());

    GFX::draw_vertex_array(std::vector<gl_vertex_c4f_v2f>{}, GL_QUADS); // nothing
    EXPECT_FALSE(lit(7));
    GFX::draw_vertex_array(squares(8, 0), GL_QUADS);
    EXPECT_TRUE(lit(7));
    EXPECT_FALSE(lit(8));
    EXPECT_FALSE(any_client_state_enabled());
}

} // namespace
} // namespace vesk::gl
