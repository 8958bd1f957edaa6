#include "tests/support/gl_test_support.h"
#include "tests/support/test_support.h"

#include <GL/glew.h>

#include "vesk/core/log_manager.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/linux/input_translation.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace vesk::gl {
namespace {

int count_messages(const std::string& text)
{
    int count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        count += entry.text.find(text) != std::string::npos;
    return count;
}

// Records what the window procedures hand to the UI toolkit, as the numbers the toolkit reads.
struct recorded_input {
    std::vector<std::vector<int>> keys;
    std::string characters;
    std::vector<std::vector<int>> mouse;
    std::vector<std::vector<int>> hovers;
};

class gl_window_test : public test::gl_test {
protected:
    void SetUp() override
    {
        test::gl_test::SetUp();
        if (IsSkipped())
            return;
        window_input_handler handler;
        handler.key = [this](int key, key_action action) { input_.keys.push_back({key, int(action)}); };
        handler.character = [this](char c) { input_.characters += c; };
        handler.mouse = [this](int x, int y, mouse_input_button button, mouse_input_action action) {
            input_.mouse.push_back({x, y, int(button), int(action)});
        };
        handler.hover = [this](int x, int y) { input_.hovers.push_back({x, y}); };
        gl_window_manager::instance()->set_input_handler(handler);
        gl_window_manager::instance()->set_input_locked(false);
        window_ = std::make_unique<gl_window>("input window", 100, 50, 64, 64, ws_popup, false);
        ASSERT_TRUE(window_->is_created());
    }
    void TearDown() override
    {
        window_.reset();
        gl_window_manager::instance()->set_input_handler({});
        gl_window_manager::instance()->set_input_locked(false);
        gl_window_manager::instance()->clear_quit();
        for (int key : {vk_control, vk_shift, vk_menu})
            set_key_down(key, false);
        test::gl_test::TearDown();
    }
    lresult_t send(uint32_t message, wparam_t wparam, lparam_t lparam)
    {
        return gl_window_manager::window_event_callback(window_->get_hwnd(), message, wparam, lparam);
    }

    recorded_input input_;
    std::unique_ptr<gl_window> window_;
};

TEST_F(gl_window_test, registry_keeps_creation_order_and_forgets_destroyed_windows)
{
    auto* windows = gl_window_manager::instance();
    EXPECT_TRUE(windows->classes_registered());
    EXPECT_EQ(windows->main_window(), test::shared_window());
    auto second = std::make_unique<gl_window>("second", 0, 0, 32, 32, ws_popup, false);
    auto list = windows->windows();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], window_.get());
    EXPECT_EQ(list[2], second.get());
    EXPECT_EQ(windows->find_window(second->get_hwnd()), second.get());
    EXPECT_TRUE(window_->destroy());
    EXPECT_FALSE(window_->is_created());
    EXPECT_FALSE(window_->destroy());
    list = windows->windows();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], second.get());
}

TEST_F(gl_window_test, refused_window_is_logged_and_left_out)
{
    const int before = count_messages("unable to create gl_window");
    gl_window refused("zero", 0, 0, 0, 0, ws_popup, false);
    EXPECT_FALSE(refused.is_created());
    EXPECT_EQ(count_messages("unable to create gl_window"), before + 1);
    EXPECT_EQ(gl_window_manager::instance()->windows().size(), 2u);
    EXPECT_FALSE(refused.create(false, context_type_default, true));
    EXPECT_EQ(refused.get_context()->get_hglrc(), nullptr);
    EXPECT_FALSE(refused.destroy());
}

TEST_F(gl_window_test, position_is_the_requested_one_and_update_fits_the_first_display)
{
    int x = 0, y = 0, width = 0, height = 0;
    window_->get_position(x, y, width, height);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({100, 50, 64, 64}));
    EXPECT_TRUE(window_->set_position(10, 20, 128, 96, 0));
    window_->get_position(x, y, width, height);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({10, 20, 128, 96}));
    window_->update(); // the window fills the first display, whatever size the X server gives it
    window_->get_position(x, y, width, height);
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({0, 0, mode->width, mode->height}));
}

