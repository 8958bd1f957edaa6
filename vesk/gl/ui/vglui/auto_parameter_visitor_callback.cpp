#include "vesk/gl/ui/vglui/auto_parameter_visitor_callback.h"

#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_time.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_handler.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/gl/ui/vglui/widget.h"
#include "vesk/timing/time.h"

namespace vesk::vglui::auto_parameter_handler {

namespace auto_parameter_callback_detail {

constexpr int32_t media_button_ok = 1;
constexpr int32_t media_button_cancel = 0;

// An item of the interface (UI id, string id, type), or null when there is no such item or no interface.
item* interface_item(int32_t id, const std::string& string_id, int32_t type)
{
    if (!vglui_interface::exists())
        return nullptr;
    item* found = vglui_interface::instance()->get_item(id, string_id, type);
    return found && found->type() == type ? found : nullptr;
}

void paint_button(int32_t id, const std::string& string_id, float r, float g, float b)
{
    if (item* target = interface_item(id, string_id, type_button)) {
        const rgba colour = {r, g, b, 1.0};
        target->set_colors(colour, colour);
    }
}

void move_slider(int32_t id, const std::string& string_id, double value)
{
    if (auto* target = dynamic_cast<slider*>(interface_item(id, string_id, type_slider)))
        target->set_value(value, true);
}

} // namespace auto_parameter_callback_detail

auto_parameter_vglui_callback_visitor::auto_parameter_vglui_callback_visitor(int32_t index, const event& value)
    : index_(index), event_(value)
{
}

auto_parameter_vglui_callback_visitor::~auto_parameter_vglui_callback_visitor() = default;

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_bool& parameter)
{
    if (index_ == parameter.id)
        parameter.value = event_.b_value;
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_button&) {}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_int& parameter)
{
    if (index_ != parameter.id)
        return;
    // Text that is not a whole number (an empty field, a lone minus sign, text from elsewhere) would read
    // as 0 and silently replace the value: the value is kept, and the editor is asked to show it again.
    if (!parse_int(event_.s_value, parameter.value) && parameter.refresh_mode == refresh_none)
        parameter.refresh_mode = refresh_update;
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_float& parameter)
{
    if (index_ == parameter.id)
        parameter.value = float(event_.d_value);
}

