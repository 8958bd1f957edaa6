#include "tests/support/gl_test_support.h"
#include "tests/vesk/gl/texture_gl_worker.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/render_target.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture_3d.h"
#include "vesk/gl/texture_read_back.h"
#include "vesk/gl/texture_rectangle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vesk::gl {
namespace {

constexpr int per_context_setting = 66;

class framebuffer_test : public test::gl_test {
protected:
    void TearDown() override
    {
        config_singleton::set_menu_setting(per_context_setting, true);
        test::gl_test::TearDown();
    }
};

std::vector<uint8_t> rectangle_bytes(const texture& tex)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(tex.width() * tex.height() * 4));
    glBindTexture(tex.get_target(), tex.get_id());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(tex.get_target(), 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(tex.get_target(), 0);
    return bytes;
}

void clear_to(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(framebuffer_test, draws_into_an_attached_texture_and_restores_the_bindings_found)
{
    test::gl_test_target outer(4, 4); // some other framebuffer is bound when ours binds
    texture_rectangle tex;
    tex.put_data(8, 6, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    framebuffer fb(0, true);
    fb.bind();
    framebuffer_record* record = fb.for_current_context();
    EXPECT_EQ(record->read_object(), record->draw_object());
    fb.attach(tex, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    fb.push_viewport(0, 0, 8, 6);
    clear_to(0.0f, 0.0f, 1.0f, 1.0f);
    fb.resolve(); // single-sampled: nothing
    std::vector<uint8_t> back(8 * 6 * 4);
    read_pixels(0, 0, 8, 6, back.data(), GL_RGBA, GL_UNSIGNED_BYTE);
    fb.pop_viewport();
    fb.unbind();
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(static_cast<unsigned>(read), outer.framebuffer());
    EXPECT_EQ(static_cast<unsigned>(draw), outer.framebuffer());
    for (size_t i = 0; i < back.size(); i += 4)
        ASSERT_EQ((test::rgba8{back[i], back[i + 1], back[i + 2], back[i + 3]}), (test::rgba8{0, 0, 255, 255}));
    EXPECT_EQ(rectangle_bytes(tex), back);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(framebuffer_test, misuse_is_reported_and_changes_nothing)
{
    test::gl_test_target outer(2, 2);
    texture_rectangle tex;
    tex.put_data(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_rectangle unnamed;
    framebuffer fb(0, true);
    fb.unbind();       // not bound
    fb.attach(tex, 0); // not bound
    fb.bind();
    fb.bind(); // bound twice: the first saved bindings stay
    fb.attach(tex, 8);
    fb.attach(unnamed, 0);
    fb.detach(8);
    GLint type = -1;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_NONE);
    fb.unbind();
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(static_cast<unsigned>(draw), outer.framebuffer());
    EXPECT_FALSE(fb.is_bound());
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(framebuffer_test, multisampled_drawing_is_resolved_into_the_texture)
{
    texture_rectangle tex;
    tex.put_data(64, 32, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    framebuffer fb(4, true);
    EXPECT_EQ(fb.samples(), 4);
    fb.bind();
    fb.attach(tex, 0);
    fb.attach_depth_buffer();
    framebuffer_record* record = fb.for_current_context();
    EXPECT_NE(record->read_object(), record->draw_object());
    EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint samples = 0, width = 0, height = 0, format = 0;
    const GLuint colour = record->renderbuffer(0);
    glGetNamedRenderbufferParameteriv(colour, GL_RENDERBUFFER_SAMPLES, &samples);
    glGetNamedRenderbufferParameteriv(colour, GL_RENDERBUFFER_WIDTH, &width);
    glGetNamedRenderbufferParameteriv(colour, GL_RENDERBUFFER_HEIGHT, &height);
    glGetNamedRenderbufferParameteriv(colour, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(format, GL_RGBA8);

    fb.push_viewport(0, 0, 64, 32);
    clear_to(0.0f, 0.0f, 0.0f, 1.0f);
    // The texture is untouched until the resolve.
    EXPECT_NE(rectangle_bytes(tex)[3], 255);
    if (!test::gl_core_profile()) {
        // A white triangle over the lower-right half: its diagonal edge is antialiased.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, 64, 0, 32, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        glEnable(GL_MULTISAMPLE);
        glBegin(GL_TRIANGLES);
        glVertex2f(0, 0);
        glVertex2f(64, 0);
        glVertex2f(64, 32);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    fb.resolve();
    fb.pop_viewport();
    fb.unbind();
    const std::vector<uint8_t> pixels = rectangle_bytes(tex);
    EXPECT_EQ(pixels[3], 255); // resolved: alpha of the clear
    if (!test::gl_core_profile()) {
        EXPECT_EQ(pixels[(5 * 64 + 60) * 4], 255); // inside
        EXPECT_EQ(pixels[(30 * 64 + 2) * 4], 0);   // outside
        int partial = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            partial += pixels[i] > 0 && pixels[i] < 255;
        EXPECT_GT(partial, 0) << "no pixel along the edge was partly covered";
    }

    // A texture of another size re-makes the renderbuffer at its next use.
    texture_rectangle smaller;
    smaller.put_data(20, 10, nullptr, GL_RGBA, GL_RGBA16F, GL_HALF_FLOAT);
    fb.bind();
    fb.attach(smaller, 0);
    fb.unbind();
    glGetNamedRenderbufferParameteriv(record->renderbuffer(0), GL_RENDERBUFFER_WIDTH, &width);
    glGetNamedRenderbufferParameteriv(record->renderbuffer(0), GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(format, GL_RGBA16F);
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(framebuffer_test, a_volume_layer_is_attached_with_its_layer)
{
    texture_3d volume;
    volume.put_data(4, 4, 3, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    framebuffer fb(0, false);
    fb.bind();
    fb.attach(volume, 0, 2);
    GLint layer = -1;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER, &layer);
    EXPECT_EQ(layer, 2);
    fb.detach(0);
    fb.unbind();
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(framebuffer_test, shared_framebuffers_track_the_one_bound_in_each_context)
{
    tex_manager* manager = tex_manager::instance();
    texture_rectangle tex;
    tex.put_data(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    framebuffer a(0, true);
    framebuffer b(0, true);
    framebuffer plain(0, false);
    EXPECT_EQ(manager->bound_framebuffer(), nullptr);
    a.bind();
    EXPECT_EQ(manager->bound_framebuffer(), a.for_current_context());
    b.bind();
    EXPECT_EQ(manager->bound_framebuffer(), b.for_current_context());
    EXPECT_EQ(b.for_current_context()->previous(), a.for_current_context());
    plain.bind(); // not shared: not tracked
    EXPECT_EQ(manager->bound_framebuffer(), b.for_current_context());
    plain.unbind();
    b.unbind();
    EXPECT_EQ(manager->bound_framebuffer(), a.for_current_context());
    a.unbind();
    EXPECT_EQ(manager->bound_framebuffer(), nullptr);
}

TEST_F(framebuffer_test, viewports_are_pushed_and_popped_per_context)
{
    glViewport(0, 0, 1920, 1080);
    framebuffer fb(0, true);
    fb.push_viewport(0, 0, 256, 256);
    framebuffer_record* record = fb.for_current_context();
    EXPECT_EQ(record->viewport_stack_size(), 1u);
    EXPECT_EQ(record->viewport(), (std::array<int32_t, 4>{0, 0, 256, 256}));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 256);
    fb.pop_viewport();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1920);
    EXPECT_EQ(viewport[3], 1080);
    EXPECT_EQ(record->viewport(), (std::array<int32_t, 4>{0, 0, 1920, 1080}));
    EXPECT_EQ(record->viewport_stack_size(), 0u);
    fb.pop_viewport(); // more pops than pushes: reported, the viewport stays
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1920);

    test::texture_gl_worker worker;
    ASSERT_TRUE(worker.has_context());
    fb.push_viewport(1, 2, 3, 4);
    worker.run([&] { fb.push_viewport(5, 6, 7, 8); });
    EXPECT_EQ(fb.for_current_context()->viewport(), (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(fb.for_current_context()->viewport_stack_size(), 1u);
    worker.run([&] {
        EXPECT_EQ(fb.for_current_context()->viewport(), (std::array<int32_t, 4>{5, 6, 7, 8}));
        fb.pop_viewport();
    });
    fb.pop_viewport();
    worker.run([&] { fb.release_context_objects(); });
}

TEST_F(framebuffer_test, each_context_gets_its_own_objects_while_thread_safe_framebuffers_is_on)
{
    test::texture_gl_worker worker;
    ASSERT_TRUE(worker.has_context());
    tex_manager* manager = tex_manager::instance();
    const context_handle main_context = gl_context::current_native_context();
    const context_handle worker_context = worker.context()->get_hglrc();
    const size_t main_before = manager->framebuffer_count(main_context);
    auto fb = std::make_unique<framebuffer>(0, true);
    fb->bind();
    fb->unbind();
    framebuffer_record* main_record = fb->for_current_context();
    framebuffer_record* worker_record = nullptr;
    worker.run([&] {
        fb->bind();
        fb->unbind();
        worker_record = fb->for_current_context();
    });
    EXPECT_EQ(fb->context_count(), 2u);
    EXPECT_NE(main_record, worker_record);
    EXPECT_NE(main_record->read_object(), 0u);
    EXPECT_NE(worker_record->read_object(), 0u);
    // Each record is entered under its own context (the own record under the constructing one as well).
    EXPECT_EQ(manager->framebuffer_count(main_context), main_before + 2);
    EXPECT_EQ(manager->framebuffer_count(worker_context), 1u);

    // The context that goes away releases its records, in itself.
    uint32_t worker_object = worker_record->read_object();
    worker.run([&] {
        EXPECT_TRUE(glIsFramebuffer(worker_object));
        manager->release_context();
        EXPECT_FALSE(glIsFramebuffer(worker_object));
    });
    EXPECT_EQ(worker_record->read_object(), 0u);
    EXPECT_EQ(manager->framebuffer_count(worker_context), 0u);
    fb.reset();
    EXPECT_EQ(manager->framebuffer_count(main_context), main_before);
    EXPECT_EQ(manager->orphaned_framebuffer_count(), 0u);
}

// Destroying a framebuffer on one thread must not delete the objects another context made: framebuffer
// names are per context, so the same number may name a framebuffer of the destroying context.
TEST_F(framebuffer_test, destroying_a_framebuffer_releases_each_contexts_objects_in_that_context)
{
    test::texture_gl_worker worker;
    ASSERT_TRUE(worker.has_context());
    tex_manager* manager = tex_manager::instance();
    auto fb = std::make_unique<framebuffer>(4, true);
    texture_rectangle tex;
    tex.put_data(16, 16, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    uint32_t worker_objects[2] = {0, 0};
    worker.run([&] {
        fb->bind();
        fb->attach(tex, 0);
        fb->unbind();
        worker_objects[0] = fb->for_current_context()->read_object();
        worker_objects[1] = fb->for_current_context()->draw_object();
        glFinish();
    });
    ASSERT_NE(worker_objects[0], 0u);
    // Framebuffers of the main context under the same numbers.
    std::vector<GLuint> main_objects;
    for (int i = 0; i < 64 && !(glIsFramebuffer(worker_objects[0]) && glIsFramebuffer(worker_objects[1])); ++i) {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        main_objects.push_back(name);
    }
    ASSERT_TRUE(glIsFramebuffer(worker_objects[0]) && glIsFramebuffer(worker_objects[1]));

    fb.reset(); // on the main thread
    EXPECT_TRUE(glIsFramebuffer(worker_objects[0])) << "a main-context framebuffer was deleted";
    EXPECT_TRUE(glIsFramebuffer(worker_objects[1])) << "a main-context framebuffer was deleted";
    EXPECT_EQ(manager->orphaned_framebuffer_count(), 1u);

    // The worker's next framebuffer use releases the orphan there.
    worker.run([&] {
        EXPECT_TRUE(glIsFramebuffer(worker_objects[0]));
        framebuffer other(0, false);
        other.bind();
        other.unbind();
        EXPECT_FALSE(glIsFramebuffer(worker_objects[0]));
        EXPECT_FALSE(glIsFramebuffer(worker_objects[1]));
    });
    EXPECT_EQ(manager->orphaned_framebuffer_count(), 0u);
    glDeleteFramebuffers(static_cast<GLsizei>(main_objects.size()), main_objects.data());
    EXPECT_EQ(test::take_gl_errors(), "");
}

TEST_F(framebuffer_test, with_thread_safe_framebuffers_off_all_contexts_share_one_record)
{
    config_singleton::set_menu_setting(per_context_setting, false);
    tex_manager* manager = tex_manager::instance();
    const size_t before = manager->framebuffer_count(nullptr);
    framebuffer a(0, true);
    framebuffer b(0, true);
    EXPECT_EQ(manager->framebuffer_count(nullptr), before + 2);
    a.bind();
    a.unbind();
    b.bind();
    b.unbind();
    EXPECT_EQ(a.for_current_context(), &a.own_record());
    EXPECT_EQ(a.context_count(), 0u);
    const uint32_t object = a.own_record().read_object();
    EXPECT_TRUE(glIsFramebuffer(object));
    manager->release_context();
    EXPECT_FALSE(glIsFramebuffer(object));
    EXPECT_EQ(a.own_record().read_object(), 0u);
    EXPECT_EQ(b.own_record().read_object(), 0u);
    EXPECT_EQ(manager->framebuffer_count(nullptr), 0u);
    // Used again afterwards, it makes new objects.
    a.bind();
    EXPECT_NE(a.own_record().read_object(), 0u);
    a.unbind();
}

// Two contexts making their records of one framebuffer at the same time, then drawing with it.
TEST_F(framebuffer_test, two_threads_may_use_one_framebuffer_through_their_own_contexts)
{
    test::texture_gl_worker worker;
    ASSERT_TRUE(worker.has_context());
    texture_rectangle tex_main;
    tex_main.put_data(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    texture_rectangle tex_worker;
    tex_worker.put_data(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    glFinish();
    for (int round = 0; round < 20; ++round) {
        framebuffer fb(0, true);
        std::atomic<bool> go{false};
        std::thread driver([&] {
            worker.run([&] {
                while (!go.load()) {
                }
                for (int i = 0; i < 5; ++i) {
                    fb.bind();
                    fb.attach(tex_worker, 0);
                    clear_to(0.0f, 1.0f, 0.0f, 1.0f);
                    fb.unbind();
                }
                glFinish();
                fb.release_context_objects();
            });
        });
        go.store(true);
        for (int i = 0; i < 5; ++i) {
            fb.bind();
            fb.attach(tex_main, 0);
            clear_to(1.0f, 0.0f, 0.0f, 1.0f);
            fb.unbind();
        }
        driver.join();
        EXPECT_EQ(fb.context_count(), 2u);
    }
    glFinish();
    EXPECT_EQ(rectangle_bytes(tex_main)[0], 255);
    EXPECT_EQ(rectangle_bytes(tex_worker)[1], 255);
    EXPECT_EQ(tex_manager::instance()->orphaned_framebuffer_count(), 0u);
}

TEST_F(framebuffer_test, the_render_target_draws_a_texture_over_a_checkerboard)
{
    if (test::gl_core_profile())
        GTEST_SKIP() << "fixed-function drawing";
    // Half-transparent red on the left column, transparent on the right.
    const uint8_t texels[8] = {255, 0, 0, 128, 0, 0, 0, 0};
    texture_rectangle source;
    source.put_data(2, 1, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    source.bind();
    source.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    source.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    texture_rectangle destination;
    destination.put_data(60, 30, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    glColor4f(1, 1, 1, 1);
    texture_render_target target;
    EXPECT_EQ(target.checker_size(), 30);
    target.render_texture_into(source, destination);
    const std::vector<uint8_t> pixels = destination.width() > 0 ? rectangle_bytes(destination) : std::vector<uint8_t>();
    auto at = [&](int x, int y) {
        const size_t i = static_cast<size_t>((y * 60 + x) * 4);
        return test::rgba8{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    };
    // Right half: the checkerboard alone (cells of 15 pixels: 255, 208 alternating).
    EXPECT_EQ(at(35, 2).r, 255);
    EXPECT_EQ(at(50, 2).r, 208);
    EXPECT_EQ(at(50, 20).r, 255);
    EXPECT_EQ(at(35, 20).g, 208);
    // Left half: half red over the checker.
    const test::rgba8 blended = at(2, 2);
    EXPECT_NEAR(blended.r, 255, 2);
    EXPECT_NEAR(blended.g, 127, 3);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(test::take_gl_errors(), "");
}

} // namespace
} // namespace vesk::gl