TEST_F(gl_window_test, keys_and_characters_reach_the_ui_unless_input_is_locked)
{
    EXPECT_EQ(send(wm_keydown, 'A', 1), 0);
    send(wm_keyup, 'A', 1);
    send(wm_char, 'a', 1);
    EXPECT_EQ(input_.keys, (std::vector<std::vector<int>>{{'A', 1}, {'A', 3}}));

    // Ctrl+Shift+Alt+F11 locks input: keys and mouse stop, characters still pass.
    for (int key : {vk_control, vk_shift, vk_menu})
        set_key_down(key, true);
    send(wm_syskeydown, vk_f11, 1);
    for (int key : {vk_control, vk_shift, vk_menu})
        set_key_down(key, false);
    EXPECT_TRUE(gl_window_manager::instance()->is_input_locked());
    send(wm_keydown, 'B', 1);
    send(wm_lbuttondown, mk_lbutton, make_lparam(3, 4));
    send(wm_char, 'b', 1);
    EXPECT_EQ(input_.keys.size(), 2u);
    EXPECT_TRUE(input_.mouse.empty());
    EXPECT_EQ(input_.characters, "ab");

    // The same chord again unlocks.
    for (int key : {vk_control, vk_shift, vk_menu})
        set_key_down(key, true);
    send(wm_keydown, vk_f11, 1);
    for (int key : {vk_control, vk_shift, vk_menu})
        set_key_down(key, false);
    EXPECT_FALSE(gl_window_manager::instance()->is_input_locked());
    send(wm_keydown, 'C', 1);
    EXPECT_EQ(input_.keys.back(), (std::vector<int>{'C', 1}));
}

TEST_F(gl_window_test, mouse_messages_become_button_and_action_events)
{
    const struct {
        uint32_t message;
        wparam_t wparam;
        lparam_t lparam;
        std::vector<int> event; // x, y, button, action
    } cases[] = {
        {wm_lbuttondown, mk_lbutton, make_lparam(5, 6), {5, 6, 0, 0}},
        {wm_lbuttonup, 0, make_lparam(5, 6), {5, 6, 0, 1}},
        {wm_lbuttondblclk, mk_lbutton, make_lparam(5, 6), {5, 6, 0, 4}},
        {wm_mbuttondown, mk_mbutton, make_lparam(1, 2), {1, 2, 1, 0}},
        {wm_mbuttonup, 0, make_lparam(1, 2), {1, 2, 1, 1}},
        {wm_rbuttondown, mk_rbutton, make_lparam(-3, 2), {-3, 2, 2, 0}},
        {wm_rbuttonup, 0, make_lparam(-3, 2), {-3, 2, 2, 1}},
        // The wheel's position is on the screen: the window's stored origin (100, 50) is taken off.
        {wm_mousewheel, make_wheel_wparam(120, 0), make_lparam(110, 60), {10, 10, 1, 5}},
        {wm_mousewheel, make_wheel_wparam(-120, 0), make_lparam(110, 60), {10, 10, 1, 6}},
        {wm_mousewheel, make_wheel_wparam(0, 0), make_lparam(110, 60), {10, 10, 1, 6}},
        {wm_mousemove, mk_rbutton, make_lparam(7, 8), {7, 8, -1, -1}},
    };
    for (const auto& c : cases) {
        input_.mouse.clear();
        EXPECT_EQ(send(c.message, c.wparam, c.lparam), 0);
        ASSERT_EQ(input_.mouse.size(), 1u) << "message " << c.message;
        EXPECT_EQ(input_.mouse[0], c.event) << "message " << c.message;
    }
    input_.mouse.clear();
    send(wm_mousemove, 0, make_lparam(9, 9));
    EXPECT_TRUE(input_.mouse.empty());
    EXPECT_EQ(input_.hovers, (std::vector<std::vector<int>>{{9, 9}}));
    // Right and middle double clicks are left to the default procedure: no event.
    send(wm_rbuttondblclk, mk_rbutton, make_lparam(1, 1));
    send(wm_mbuttondblclk, mk_mbutton, make_lparam(1, 1));
    EXPECT_TRUE(input_.mouse.empty());
}

TEST_F(gl_window_test, messages_for_unknown_windows_reach_nobody)
{
    int storage = 0;
    auto* unknown = reinterpret_cast<window_handle>(&storage);
    EXPECT_EQ(gl_window_manager::window_event_callback(unknown, wm_keydown, 'A', 1), 0);
    EXPECT_EQ(gl_window_manager::window_event_callback(nullptr, wm_keydown, 'A', 1), 0);
    EXPECT_TRUE(input_.keys.empty());
}

