#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_manager.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/gl_extensions.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace vesk::gl {
namespace {

int count_messages(const std::string& text, int32_t level)
{
    int count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        count += entry.level == level && entry.text.find(text) != std::string::npos;
    return count;
}

using gl_context_test = test::gl_test;

// A hidden window with its own context, made like the application's auxiliary windows.
std::unique_ptr<gl_window> make_hidden_window(bool make_current)
{
    auto window = std::make_unique<gl_window>("test window", 0, 0, 64, 64, ws_popup, false);
    window->create(false, context_type_default, make_current);
    return window;
}

TEST_F(gl_context_test, shared_context_is_opengl_4_5_of_the_requested_profile)
{
    gl_context* context = test::shared_context();
    EXPECT_EQ(gl_context::get_current_context(), context);
    EXPECT_EQ(gl_context::current_native_context(), context->get_hglrc());
    EXPECT_EQ(context->major_version(), 4);
    EXPECT_EQ(context->minor_version(), 5);
    EXPECT_EQ(context->is_core_profile(), test::gl_core_profile());
    EXPECT_EQ(gl_window_manager::instance()->main_window(), test::shared_window());
}

TEST_F(gl_context_test, draws_and_reads_pixels_back)
{
    test::gl_test_target target(8, 4);
    ASSERT_TRUE(target.is_complete());
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(4, 0, 4, 4);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(target.pixel(0, 0), (test::rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(7, 3), (test::rgba8{0, 0, 255, 255}));
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(gl_context_test, init_leaves_the_thread_record_true)
{
    // A context made without make_current gives the thread back the context it had.
    auto window = make_hidden_window(false);
    ASSERT_NE(window->get_context()->get_hglrc(), nullptr);
    EXPECT_EQ(gl_context::current_native_context(), test::shared_context()->get_hglrc());
    EXPECT_EQ(gl_context::get_current_context(), test::shared_context());

    // With nothing current before, nothing is current after: no context stays current unrecorded.
    ASSERT_TRUE(test::shared_context()->release_current());
    auto other = make_hidden_window(false);
    ASSERT_NE(other->get_context()->get_hglrc(), nullptr);
    EXPECT_EQ(gl_context::current_native_context(), nullptr);
    EXPECT_EQ(gl_context::get_current_context(), nullptr);

    // make_current records the new context for this thread.
    auto current = make_hidden_window(true);
    EXPECT_EQ(gl_context::get_current_context(), current->get_context());
    EXPECT_EQ(gl_context::current_native_context(), current->get_context()->get_hglrc());
    // Destroying a context that is current here releases it and forgets it.
    current->destroy();
    EXPECT_EQ(gl_context::get_current_context(), nullptr);
    EXPECT_EQ(gl_context::current_native_context(), nullptr);
    current->get_context()->destroy(); // twice is harmless
}

TEST_F(gl_context_test, worker_context_shares_objects_with_the_shared_window)
{
    const int live_before = gl_context::live_context_count();
    std::unique_ptr<gl_context> worker(gl_context::create_worker_context(context_type_default));
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker->get_hglrc(), nullptr);
    EXPECT_EQ(gl_context::live_context_count(), live_before + 1);
    EXPECT_TRUE(test::shared_context()->share_lists(worker.get()));
    EXPECT_EQ(gl_context::get_current_context(), test::shared_context()); // not made current here

    GLuint texture = 0;
    bool worker_ok = false;
    std::thread thread([&] {
        worker_ok = worker->make_current() && gl_context::get_current_context() == worker.get();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        const uint8_t green[4] = {0, 255, 0, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
        worker_ok = worker_ok && worker->release_current() && gl_context::get_current_context() == nullptr;
    });
    thread.join();
    EXPECT_TRUE(worker_ok);
    ASSERT_NE(texture, 0u);
    // The texture made on the worker is the shared window's too.
    test::gl_test_target target(1, 1);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    EXPECT_EQ(test::read_pixel(0, 0), (test::rgba8{0, 255, 0, 255}));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer());
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    worker.reset();
    EXPECT_EQ(gl_context::live_context_count(), live_before);
}

TEST_F(gl_context_test, unavailable_version_falls_back_to_the_generic_context)
{
    auto options = config_singleton::instance()->get_gl_options();
    options.context_version_major = 4;
    options.context_version_minor = 6; // the design's default, which Mesa does not have
    options.use_core_paths = false;
    test::scoped_gl_options scope(options);
    const int warnings = count_messages("Could not activate full OpenGL context ; using generic one.", warning);
    auto window = make_hidden_window(true);
    ASSERT_NE(window->get_context()->get_hglrc(), nullptr);
    EXPECT_EQ(count_messages("Could not activate full OpenGL context ; using generic one.", warning), warnings + 1);
    EXPECT_GE(window->get_context()->major_version(), 4); // the most the driver has
}

TEST_F(gl_context_test, core_switch_gives_a_core_profile_context)
{
    auto options = config_singleton::instance()->get_gl_options();
    options.use_core_paths = true;
    test::scoped_gl_options scope(options);
    auto window = make_hidden_window(true);
    ASSERT_NE(window->get_context()->get_hglrc(), nullptr);
    EXPECT_TRUE(window->get_context()->is_core_profile());
    EXPECT_EQ(window->get_context()->major_version(), 4);
    EXPECT_EQ(window->get_context()->minor_version(), 5);
}

TEST_F(gl_context_test, every_context_type_gets_a_working_context)
{
    EXPECT_EQ(choose_pixel_format_for_type(context_type_default), -1); // no temporary window for type 0
    const int multisample = choose_pixel_format_for_type(context_type_multisample);
    for (int type : {context_type_multisample, context_type_float16, context_type_rgb10_a2, 7}) {
        gl_window window("typed window", 0, 0, 32, 32, ws_popup, false);
        ASSERT_TRUE(window.create(false, type, true)) << "context type " << type;
        EXPECT_EQ(gl_context::get_current_context(), window.get_context());
        test::gl_test_target target(2, 2);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(target.pixel(1, 1), (test::rgba8{0, 255, 0, 255})) << "context type " << type;
        if (type == context_type_multisample && multisample >= 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            GLint samples = 0;
            glGetIntegerv(GL_SAMPLES, &samples);
            EXPECT_EQ(samples, 4);
            target.bind();
        }
    }
}

TEST_F(gl_context_test, vsync_follows_the_swap_interval)
{
    auto window = make_hidden_window(true);
    gl_context* context = window->get_context();
    if (!has_wgl_extension("WGL_EXT_swap_control")) {
        // Xvfb's GLX has no swap control: vertical sync reports false, as on a driver without it.
        EXPECT_FALSE(context->set_vsync(true));
        EXPECT_FALSE(context->get_vsync());
    } else {
        ASSERT_TRUE(context->set_vsync(true));
        EXPECT_TRUE(context->get_vsync());
        ASSERT_TRUE(context->set_vsync(false));
        EXPECT_FALSE(context->get_vsync());
    }
    EXPECT_TRUE(context->swap_buffers());
}

TEST_F(gl_context_test, swap_group_and_barrier_follow_the_design_steps)
{
    auto window = make_hidden_window(true);
    gl_context* context = window->get_context();
    EXPECT_FALSE(context->join_swap_group(2));
    EXPECT_GE(count_messages("Failed to join swap group : invalid group ", error), 1);
    EXPECT_FALSE(context->bind_swap_barrier(1, 2));
    EXPECT_GE(count_messages("Failed to bind swap group to barrier : invalid barrier", error), 1);

    ASSERT_TRUE(context->join_swap_group(1));
    EXPECT_TRUE(context->is_in_swap_group());
    EXPECT_FALSE(context->is_bound_to_barrier());
    ASSERT_TRUE(context->bind_swap_barrier(1, 1));
    EXPECT_TRUE(context->is_bound_to_barrier());
    uint32_t group = 0;
    uint32_t barrier = 0;
    ASSERT_TRUE(context->query_swap_group(group, barrier));
    EXPECT_EQ(group, 1u);
    EXPECT_EQ(barrier, 1u);

    // Alone in the group, the barrier lets every swap through; the counter counts them.
    ASSERT_TRUE(context->reset_frame_count());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(context->swap_buffers());
    uint32_t frames = 0;
    ASSERT_TRUE(context->query_frame_count(frames));
    EXPECT_EQ(frames, 3u);

    ASSERT_TRUE(context->bind_swap_barrier(1, 0));
    EXPECT_FALSE(context->is_bound_to_barrier());
    ASSERT_TRUE(context->join_swap_group(0));
    EXPECT_FALSE(context->is_in_swap_group());
}

// Two output render threads in frame lock: neither gets more than one swap ahead of the other.
TEST_F(gl_context_test, barrier_keeps_the_render_threads_in_step)
{
    std::unique_ptr<gl_context> first(gl_context::create_worker_context(context_type_default));
    std::unique_ptr<gl_context> second(gl_context::create_worker_context(context_type_default));
    ASSERT_TRUE(first && first->get_hglrc() && second && second->get_hglrc());
    ASSERT_TRUE(first->join_swap_group(1));
    ASSERT_TRUE(second->join_swap_group(1));
    ASSERT_TRUE(first->bind_swap_barrier(1, 1));

    constexpr int frames = 30;
    std::atomic<int> swapped[2] = {0, 0};
    std::atomic<int> largest_lead{0};
    auto render = [&](gl_context* context, int self) {
        context->make_current();
        context->reset_frame_count();
        for (int frame = 0; frame < frames; ++frame) {
            glClear(GL_COLOR_BUFFER_BIT);
            context->swap_buffers();
            const int lead = swapped[self].fetch_add(1) + 1 - swapped[1 - self].load();
            if (lead > largest_lead.load())
                largest_lead.store(lead);
        }
        context->bind_swap_barrier(1, 0); // leaving frame lock never holds the other thread
        context->join_swap_group(0);
        context->release_current();
    };
    std::thread a(render, first.get(), 0);
    std::thread b(render, second.get(), 1);
    a.join();
    b.join();
    EXPECT_EQ(swapped[0].load(), frames);
    EXPECT_EQ(swapped[1].load(), frames);
    EXPECT_LE(largest_lead.load(), 1);
    uint32_t count = 0;
    ASSERT_TRUE(first->query_frame_count(count));
    EXPECT_EQ(count, uint32_t(frames));
}

// A render thread whose output joins while another one is already in frame lock is taken in at a frame
// boundary; one that leaves releases the other.
TEST_F(gl_context_test, barrier_membership_changes_while_rendering)
{
    std::unique_ptr<gl_context> first(gl_context::create_worker_context(context_type_default));
    std::unique_ptr<gl_context> second(gl_context::create_worker_context(context_type_default));
    ASSERT_TRUE(first && first->get_hglrc() && second && second->get_hglrc());
    ASSERT_TRUE(first->join_swap_group(1));
    ASSERT_TRUE(first->bind_swap_barrier(1, 1));
    std::atomic<bool> second_done{false};
    std::thread a([&] {
        first->make_current();
        while (!second_done.load())
            first->swap_buffers();
        for (int i = 0; i < 5; ++i)
            first->swap_buffers(); // alone again: the barrier must not hold it
        first->join_swap_group(0);
        first->release_current();
    });
    std::thread b([&] {
        second->make_current();
        second->join_swap_group(1);
        for (int i = 0; i < 20; ++i)
            second->swap_buffers();
        second->join_swap_group(0);
        second_done.store(true);
        second->release_current();
    });
    b.join();
    a.join();
    first->bind_swap_barrier(1, 0);
    SUCCEED();
}

} // namespace
} // namespace vesk::gl
