// The interface's smaller services: leaving and restoring full screen around native dialogs, shortcut
// registration, drags, keeping containers on screen, combo selections and the text of a 3x4 matrix.

#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace vesk::vglui {

namespace vglui_interface_services_detail {

// Process-wide full-screen state: the application starts in full screen.
bool fullscreen = true;
bool fullscreen_left = false;
struct rectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
rectangle saved_rectangle;
// The window that left full screen: restoring acts on it, never on whatever window is in front.
gl::window_handle saved_window = nullptr;

// This program's window in front; when none of ours is in front, the last visible one of ours. Other
// programs' windows are never touched.
gl::gl_window* own_front_window()
{
    gl::gl_window_manager* manager = gl::gl_window_manager::instance();
    std::lock_guard<std::recursive_mutex> lock(manager->registry_mutex());
    gl::gl_window* visible = nullptr;
    for (gl::gl_window* window : manager->windows()) {
        if (!window || !window->is_created())
            continue;
        if (window->is_foreground())
            return window;
        if (window->is_visible())
            visible = window;
    }
    return visible;
}

gl::gl_window* own_window(gl::window_handle handle)
{
    if (!handle)
        return nullptr;
    gl::gl_window_manager* manager = gl::gl_window_manager::instance();
    std::lock_guard<std::recursive_mutex> lock(manager->registry_mutex());
    return manager->find_window(handle);
}

} // namespace vglui_interface_services_detail

bool vglui_interface::is_fullscreen() const
{
    return vglui_interface_services_detail::fullscreen;
}

bool vglui_interface::is_fullscreen_left() const
{
    return vglui_interface_services_detail::fullscreen_left;
}

void vglui_interface::clear_fullscreen_left()
{
    vglui_interface_services_detail::fullscreen_left = false;
}

bool vglui_interface::leave_fullscreen()
{
    namespace d = vglui_interface_services_detail;
    if (!d::fullscreen)
        return false;
    d::fullscreen = false;
    d::fullscreen_left = true;
    gl::gl_window* window = d::own_front_window();
    d::saved_window = window ? window->get_hwnd() : nullptr;
    if (!window) {
        log_warning << log_module("gl.ui")
                    << "vglui_interface::leave_fullscreen : no window of this program is shown; no window moved"
                    << log_end();
        return true;
    }
    int x = 0, y = 0, w = 0, h = 0;
    window->get_position(x, y, w, h);
    d::saved_rectangle = {x, y, x + w, y + h};
    std::cout << "Fullscreen - Rect : " << d::saved_rectangle.right << " x " << d::saved_rectangle.bottom << std::endl;
    window->set_position(0, 0, d::saved_rectangle.right - d::saved_rectangle.left + 1,
                         d::saved_rectangle.bottom - d::saved_rectangle.top + 1, 0);
    std::cout << "Fullscreen disabled " << std::endl;
    return true;
}

bool vglui_interface::disable_fullscreen(const event& value)
{
    if (!leave_fullscreen())
        return false;
    deferred_events_.push_back(value);
    return true;
}

bool vglui_interface::restore_fullscreen()
{
    namespace d = vglui_interface_services_detail;
    if (d::fullscreen)
        return false;
    d::fullscreen = true;
    gl::gl_window* window = d::own_window(d::saved_window);
    d::saved_window = nullptr;
    if (!window)
        return true;
    window->set_position(0, 0, d::saved_rectangle.right - d::saved_rectangle.left,
                         d::saved_rectangle.bottom - d::saved_rectangle.top, 0);
    std::cout << "Fullscreen - Rect : " << d::saved_rectangle.right << " x " << d::saved_rectangle.bottom << std::endl;
    std::cout << "Fullscreen restored " << std::endl;
    // The window system is asked for the focus; no synthetic key press.
    window->bring_to_foreground();
    return true;
}

void vglui_interface::add_global_shortcut(const key_shortcut& record)
{
    add_shortcut_to_list(global_shortcuts_, record);
}

void vglui_interface::add_shortcut(int32_t container_id, const key_shortcut& record)
{
    add_shortcut_to_list(container_shortcuts_[container_id], record);
}

bool vglui_interface::start_drag(const drag_data& drag)
{
    if (dragging_)
        return false;
    drag_ = drag;
    dragging_ = true;
    drop_accepted_ = false;
    return true;
}

void vglui_interface::keep_containers_on_screen()
{
    const int32_t bar = menu_bar_ ? menu_bar_->height() : 0;
    for (container* c : containers_) {
        point at = c->position();
        const int32_t w = c->width();
        const int32_t h = c->height();
        if (at.x < 0)
            at.x = 0;
        else if (at.x + w > width_)
            at.x = width_ - w;
        if (at.y > bar) {
            if (at.y + h > height_)
                at.y = height_ - h;
        } else {
            at.y = bar;
        }
        c->set_position(at);
    }
}

bool vglui_interface::get_combo_index(int32_t& index, int32_t id, const std::string& string_id)
{
    event asked;
    asked.id = id;
    asked.string_id = string_id;
    if (read_value(id, string_id, type_combo, asked)) {
        index = asked.i_value;
        return true;
    }
    if (value_resolver_) {
        event resolved;
        resolved.id = id;
        resolved.string_id = string_id;
        if (value_resolver_(resolved)) {
            index = resolved.i_value;
            return true;
        }
    }
    return false;
}

std::ostream& write_matrix3x4(std::ostream& out, const double (&matrix)[3][4])
{
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const double v = matrix[row][column];
            out << (std::isfinite(v) ? v : 0.0);
            if (column < 3)
                out << ' ';
        }
        if (row < 2)
            out << '\n';
    }
    return out;
}

} // namespace vesk::vglui