TEST_F(gl_window_test, close_message_ends_the_message_loop)
{
    auto* windows = gl_window_manager::instance();
    EXPECT_TRUE(windows->pump_messages());
    gl_window_manager::post_message(window_->get_hwnd(), wm_keydown, 'Q', 1);
    gl_window_manager::post_message(window_->get_hwnd(), wm_close, 0, 0);
    EXPECT_FALSE(windows->pump_messages());
    EXPECT_TRUE(windows->quit_posted());
    EXPECT_EQ(windows->exit_code(), 0);
    EXPECT_EQ(input_.keys, (std::vector<std::vector<int>>{{'Q', 1}}));
}

TEST_F(gl_window_test, exceptions_of_a_window_procedure_are_logged_and_the_loop_goes_on)
{
    struct throwing_window : gl_window {
        throwing_window() : gl_window("throwing", 0, 0, 16, 16, ws_popup, false) {}
        bool wnd_proc(uint32_t message, wparam_t, lparam_t) override
        {
            if (message == wm_keydown)
                throw std::runtime_error("broken handler");
            throw 42;
        }
    } window;
    ASSERT_TRUE(window.is_created());
    const std::string prefix = "Main Thread : exception during gl_window_manager::window_event_callback()";
    const int before = count_messages(prefix);
    EXPECT_EQ(gl_window_manager::window_event_callback(window.get_hwnd(), wm_keydown, 'A', 1), 0);
    EXPECT_EQ(gl_window_manager::window_event_callback(window.get_hwnd(), wm_keyup, 'A', 1), 0);
    EXPECT_EQ(count_messages(prefix + " - broken handler"), 1);
    EXPECT_EQ(count_messages(prefix), before + 2);
}

TEST_F(gl_window_test, offscreen_window_shares_with_the_shared_window)
{
    std::unique_ptr<gl_window> offscreen(gl_window::create_offscreen_window(context_type_default, true));
    ASSERT_NE(offscreen, nullptr);
    EXPECT_FALSE(offscreen->is_visible());
    EXPECT_EQ(gl_context::get_current_context(), offscreen->get_context());
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glFinish();
    ASSERT_TRUE(test::make_shared_current());
    EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);
    glDeleteBuffers(1, &buffer);
}

TEST_F(gl_window_test, visibility_follows_show_commands)
{
    EXPECT_FALSE(window_->is_visible());
    EXPECT_FALSE(window_->show(sw_show));
    EXPECT_TRUE(window_->is_visible());
    window_->set_visible(false);
    EXPECT_FALSE(window_->is_visible());
}

// Without an X display nothing is created and nothing crashes: run in a child process with DISPLAY unset.
TEST(gl_no_display_test, windows_and_contexts_fail_softly)
{
    if (std::getenv("VESK_GL_NO_DISPLAY_CHILD") == nullptr)
        GTEST_SKIP() << "runs in a child process without DISPLAY (gl_no_display_test.runs_in_a_child_without_display)";
    gl_window window("no display", 0, 0, 64, 64, ws_popup, false);
    EXPECT_FALSE(window.is_created());
    EXPECT_FALSE(window.create(false, context_type_multisample, true));
    EXPECT_EQ(gl_context::create_worker_context(context_type_default), nullptr);
    EXPECT_EQ(gl_window::create_offscreen_window(context_type_default, true), nullptr);
    EXPECT_FALSE(window.get_context()->make_current());
    EXPECT_FALSE(window.get_context()->swap_buffers());
    EXPECT_EQ(choose_pixel_format_for_type(context_type_float16), -1);
    EXPECT_EQ(count_messages("No X display: GL windows and contexts cannot be created (DISPLAY is not set)"), 1);
    EXPECT_GE(count_messages("unable to register vesk_gl_window_class"), 1);
    EXPECT_TRUE(gl_window_manager::instance()->pump_messages());
}

TEST(gl_no_display_test, runs_in_a_child_without_display)
{
    if (std::getenv("VESK_GL_NO_DISPLAY_CHILD") != nullptr)
        GTEST_SKIP() << "this is the child";
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string command = "env -u DISPLAY VESK_GL_NO_DISPLAY_CHILD=1 " + self +
                                " --gtest_filter=gl_no_display_test.windows_and_contexts_fail_softly > /dev/null 2>&1";
    EXPECT_EQ(test::run_command(command), 0);
}

} // namespace
} // namespace vesk::gl
