#pragma once

// What a GL test needs, made through the engine's own window layer:
// - once per test program, the hidden 256x256 shared window whose context every other context shares (as
//   the application makes it at start-up), current on the test thread before each test of gl_test;
// - Mesa's driver kept loaded to the end of the process, so that LeakSanitizer can name its allocations
//   (the suppressions cover Mesa, LLVM and X libraries only);
// - a skip with a message when there is no X display (scripts/run_tests.sh starts Xvfb when DISPLAY is
//   unset): use the gl_test fixture or VESK_REQUIRE_GL() at the top of a test;
// - reading pixels back, from the current read framebuffer or from an off-screen test target.
//
// The environment variable VESK_GL_TEST_PROFILE=core runs the program's GL tests on core-profile
// contexts (the GL option use_core_paths); the default is the compatibility profile.
//
// Threads: the test thread; other threads make their own contexts (gl::gl_context::create_worker_context).

#include "vesk/core/gl_debug_output.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/gl_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::test {

// True when the shared window and its context exist; otherwise gl_unavailable_reason() says why.
bool gl_available();
std::string gl_unavailable_reason();

gl::gl_window* shared_window();
gl::gl_context* shared_context();
// Makes the shared context current on the calling thread (through gl_context::make_current).
bool make_shared_current();
// True when the program's GL tests run on core-profile contexts.
bool gl_core_profile();

#define VESK_REQUIRE_GL()                                          \
    do {                                                           \
        if (!::vesk::test::gl_available())                         \
            GTEST_SKIP() << ::vesk::test::gl_unavailable_reason(); \
    } while (false)

// Fixture of GL tests: skips without GL; the shared context is current when the test body starts, with
// no GL error pending.
class gl_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

struct rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const rgba8& other) const = default;
};
std::ostream& operator<<(std::ostream& out, const rgba8& pixel);

// RGBA8 pixels of the current read framebuffer, bottom row first (glReadPixels).
std::vector<uint8_t> read_pixels(int x, int y, int width, int height);
rgba8 read_pixel(int x, int y);

// The pending GL errors as text ("1282=GL_INVALID_OPERATION"), emptied; "" when none.
std::string take_gl_errors();

// An off-screen RGBA8 target (with depth and stencil) made with plain GL, bound as draw and read
// framebuffer with a matching viewport from construction to destruction, which restores the previous
// bindings. For tests of drawing code that must not depend on the framebuffer classes under test.
class gl_test_target {
public:
    gl_test_target(int width, int height);
    ~gl_test_target();
    gl_test_target(const gl_test_target&) = delete;
    gl_test_target& operator=(const gl_test_target&) = delete;

    bool is_complete() const { return complete_; }
    unsigned framebuffer() const { return framebuffer_; }
    void bind();
    std::vector<uint8_t> pixels() const;
    rgba8 pixel(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_stencil_ = 0;
    int previous_draw_ = 0;
    int previous_read_ = 0;
    int previous_viewport_[4] = {0, 0, 0, 0};
    bool complete_ = false;
};

// Changes the configuration's GL options for a scope (contexts created inside get them), then puts the
// previous options back.
class scoped_gl_options {
public:
    explicit scoped_gl_options(const gl::gl_debug_output& options);
    ~scoped_gl_options();
    scoped_gl_options(const scoped_gl_options&) = delete;
    scoped_gl_options& operator=(const scoped_gl_options&) = delete;

private:
    gl::gl_debug_output previous_;
};

} // namespace vesk::test