template <int N>
void auto_parameter_vglui_callback_visitor::apply_float_n(auto_parameter_float_n<N>& parameter)
{
    const int32_t k = index_ - parameter.id;
    if (k >= 0 && k < N)
        parameter.value[size_t(k)] = float(event_.d_value);
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_float2& parameter)
{
    apply_float_n(parameter);
}
void auto_parameter_vglui_callback_visitor::visit(auto_parameter_float3& parameter)
{
    apply_float_n(parameter);
}
void auto_parameter_vglui_callback_visitor::visit(auto_parameter_float4& parameter)
{
    apply_float_n(parameter);
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_text& parameter)
{
    if (index_ == parameter.id)
        parameter.text = event_.s_value;
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_selection& parameter)
{
    if (index_ != parameter.id)
        return;
    parameter.value = event_.i_value;
    parameter.selected_name = event_.s_value;
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_time& parameter)
{
    switch (index_ - parameter.id) {
    case 0: {
        timing::time typed;
        if (timing::time::from_string(event_.s_value, typed))
            parameter.engine.set_current_time(typed.microseconds());
        break;
    }
    case 1: {
        // A forwarded click carries what the sending server saw, so all servers end in the same state.
        if (!event_.network_event)
            event_.b_value = parameter.engine.get_speed() != 0;
        if (event_.b_value)
            parameter.engine.pause();
        else
            parameter.engine.play();
        break;
    }
    case 2: parameter.engine.set_speed(event_.d_value); break;
    default: break;
    }
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_color_picker& parameter)
{
    using namespace auto_parameter_callback_detail;
    const int32_t k = index_ - parameter.id;
    const int32_t first_id = event_.id - k;
    switch (k) {
    case 0:
        if (event_.type == type_color_picker) {
            parameter.r = float(event_.a_data);
            parameter.g = float(event_.b_data);
            parameter.b = float(event_.c_data);
            move_slider(first_id, event_.string_id, parameter.r);
            move_slider(first_id + 1, event_.string_id, parameter.g);
            move_slider(first_id + 2, event_.string_id, parameter.b);
        } else {
            parameter.r = float(event_.d_value);
        }
        break;
    case 1: parameter.g = float(event_.d_value); break;
    case 2: parameter.b = float(event_.d_value); break;
    case 3:
        show_color_picker(parameter.s_value, {parameter.r, parameter.g, parameter.b, 1.0}, first_id, event_.string_id);
        break;
    default: return;
    }
    paint_button(first_id + 3, event_.string_id, parameter.r, parameter.g, parameter.b);
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_float_interpolation& parameter)
{
    switch (index_ - parameter.id) {
    case 0:
        parameter.interpolator.interpolation = event_.i_value;
        parameter.refresh_mode = refresh_rebuild;
        break;
    case 1: parameter.interpolator.param = float(event_.d_value); break;
    case 2: parameter.interpolator.min = float(event_.d_value); break;
    case 3: parameter.interpolator.max = float(event_.d_value); break;
    default: break;
    }
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_float3_interpolation& parameter)
{
    auto& interpolator = parameter.interpolator;
    const int32_t k = index_ - parameter.id;
    if (k == 0) {
        interpolator.interpolation = event_.i_value;
        parameter.refresh_mode = refresh_rebuild;
    } else if (k == 1) {
        interpolator.param = float(event_.d_value);
    } else if (k >= 2 && k < 5) {
        interpolator.min[k - 2] = float(event_.d_value);
    } else if (k >= 5 && k < 8) {
        interpolator.max[k - 5] = float(event_.d_value);
    }
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_color_interpolation& parameter)
{
    using namespace auto_parameter_callback_detail;
    auto& interpolator = parameter.interpolator;
    const int32_t k = index_ - parameter.id;
    const int32_t first_id = event_.id - k;
    // The first colour is components 2 to 4 with its button at 5, the second 6 to 8 with its button at 9.
    auto apply_component = [&](float(&colour)[3], int32_t component) {
        if (component == 0 && event_.type == type_color_picker) {
            colour[0] = float(event_.a_data);
            colour[1] = float(event_.b_data);
            colour[2] = float(event_.c_data);
        } else {
            colour[component] = float(event_.d_value);
        }
    };
    if (k == 0) {
        interpolator.interpolation = event_.i_value;
        parameter.refresh_mode = refresh_rebuild;
    } else if (k == 1) {
        interpolator.param = float(event_.d_value);
    } else if (k >= 2 && k < 5) {
        apply_component(interpolator.min, k - 2);
    } else if (k == 5) {
        show_color_picker("Min Color", {interpolator.min[0], interpolator.min[1], interpolator.min[2], 1.0},
                          first_id + 2, event_.string_id);
    } else if (k >= 6 && k < 9) {
        apply_component(interpolator.max, k - 6);
    } else if (k == 9) {
        show_color_picker("Max Color", {interpolator.max[0], interpolator.max[1], interpolator.max[2], 1.0},
                          first_id + 6, event_.string_id);
    } else {
        return;
    }
    paint_button(first_id + 5, event_.string_id, interpolator.min[0], interpolator.min[1], interpolator.min[2]);
    paint_button(first_id + 9, event_.string_id, interpolator.max[0], interpolator.max[1], interpolator.max[2]);
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_condition& parameter)
{
    switch (index_ - parameter.id) {
    case 0:
        parameter.property = event_.i_value;
        parameter.refresh_mode = refresh_rebuild;
        break;
    case 1:
        parameter.statement = event_.i_value;
        parameter.refresh_mode = refresh_rebuild;
        break;
    case 2: parameter.value = float(event_.d_value); break;
    case 3: parameter.high_value = float(event_.d_value); break;
    case 4:
        if (event_.event_type == event_close)
            parameter.flag_b = true; // closed
        break;
    case 5: parameter.input = float(event_.d_value); break;
    default: break;
    }
}

void auto_parameter_vglui_callback_visitor::visit(auto_parameter_media_selection_popup& parameter)
{
    switch (const int32_t k = index_ - parameter.id) {
    case 0:
        if (!event_.network_event)
            open_media_dialog(parameter, k);
        break;
    case 1:
        parameter.playlist_value = event_.i_value;
        parameter.selected_playlist = event_.s_value;
        parameter.media_value = -1;
        parameter.selected_media = "--Select Media--";
        break;
    case 2:
        parameter.media_value = event_.i_value;
        parameter.selected_media = event_.s_value;
        break;
    default: break; // 3: "Ok", the owner's business
    }
}

void auto_parameter_vglui_callback_visitor::open_media_dialog(const auto_parameter_media_selection_popup& parameter,
                                                              int32_t k)
{
    const int32_t first_id = event_.id - k;
    auto* content = new widget("", invalid_id, true, false, true);
    content->set_margin(0);
    auto add_row = [&](const char* caption, const char* combo_name, int32_t combo_id) {
        auto* row = new widget("", invalid_id, true, false, true);
        row->set_layout(layout_horizontal);
        row->insert_item(new label(caption, invalid_id));
        auto* choice = new combo(combo_name, combo_id);
        choice->set_string_id(parameter.string_id);
        row->insert_item(choice);
        content->insert_item(row);
    };
    add_row("Playlist: ", "Select Playlist", first_id + 1);
    add_row("Media:  ", "Select Media", first_id + 2);

    event ok_event(type_button, first_id + 3);
    ok_event.string_id = parameter.string_id;
    ok_event.event_type = event_button_pressed;
    event cancel_event(type_button, invalid_id);
    cancel_event.event_type = event_button_pressed;

    vglui_interface* ui = vglui_interface::instance();
    auto* box = new message_box(
        "Media Selection", "", invalid_id, ui->pan(), true,
        button_definition("Ok", auto_parameter_callback_detail::media_button_ok, ok_event, message_box::key_enter),
        button_definition("Cancel", auto_parameter_callback_detail::media_button_cancel, cancel_event,
                          message_box::key_escape),
        content);
    ui->show_message_box(box, true, false);
}

} // namespace vesk::vglui::auto_parameter_handler
