#include "tests/support/gl_test_support.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/gl/gl_window_manager.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>

namespace vesk::test {

namespace {

struct gl_test_state {
    std::unique_ptr<gl::gl_window> window;
    std::string reason = "GL tests skipped: the GL test environment did not start";
    bool core = false;
};

gl_test_state& state()
{
    static gl_test_state* test_state = new gl_test_state();
    return *test_state;
}

// Mesa's software driver stays mapped to the end of the process: LeakSanitizer then reports its
// allocations against the driver (suppressed), not as leaks of an unknown module.
void keep_driver_loaded()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char* candidates[] = {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"};
    for (const char* path : candidates)
        if (dlopen(path, RTLD_NOW | RTLD_NODELETE) != nullptr)
            return;
}

class gl_test_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        auto& test = state();
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            test.reason = "GL tests skipped: no X display (DISPLAY is not set). scripts/run_tests.sh starts Xvfb; "
                          "or start one (Xvfb :77 &) and set DISPLAY=:77.";
            return;
        }
        keep_driver_loaded();
        const char* profile = std::getenv("VESK_GL_TEST_PROFILE");
        test.core = profile != nullptr && std::string(profile) == "core";
        auto options = config_singleton::instance()->get_gl_options();
        options.use_core_paths = test.core;
        config_singleton::instance()->set_gl_options(options);

        test.window = std::make_unique<gl::gl_window>("vesk shared window", 0, 0, 256, 256, gl::ws_popup, false);
        if (!test.window->is_created()) {
            test.reason = std::string("GL tests skipped: the X display ") + display +
                          " refused a window (is the X server running?)";
            test.window.reset();
            return;
        }
        if (!test.window->create(false, gl::context_type_default, true)) {
            test.reason = "GL tests skipped: no GL context could be created on the X display";
            test.window.reset();
        }
    }

    void TearDown() override
    {
        auto& test = state();
        if (test.window) {
            test.window->get_context()->release_current();
            test.window.reset();
        }
        gl::gl_window_manager::instance()->end_window_system();
    }
};

[[maybe_unused]] ::testing::Environment* const registered_environment =
    ::testing::AddGlobalTestEnvironment(new gl_test_environment());

} // namespace

bool gl_available()
{
    return state().window != nullptr && state().window->get_context()->get_hglrc() != nullptr;
}

std::string gl_unavailable_reason()
{
    return state().reason;
}

gl::gl_window* shared_window()
{
    return state().window.get();
}

gl::gl_context* shared_context()
{
    return state().window ? state().window->get_context() : nullptr;
}

bool make_shared_current()
{
    return gl_available() && shared_context()->make_current();
}

bool gl_core_profile()
{
    return state().core;
}

void gl_test::SetUp()
{
    VESK_REQUIRE_GL();
    ASSERT_TRUE(make_shared_current()) << "the shared GL context could not be made current";
    take_gl_errors();
}

void gl_test::TearDown()
{
    if (gl_available())
        make_shared_current();
}

std::ostream& operator<<(std::ostream& out, const rgba8& pixel)
{
    return out << "rgba(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", " << int(pixel.a)
               << ")";
}

std::vector<uint8_t> read_pixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    if (width <= 0 || height <= 0)
        return pixels;
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return pixels;
}

rgba8 read_pixel(int x, int y)
{
    const auto bytes = read_pixels(x, y, 1, 1);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::string take_gl_errors()
{
    std::string text;
    for (int i = 0; i < 64; ++i) {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR)
            break;
        if (!text.empty())
            text += ' ';
        text += std::to_string(code);
    }
    return text;
}

gl_test_target::gl_test_target(int width, int height) : width_(width), height_(height)
{
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous_draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_read_);
    glGetIntegerv(GL_VIEWPORT, previous_viewport_);
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_stencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_stencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
}

gl_test_target::~gl_test_target()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previous_draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous_read_));
    glViewport(previous_viewport_[0], previous_viewport_[1], previous_viewport_[2], previous_viewport_[3]);
    glDeleteRenderbuffers(1, &depth_stencil_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteFramebuffers(1, &framebuffer_);
}

void gl_test_target::bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

namespace {

// With VESK_TEST_FRAME_DUMP naming a folder, every distinct frame a test reads from a target is written
// there (raw RGBA, bottom row first, "<suite>.<test>.<n>.<width>x<height>.rgba"), so that the pictures of
// two builds can be compared file by file when a change to the drawing code is meant to be invisible.
void dump_frame(int width, int height, const std::vector<uint8_t>& bytes)
{
    const char* folder = std::getenv("VESK_TEST_FRAME_DUMP");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (folder == nullptr || *folder == '\0' || test == nullptr)
        return;
    static std::string last_test;
    static std::vector<uint8_t> last_bytes;
    static int count = 0;
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    if (name != last_test) {
        last_test = name;
        last_bytes.clear();
        count = 0;
    }
    if (bytes == last_bytes)
        return;
    last_bytes = bytes;
    std::string file_name =
        name + "." + std::to_string(count++) + "." + std::to_string(width) + "x" + std::to_string(height) + ".rgba";
    for (char& c : file_name)
        if (c == '/')
            c = '_';
    std::ofstream out(std::string(folder) + "/" + file_name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

std::vector<uint8_t> gl_test_target::pixels() const
{
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    auto bytes = read_pixels(0, 0, width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    dump_frame(width_, height_, bytes);
    return bytes;
}

rgba8 gl_test_target::pixel(int x, int y) const
{
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    const rgba8 value = read_pixel(x, y);
    if (std::getenv("VESK_TEST_FRAME_DUMP") != nullptr)
        dump_frame(width_, height_, read_pixels(0, 0, width_, height_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    return value;
}

scoped_gl_options::scoped_gl_options(const gl::gl_debug_output& options)
    : previous_(config_singleton::instance()->get_gl_options())
{
    config_singleton::instance()->set_gl_options(options);
}

scoped_gl_options::~scoped_gl_options()
{
    config_singleton::instance()->set_gl_options(previous_);
}

} // namespace vesk::test
