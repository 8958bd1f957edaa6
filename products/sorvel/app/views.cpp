#include "products/sorvel/app/views.h"

#include "products/sorvel/app/projector_view.h"
#include "products/sorvel/app/sorvel_dialog.h"
#include "vesk/gl/gl_window.h"

namespace sorvel {

views::views() = default;
views::~views() = default;

void views::set_model(sorvel_model* model)
{
    sorvel_model_ = model;
    view_.set_model(model);
}

void views::set_controller(sorvel_controller* controller)
{
    sorvel_controller_ = controller;
    for (auto& dialog : sorvel_dialog_list_)
        dialog->set_controller(controller);
}

void views::set_vsync(bool vsync)
{
    vsync_ = vsync;
}

void views::init(bool) {}
void views::create_projector_views(bool) {}
void views::create_default_projector_views() {}
void views::delete_projector_views()
{
    projector_view_list_.clear();
}
void views::create_dialogs(bool) {}
void views::set_dialog_layout(bool) {}
void views::set_default_dialog_layout() {}
void views::reset_dialogs(bool) {}
void views::show_dialogs(bool) {}
void views::adjust_controller_resolution() {}
void views::update_views() {}
vesk::gl::gl_context* views::get_shared_gl_context()
{
    return nullptr;
}
vesk::gl::window_handle views::get_hwnd(int index) const
{
    sorvel_dialog* dialog = get_dialog(index);
    return dialog != nullptr ? dialog->get_hwnd() : nullptr;
}
sorvel_dialog* views::get_dialog(int index) const
{
    if (index < 0 || index >= number_of_dialogs())
        return nullptr;
    return sorvel_dialog_list_[size_t(index)].get();
}
bool views::is_foreground() const
{
    return false;
}
bool views::is_fullscreen() const
{
    return false;
}
bool views::set_foreground()
{
    return false;
}
void views::update_mouse_cursor() {}
void views::set_fade(double level)
{
    for (auto& dialog : sorvel_dialog_list_)
        dialog->set_fade(level);
}
void views::controller_update() {}
void views::vglui_load_workspace(int) {}
void views::vglui_save_workspace(int) {}
void views::load_ui(const std::string&) {}
void views::save_ui(const std::string&) {}
void views::update_vglui(int) {}
void views::update_vglui() {}
std::string views::get_ui_data(const std::vector<int>&)
{
    return std::string();
}
dialog_frame_state views::frame_state() const
{
    return {};
}
sorvel_data* views::local_data() const
{
    return nullptr;
}

} // namespace sorvel
