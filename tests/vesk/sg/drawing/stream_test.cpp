// Streamed vertex arrays on Mesa: what they draw (client and buffer modes, every layout the renderer streams),
// an empty update leaving the array as it was, a second mapping on one thread reported, and two drawing threads
// streaming at the same time without tripping over each other's mapping.

#include "vesk/sg/streamed_vertex_array.h"

#include "tests/support/gl_test_support.h"
#include "tests/support/log_mark.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace vesk::sg {
namespace {

class stream_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (!IsSkipped() && test::gl_core_profile())
            GTEST_SKIP() << "client-state arrays need the compatibility profile";
    }
};

constexpr int size = 8;

void ortho()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Two triangles covering the target, in one colour.
template <class T>
std::vector<T> quad(float r, float g, float b)
{
    std::vector<T> vertices(6);
    const float corners[6][2] = {{0, 0}, {size, 0}, {size, size}, {0, 0}, {size, size}, {0, size}};
    for (size_t i = 0; i < 6; ++i) {
        if constexpr (requires { vertices[i].r; }) {
            vertices[i].r = r;
            vertices[i].g = g;
            vertices[i].b = b;
            vertices[i].a = 1;
        }
        vertices[i].x = corners[i][0];
        vertices[i].y = corners[i][1];
    }
    return vertices;
}

TEST_F(stream_test, every_layout_draws_what_it_was_given_in_client_and_buffer_mode)
{
    test::gl_test_target target(size, size);
    ortho();
    glColor4f(0, 0, 1, 1); // the texture-only layout takes the current colour
    stream_draw(quad<gl::gl_vertex_c4f_n3f_v3f>(1, 0, 0), GL_TRIANGLES);
    EXPECT_EQ(target.pixel(4, 4), (test::rgba8{255, 0, 0, 255}));
    stream_draw(quad<gl::gl_vertex_c4f_t2f_v3f>(0, 1, 0), GL_TRIANGLES);
    EXPECT_EQ(target.pixel(4, 4), (test::rgba8{0, 255, 0, 255}));
    glColor4f(0, 0, 1, 1);
    stream_draw(quad<gl::gl_vertex_t2f_v3f>(0, 0, 0), GL_TRIANGLES);
    EXPECT_EQ(target.pixel(4, 4), (test::rgba8{0, 0, 255, 255}));
    stream_draw(quad<gl::gl_vertex_c4f_v3f>(1, 1, 0), GL_TRIANGLES);
    EXPECT_EQ(target.pixel(4, 4), (test::rgba8{255, 255, 0, 255}));

    streamed_vertex_array<gl::gl_vertex_c4f_v3f> buffered(true);
    buffered.update(quad<gl::gl_vertex_c4f_v3f>(1, 0, 1), GL_STATIC_DRAW);
    EXPECT_EQ(buffered.vertex_count(), 6u);
    EXPECT_EQ(buffered.usage(), static_cast<uint32_t>(GL_STATIC_DRAW));
    glClear(GL_COLOR_BUFFER_BIT);
    buffered.draw(GL_TRIANGLES);
    EXPECT_EQ(target.pixel(4, 4), (test::rgba8{255, 0, 255, 255}));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(stream_test, an_empty_update_keeps_the_vertices_and_a_second_mapping_on_one_thread_is_reported)
{
    test::gl_test_target target(size, size);
    ortho();
    streamed_vertex_array<gl::gl_vertex_c4f_v3f> array(false);
    array.update(quad<gl::gl_vertex_c4f_v3f>(0, 1, 1), GL_STREAM_DRAW);
    array.update({}, GL_STREAM_DRAW);
    EXPECT_EQ(array.vertex_count(), 6u);
    array.draw(GL_TRIANGLES);
    EXPECT_EQ(target.pixel(4, 4), (test::rgba8{0, 255, 255, 255}));

    const test::log_mark mark;
    streamed_vertex_array<gl::gl_vertex_c4f_v3f> second(false);
    second.resize(3, GL_STREAM_DRAW);
    array.map_buffer();
    EXPECT_TRUE(array.is_buffer_mapped());
    second.map_buffer();
    EXPECT_EQ(mark.count_containing("a buffer is already mapped"), 1u);
    second.unmap_buffer();
    EXPECT_FALSE(array.is_buffer_mapped());
    array.unmap_buffer();
    EXPECT_EQ(mark.count_containing("no buffer was mapped"), 1u);
}

// An output window draws on its own thread while another holds a mapping of the same layout: each thread has
// its own mapping flag and its own streaming array, so neither sees the other's.
TEST_F(stream_test, two_drawing_threads_stream_the_same_layout_at_the_same_time)
{
    std::unique_ptr<gl::gl_context> worker(gl::gl_context::create_worker_context(gl::context_type_default));
    ASSERT_NE(worker, nullptr);
    const test::log_mark mark;

    // This thread is in the middle of filling an array.
    streamed_vertex_array<gl::gl_vertex_c4f_n3f_v3f> filling(false);
    filling.resize(6, GL_STREAM_DRAW);
    ASSERT_NE(filling.map_buffer(), nullptr);

    test::rgba8 drawn;
    bool mapped_there = true;
    std::thread output([&] {
        if (!worker->make_current())
            return;
        {
            test::gl_test_target target(size, size);
            ortho();
            mapped_there = streamed_vertex_array<gl::gl_vertex_c4f_n3f_v3f>::is_buffer_mapped();
            stream_draw(quad<gl::gl_vertex_c4f_n3f_v3f>(0, 1, 0), GL_TRIANGLES);
            drawn = target.pixel(4, 4);
        }
        glFinish();
        worker->release_current();
    });
    output.join();
    filling.unmap_buffer();

    EXPECT_FALSE(mapped_there);
    EXPECT_EQ(drawn, (test::rgba8{0, 255, 0, 255}));
    EXPECT_EQ(mark.count_containing("a buffer is already mapped"), 0u);
    EXPECT_EQ(mark.count_containing("the buffer is mapped"), 0u);
    EXPECT_NE(&thread_stream_array<gl::gl_vertex_c4f_n3f_v3f>(), nullptr);
    worker.reset();
}

} // namespace
} // namespace vesk::sg
