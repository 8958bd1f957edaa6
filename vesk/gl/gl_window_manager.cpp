#include "vesk/gl/gl_window_manager.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/linux/native_window.h"

#include <exception>

namespace vesk::gl {

gl_window_manager::gl_window_manager() = default;

gl_window_manager::~gl_window_manager()
{
    // The classes go with the manager; the next manager registers them again.
    classes_registered_.store(false);
}

bool gl_window_manager::register_classes()
{
    if (classes_registered_.load())
        return true;
    // Both classes stand for the window system being there: without it neither can be registered.
    if (!native::initialise()) {
        log_info << log_module("gl.window") << "unable to register " << window_class_name << log_end();
        return false;
    }
    classes_registered_.store(true);
    return true;
}

void gl_window_manager::add_window(gl_window* window)
{
    std::lock_guard<std::recursive_mutex> lock(registry_mutex_);
    windows_.push_back(window);
}

bool gl_window_manager::remove_window(window_handle hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(registry_mutex_);
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if ((*it)->get_hwnd() == hwnd) {
            windows_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<gl_window*> gl_window_manager::windows()
{
    std::lock_guard<std::recursive_mutex> lock(registry_mutex_);
    return windows_;
}

gl_window* gl_window_manager::main_window()
{
    std::lock_guard<std::recursive_mutex> lock(registry_mutex_);
    return windows_.empty() ? nullptr : windows_.front();
}

gl_window* gl_window_manager::find_window(window_handle hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(registry_mutex_);
    for (gl_window* window : windows_)
        if (window != nullptr && window->get_hwnd() == hwnd)
            return window;
    return nullptr;
}

lresult_t gl_window_manager::window_event_callback(window_handle hwnd, uint32_t message, wparam_t wparam,
                                                   lparam_t lparam)
{
    gl_window* target = hwnd != nullptr ? instance()->find_window(hwnd) : nullptr;
    if (target != nullptr) {
        try {
            if (target->wnd_proc(message, wparam, lparam))
                return 0;
        } catch (const std::exception& exception) {
            log_error << "Main Thread : exception during gl_window_manager::window_event_callback() - "
                      << exception.what() << log_end();
        } catch (...) {
            log_error << "Main Thread : exception during gl_window_manager::window_event_callback()" << log_end();
        }
    }
    return def_window_proc(hwnd, message, wparam, lparam);
}

lresult_t gl_window_manager::def_window_proc(window_handle, uint32_t, wparam_t, lparam_t)
{
    return 0;
}

void gl_window_manager::translate_mouse(uint32_t message, wparam_t wparam, lparam_t lparam, int window_x, int window_y)
{
    if (is_input_locked())
        return;
    int x = get_x_lparam(lparam);
    int y = get_y_lparam(lparam);
    if (message == wm_mousewheel) {
        x -= window_x;
        y -= window_y;
    }
    auto button = mouse_input_button::left;
    auto action = mouse_input_action::press;
    switch (message) {
    case wm_lbuttondown:
        button = mouse_input_button::left;
        action = mouse_input_action::press;
        break;
    case wm_lbuttonup:
        button = mouse_input_button::left;
        action = mouse_input_action::release;
        break;
    case wm_lbuttondblclk:
        button = mouse_input_button::left;
        action = mouse_input_action::double_click;
        break;
    case wm_mbuttondown:
        button = mouse_input_button::middle;
        action = mouse_input_action::press;
        break;
    case wm_mbuttonup:
        button = mouse_input_button::middle;
        action = mouse_input_action::release;
        break;
    case wm_rbuttondown:
        button = mouse_input_button::right;
        action = mouse_input_action::press;
        break;
    case wm_rbuttonup:
        button = mouse_input_button::right;
        action = mouse_input_action::release;
        break;
    case wm_mousewheel:
        button = mouse_input_button::middle;
        action = get_wheel_delta(wparam) > 0 ? mouse_input_action::wheel_forward : mouse_input_action::wheel_backward;
        break;
    case wm_mousemove:
        if ((wparam & (mk_lbutton | mk_mbutton | mk_rbutton)) == 0) {
            if (auto handler = input_handler(); handler.hover)
                handler.hover(x, y);
            return;
        }
        button = mouse_input_button::none;
        action = mouse_input_action::drag;
        break;
    default: return; // wm_mousehover: nothing further
    }
    if (auto handler = input_handler(); handler.mouse)
        handler.mouse(x, y, button, action);
}

void gl_window_manager::set_input_handler(window_input_handler handler)
{
    std::lock_guard<std::mutex> lock(handler_mutex_);
    handler_ = std::move(handler);
}

window_input_handler gl_window_manager::input_handler()
{
    std::lock_guard<std::mutex> lock(handler_mutex_);
    return handler_;
}

bool gl_window_manager::pump_messages()
{
    for (const window_message& message : native::poll_messages()) {
        apply_key_change(message);
        window_event_callback(message.hwnd, message.message, message.wparam, message.lparam);
    }
    return !quit_posted_.load();
}

bool gl_window_manager::wait_messages(int timeout_ms)
{
    if (quit_posted_.load())
        return false;
    for (const window_message& message : native::wait_messages(timeout_ms)) {
        apply_key_change(message);
        window_event_callback(message.hwnd, message.message, message.wparam, message.lparam);
    }
    return !quit_posted_.load();
}

void gl_window_manager::wake_waiting()
{
    native::wake_waiting();
}

void gl_window_manager::add_wait_handle(int handle, std::function<void()> ready)
{
    native::add_wait_handle(handle, std::move(ready));
}

void gl_window_manager::remove_wait_handle(int handle)
{
    native::remove_wait_handle(handle);
}

void gl_window_manager::post_quit_message(int exit_code)
{
    auto* windows = instance();
    windows->exit_code_.store(exit_code);
    windows->quit_posted_.store(true);
}

void gl_window_manager::post_message(window_handle hwnd, uint32_t message, wparam_t wparam, lparam_t lparam)
{
    native::post_message({hwnd, message, wparam, lparam, {}});
}

void gl_window_manager::end_window_system()
{
    native::terminate_when_unused();
}

} // namespace vesk::gl
