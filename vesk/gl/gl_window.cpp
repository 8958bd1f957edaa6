#include "vesk/gl/gl_window.h"

#include <GL/glew.h>

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/linux/input_translation.h"
#include "vesk/gl/linux/native_window.h"
#include "vesk/gl/linux/software_swap_group.h"
#include "vesk/system/os_cursor_manager.h"
#include "vesk/system/os_display_layout.h"

namespace vesk::gl {

gl_window::gl_window(const std::string& title, int x, int y, int width, int height, uint32_t style, bool show)
    : title_(title), x_(x), y_(y), width_(width), height_(height)
{
    auto* windows = gl_window_manager::instance();
    windows->register_classes();
    std::lock_guard<std::recursive_mutex> lock(windows->registry_mutex());
    gl_window* main = windows->main_window();
    hwnd_ = native::create_window(title, x, y, width, height, style, show, native::requested_config(),
                                  main != nullptr ? main->get_hwnd() : nullptr);
    if (hwnd_ == nullptr) {
        log_error << log_module("gl.window") << "unable to create gl_window" << log_end();
        return;
    }
    windows->add_window(this);
    if (config_singleton::instance()->get_gl_options().debug_output_enabled)
        log_info << log_module("gl.window") << "successfully created gl_window" << log_end();
}

gl_window::~gl_window()
{
    destroy();
}

bool gl_window::destroy()
{
    context_.destroy();
    if (hwnd_ == nullptr)
        return false;
    {
        auto* windows = gl_window_manager::instance();
        std::lock_guard<std::recursive_mutex> lock(windows->registry_mutex());
        windows->remove_window(hwnd_);
    }
    software_swap_group::forget(hwnd_);
    native::destroy_window(hwnd_);
    hwnd_ = nullptr;
    return true;
}

bool gl_window::create(bool vsync, int context_type, bool make_current)
{
    const int pixel_format = choose_pixel_format_for_type(context_type);
    if (hwnd_ != nullptr)
        context_.init(hwnd_, vsync, pixel_format, make_current);
    if (make_current && context_.get_hglrc() != nullptr && context_.make_current()) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_MULTISAMPLE);
        context_.swap_buffers();
    }
    return context_.get_hglrc() != nullptr;
}

bool gl_window::show(int command)
{
    return native::show(hwnd_, command);
}

void gl_window::set_visible(bool visible)
{
    native::show(hwnd_, visible ? sw_shownormal : sw_hide);
}

bool gl_window::is_foreground() const
{
    return hwnd_ != nullptr && native::is_focused(hwnd_);
}

bool gl_window::bring_to_foreground()
{
    // The window system lets a program raise its own windows: no synthetic Alt press is needed.
    if (hwnd_ == nullptr)
        return false;
    return native::focus(hwnd_);
}

bool gl_window::set_position(int x, int y, int width, int height, uint32_t flags)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    return native::set_position(hwnd_, x, y, width, height, flags);
}

void gl_window::get_position(int& x, int& y, int& width, int& height) const
{
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

void gl_window::update()
{
    const auto displays = system::get_display_descriptions();
    if (!displays.empty() && !displays.front().parts.empty()) {
        x_ = 0;
        y_ = 0;
        width_ = displays.front().parts.front().width;
        height_ = displays.front().parts.front().height;
    }
    set_position(x_, y_, width_, height_, 0);
}

window_handle gl_window::set_focus()
{
    window_handle previous = native::focused_window();
    native::focus(hwnd_);
    return previous;
}

bool gl_window::is_visible() const
{
    return native::is_visible(hwnd_);
}

bool gl_window::is_minimised() const
{
    return native::is_iconified(hwnd_);
}

bool gl_window::wnd_proc(uint32_t message, wparam_t wparam, lparam_t lparam)
{
    auto* windows = gl_window_manager::instance();
    switch (message) {
    case wm_destroy:
    case wm_close: gl_window_manager::post_quit_message(0); return true;
    case wm_setfocus:
    case wm_killfocus: system::cursor_manager::instance()->set_cursor(cursor_arrow); return true;
    case wm_keydown:
    case wm_syskeydown:
        if (is_key_down(vk_control) && is_key_down(vk_shift) && is_key_down(vk_menu) && int(wparam) == vk_f11) {
            windows->set_input_locked(!windows->is_input_locked());
        } else if (!windows->is_input_locked()) {
            if (auto handler = windows->input_handler(); handler.key)
                handler.key(int(wparam), key_action::down);
        }
        return true;
    case wm_keyup:
    case wm_syskeyup:
        if (!windows->is_input_locked()) {
            if (auto handler = windows->input_handler(); handler.key)
                handler.key(int(wparam), key_action::up);
        }
        return true;
    case wm_char:
        if (auto handler = windows->input_handler(); handler.character)
            handler.character(char(wparam & 0xFF));
        return true;
    case wm_lbuttondown:
    case wm_lbuttondblclk:
    case wm_rbuttondown:
    case wm_mbuttondown:
    case wm_lbuttonup:
    case wm_rbuttonup:
    case wm_mbuttonup:
        // The window system keeps sending the pointer to the window while a button is held, as the
        // design's mouse capture does.
        windows->translate_mouse(message, wparam, lparam, x_, y_);
        return true;
    case wm_mousemove:
    case wm_mousewheel:
    case wm_mousehover: windows->translate_mouse(message, wparam, lparam, x_, y_); return true;
    default: return false;
    }
}

gl_window* gl_window::create_offscreen_window(int context_type, bool make_current)
{
    auto* windows = gl_window_manager::instance();
    std::lock_guard<std::recursive_mutex> lock(windows->registry_mutex());
    gl_window* main = windows->main_window();
    if (main == nullptr)
        return nullptr;
    auto* window = new gl_window("", 0, 0, 256, 256, ws_popup, true);
    window->show(sw_hide);
    window->create(false, context_type, make_current);
    main->get_context()->share_lists(window->get_context());
    return window;
}

} // namespace vesk::gl
