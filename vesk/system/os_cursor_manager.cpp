#include "vesk/system/os_cursor_manager.h"

#include "vesk/system/os_tools.h"
#include "vesk/system/os_window_system.h"

namespace vesk::system {

cursor_manager* cursor_manager::instance_ = nullptr;

namespace cursor_manager_detail {

std::shared_ptr<os_window_system> window_system(const char* operation)
{
    auto implementation = os_window_system::installed();
    if (!implementation)
        system_tools::report_not_available(operation, "no window layer is running");
    return implementation;
}

} // namespace cursor_manager_detail

cursor_manager* cursor_manager::instance()
{
    if (instance_ == nullptr)
        instance_ = new cursor_manager();
    return instance_;
}

void cursor_manager::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

bool cursor_manager::is_system_cursor(int id)
{
    return (id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32651 && id != 32647);
}

void cursor_manager::get_cursor_position(int& x, int& y)
{
    x = 0;
    y = 0;
    if (auto window_system = cursor_manager_detail::window_system("cursor_manager::get_cursor_position")) {
        if (!window_system->get_cursor_position(x, y)) {
            x = 0;
            y = 0;
        }
    }
}

bool cursor_manager::set_cursor_position(int x, int y)
{
    auto window_system = cursor_manager_detail::window_system("cursor_manager::set_cursor_position");
    return window_system && window_system->set_cursor_position(x, y);
}

void cursor_manager::set_cursor_position_in_window(int x, int y, void* window)
{
    auto window_system = cursor_manager_detail::window_system("cursor_manager::set_cursor_position_in_window");
    int left = 0;
    int top = 0;
    if (window_system && window_system->get_window_origin(window, left, top))
        window_system->set_cursor_position(left + x, top + y);
}

int cursor_manager::set_cursor(int id)
{
    auto window_system = cursor_manager_detail::window_system("cursor_manager::set_cursor");
    return window_system ? window_system->set_cursor(id, !is_system_cursor(id)) : 0;
}

void cursor_manager::hide_cursor()
{
    auto window_system = cursor_manager_detail::window_system("cursor_manager::hide_cursor");
    if (window_system && window_system->is_cursor_shown())
        window_system->show_cursor(false);
}

void cursor_manager::show_cursor()
{
    auto window_system = cursor_manager_detail::window_system("cursor_manager::show_cursor");
    if (window_system && !window_system->is_cursor_shown())
        window_system->show_cursor(true);
}

} // namespace vesk::system
