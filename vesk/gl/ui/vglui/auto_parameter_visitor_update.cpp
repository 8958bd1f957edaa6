#include "vesk/gl/ui/vglui/auto_parameter_visitor_update.h"

#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_time.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_detail.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"
#include "vesk/timing/time.h"

#include <utility>

namespace vesk::vglui::auto_parameter_handler {

auto_parameter_update_vglui_visitor::auto_parameter_update_vglui_visitor(int32_t index, container* editor,
                                                                         int32_t id_offset, std::string string_id)
    : index_(index), editor_(editor), id_offset_(id_offset), string_id_(std::move(string_id))
{
}

auto_parameter_update_vglui_visitor::~auto_parameter_update_vglui_visitor() = default;

bool auto_parameter_update_vglui_visitor::covers(const auto_parameter& parameter, int32_t k) const
{
    return index_ == parameter.id || index_ == parameter.id + k;
}

item* auto_parameter_update_vglui_visitor::control(const auto_parameter& parameter, int32_t k, int32_t type) const
{
    if (!editor_)
        return nullptr;
    const int32_t id = id_offset_ + parameter.id + k;
    item* found = string_id_.empty() ? editor_->get_item(id, type) : editor_->get_item(id, string_id_, type);
    // The container itself answers its own id whatever the type asked.
    return found && found->type() == type ? found : nullptr;
}

void auto_parameter_update_vglui_visitor::set_slider(const auto_parameter& parameter, int32_t k, double value) const
{
    if (!covers(parameter, k))
        return;
    if (auto* target = dynamic_cast<slider*>(control(parameter, k, type_slider)))
        target->set_value(value, true);
}

void auto_parameter_update_vglui_visitor::select_value(const auto_parameter& parameter, int32_t k, int32_t value) const
{
    if (!covers(parameter, k))
        return;
    if (auto* target = dynamic_cast<combo*>(control(parameter, k, type_combo)))
        target->set_selected_value(value);
}

void auto_parameter_update_vglui_visitor::set_text(const auto_parameter& parameter, int32_t k, int32_t type,
                                                   const std::string& text) const
{
    if (!covers(parameter, k))
        return;
    if (item* target = control(parameter, k, type))
        target->set_label(text);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_bool& parameter)
{
    if (auto* target = dynamic_cast<toggle*>(control(parameter, 0, type_toggle)))
        target->set_value(parameter.value);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_button&) {}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_int& parameter)
{
    set_text(parameter, 0, type_label, std::to_string(parameter.value));
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_text& parameter)
{
    set_text(parameter, 0, type_label, parameter.text);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_float& parameter)
{
    if (auto* target = dynamic_cast<slider*>(control(parameter, 0, type_slider))) {
        target->set_value(parameter.value, true);
        target->set_minimum(parameter.min);
        target->set_maximum(parameter.max);
    }
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_float2& parameter)
{
    for (int32_t k = 0; k < 2; ++k)
        set_slider(parameter, k, parameter.value[size_t(k)]);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_float3& parameter)
{
    for (int32_t k = 0; k < 3; ++k)
        set_slider(parameter, k, parameter.value[size_t(k)]);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_float4& parameter)
{
    for (int32_t k = 0; k < 4; ++k)
        set_slider(parameter, k, parameter.value[size_t(k)]);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_selection& parameter)
{
    auto* target = dynamic_cast<combo*>(control(parameter, 0, type_combo));
    if (!target)
        return;
    while (target->item_count() > 0)
        target->remove_item(target->item_count() - 1);
    auto_parameter_visitor_detail::fill_selection(*target, parameter);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_time& parameter)
{
    const double speed = parameter.engine.get_speed();
    set_text(parameter, 0, type_label, timing::time(parameter.engine.get_current_time()).to_string());
    set_text(parameter, 1, type_button, speed != 0 ? "Pause" : "Play");
    set_slider(parameter, 2, speed);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_color_picker& parameter)
{
    set_slider(parameter, 0, parameter.r);
    set_slider(parameter, 1, parameter.g);
    set_slider(parameter, 2, parameter.b);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_float_interpolation& parameter)
{
    select_value(parameter, 0, parameter.interpolator.interpolation);
    set_slider(parameter, 1, parameter.interpolator.param);
    set_slider(parameter, 2, parameter.interpolator.min);
    set_slider(parameter, 3, parameter.interpolator.max);
}

void auto_parameter_update_vglui_visitor::refresh_float3_interpolation(
    auto_parameter_float3_interpolation_base& parameter, bool colour) const
{
    const auto& interpolator = parameter.interpolator;
    select_value(parameter, 0, interpolator.interpolation);
    set_slider(parameter, 1, interpolator.param);
    const int32_t second = colour ? 6 : 5;
    for (int32_t c = 0; c < 3; ++c) {
        set_slider(parameter, 2 + c, interpolator.min[c]);
        set_slider(parameter, second + c, interpolator.max[c]);
    }
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_float3_interpolation& parameter)
{
    refresh_float3_interpolation(parameter, false);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_color_interpolation& parameter)
{
    refresh_float3_interpolation(parameter, true);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_condition& parameter)
{
    select_value(parameter, 0, parameter.property);
    select_value(parameter, 1, parameter.statement);
    set_slider(parameter, 2, parameter.value);
    set_slider(parameter, 3, parameter.high_value);
    set_slider(parameter, 5, parameter.input);
}

void auto_parameter_update_vglui_visitor::visit(auto_parameter_media_selection_popup& parameter)
{
    // The combos belong to the media selection dialog, a box of the interface, not to the editor.
    if (!vglui_interface::exists())
        return;
    vglui_interface* ui = vglui_interface::instance();
    auto refill = [&](int32_t k, const char* none_text, const std::vector<selection_item>& items, int32_t value,
                      const std::string& text) {
        const int32_t id = id_offset_ + parameter.id + k;
        auto* target = dynamic_cast<combo*>(ui->get_item(id, parameter.string_id, type_combo));
        if (!target)
            return;
        while (target->item_count() > 0)
            target->remove_item(target->item_count() - 1);
        target->set_string_id(parameter.string_id);
        target->insert_item({none_text, -1});
        for (const selection_item& entry : items)
            target->insert_item({entry.name, entry.value});
        target->set_selected_value(value);
        auto_parameter_visitor_detail::select_text_if_present(*target, text);
    };
    refill(1, "--Select Playlist--", parameter.playlist_items, parameter.playlist_value, parameter.selected_playlist);
    refill(2, "--Select Media--", parameter.media_items, parameter.media_value, parameter.selected_media);
}

} // namespace vesk::vglui::auto_parameter_handler
