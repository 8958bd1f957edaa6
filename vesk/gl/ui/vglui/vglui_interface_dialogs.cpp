// The interface's shared dialogs: the colour-picker window and the file chooser.

#include "vesk/core/assert.h"
#include "vesk/gl/ui/vglui/color_picker.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <algorithm>

namespace vesk::vglui {

color_picker* vglui_interface::shared_color_picker()
{
    // The window may have been removed (and destroyed) by its owner's code: trust the pointer only while
    // the window is still one of the top-level containers.
    if (color_picker_window_ &&
        std::find(containers_.begin(), containers_.end(), color_picker_window_) == containers_.end())
        color_picker_window_ = nullptr;
    if (!color_picker_window_)
        return nullptr;
    return dynamic_cast<color_picker*>(color_picker_window_->first_item(type_color_picker));
}

void vglui_interface::show_color_picker(const std::string& title, const rgba& colour, int32_t id,
                                        const std::string& string_id, int32_t second_id,
                                        const std::string& second_string_id)
{
    if (!shared_color_picker()) {
        auto* window = new widget("Color Picker", invalid_id, true, true, false);
        window->insert_item(new color_picker("", invalid_id));
        insert_container(window);
        color_picker_window_ = window;
    }
    color_picker* picker = shared_color_picker();
    if (!VESK_ASSERT(picker != nullptr, "color_picker_container != 0 && color_picker_ != 0"))
        return;
    color_picker_window_->show();
    set_foreground_container(color_picker_window_);
    color_picker_window_->set_label(title);
    picker->set_target(id, string_id);
    picker->set_linked_button(second_id, second_string_id);
    picker->set_color(colour);
}

void vglui_interface::set_color_picker_color(const rgba& colour)
{
    if (color_picker* picker = shared_color_picker())
        picker->set_color(colour);
}

bool vglui_interface::is_color_picker_shown()
{
    return shared_color_picker() != nullptr && color_picker_window_->visible();
}

file_dialog* vglui_interface::open_file_dialog(const event& answer, std::vector<file_dialog_filter> extension_groups,
                                               const std::string& start_folder, int32_t mode, const std::string& title,
                                               const std::string& ok_label, bool with_import_folders)
{
    event pressed = answer;
    pressed.event_type = event_button_pressed;
    auto* dialog = file_dialog::with_buttons(pressed, std::move(extension_groups), start_folder, mode, title, ok_label,
                                             with_import_folders);
    show_message_box(dialog, true, true);
    if (label* name = dialog->name_field()) {
        set_focus(name);
        name->set_editing(true);
    }
    return dialog;
}

} // namespace vesk::vglui
