#include "vesk/gl/linux/glfw_window_system.h"

#include "vesk/gl/linux/input_translation.h"
#include "vesk/gl/linux/native_window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <atomic>

namespace vesk::gl {

namespace glfw_window_system_detail {

class glfw_window_system : public system::os_window_system {
public:
    bool get_cursor_position(int& x, int& y) override
    {
        std::lock_guard<std::recursive_mutex> lock(native::native_mutex());
        native_window* window = native::focused_window();
        if (window == nullptr || window->glfw == nullptr)
            return false;
        double cursor_x = 0;
        double cursor_y = 0;
        int origin_x = 0;
        int origin_y = 0;
        glfwGetCursorPos(window->glfw, &cursor_x, &cursor_y);
        glfwGetWindowPos(window->glfw, &origin_x, &origin_y);
        x = origin_x + int(cursor_x);
        y = origin_y + int(cursor_y);
        return true;
    }

    bool set_cursor_position(int x, int y) override
    {
        std::lock_guard<std::recursive_mutex> lock(native::native_mutex());
        native_window* window = native::focused_window();
        if (window == nullptr || window->glfw == nullptr)
            return false;
        int origin_x = 0;
        int origin_y = 0;
        glfwGetWindowPos(window->glfw, &origin_x, &origin_y);
        glfwSetCursorPos(window->glfw, double(x - origin_x), double(y - origin_y));
        return true;
    }

    bool get_window_origin(void* window, int& x, int& y) override
    {
        return native::get_origin(static_cast<native_window*>(window), x, y);
    }

    int set_cursor(int id, bool) override
    {
        const int previous = cursor_.exchange(id);
        native::set_cursor(native::focused_window(), id, shown_.load());
        return previous;
    }

    bool is_cursor_shown() override { return shown_.load(); }

    void show_cursor(bool show) override
    {
        shown_.store(show);
        native::set_cursor(native::focused_window(), cursor_.load(), show);
    }

    system::key_modifiers_state get_key_modifiers() override
    {
        system::key_modifiers_state state;
        state.ctrl = is_key_down(vk_control);
        state.alt = is_key_down(vk_menu);
        state.shift = is_key_down(vk_shift);
        return state;
    }

    bool is_key_down(int virtual_key) override { return gl::is_key_down(virtual_key); }

    void set_key_modifiers(bool ctrl, bool shift, bool alt) override
    {
        set_key_down(vk_control, ctrl);
        set_key_down(vk_lcontrol, ctrl);
        set_key_down(vk_shift, shift);
        set_key_down(vk_lshift, shift);
        set_key_down(vk_menu, alt);
        set_key_down(vk_lmenu, alt);
    }

    bool send_key(int virtual_key, bool press) override
    {
        native_window* window = native::focused_window();
        if (window == nullptr)
            return false;
        set_key_down(virtual_key, press);
        const bool system_form = is_key_down(vk_menu) && !is_key_down(vk_control);
        window_message message;
        message.hwnd = window;
        message.message = press ? (system_form ? wm_syskeydown : wm_keydown) : (system_form ? wm_syskeyup : wm_keyup);
        message.wparam = wparam_t(virtual_key);
        message.lparam = press ? 1 : (1 | key_previous_bit | key_transition_bit);
        native::post_message(message);
        return true;
    }

    std::vector<system::display_mode> attached_displays() override
    {
        std::lock_guard<std::recursive_mutex> lock(native::native_mutex());
        std::vector<system::display_mode> displays;
        int count = 0;
        GLFWmonitor** monitors = glfwGetMonitors(&count);
        for (int i = 0; i < count; ++i) {
            const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
            if (mode == nullptr)
                continue;
            system::display_mode display;
            display.width = mode->width;
            display.height = mode->height;
            glfwGetMonitorPos(monitors[i], &display.x, &display.y);
            displays.push_back(display);
        }
        return displays;
    }

private:
    std::atomic<int> cursor_{cursor_arrow};
    std::atomic<bool> shown_{true};
};

} // namespace glfw_window_system_detail

std::shared_ptr<system::os_window_system> make_glfw_window_system()
{
    return std::make_shared<glfw_window_system_detail::glfw_window_system>();
}

} // namespace vesk::gl
