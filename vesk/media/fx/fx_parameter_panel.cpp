// The generated parameter panel of every effect and the translation of UI events into parameter changes:
// the light_fx operations build_panel, refresh_panel and on_ui_event.

#include "vesk/media/fx/light_fx.h"

#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/gl/ui/vglui/widget.h"

#include <cmath>

namespace vesk::media::fx {

namespace {

constexpr int32_t combo_drop_down_height = 320;
constexpr int32_t editable_label_skin_element = 15;
constexpr int32_t align_start = 1;
constexpr int32_t align_centre = 0;

// The list entry a value selects: the value truncated toward zero.
int32_t selected_entry(double value)
{
    return static_cast<int32_t>(std::trunc(value));
}

void fill_combo(vglui::combo& list, const fx_parameter& parameter)
{
    for (const fx_combo_item& item : parameter.combo_items)
        list.insert_item({item.name, item.id});
}

vglui::item* make_editor(const fx_parameter& parameter, int32_t item_id)
{
    switch (parameter.type) {
    case fx_parameter_toggle: {
        auto* editor = new vglui::toggle(parameter.name, item_id, parameter.value > 0.5);
        editor->set_size(vglui::default_item_width, editor->size().y);
        editor->set_tooltip(parameter.tooltip);
        return editor;
    }
    case fx_parameter_list: {
        auto* editor = new vglui::combo(parameter.name, item_id);
        editor->set_drop_down_max_height(combo_drop_down_height);
        fill_combo(*editor, parameter);
        editor->set_selected_value(selected_entry(parameter.value));
        if (!parameter.tooltip.empty())
            editor->set_tooltip(parameter.tooltip);
        return editor;
    }
    case fx_parameter_slider: {
        auto* editor =
            new vglui::slider(parameter.name, item_id, parameter.value, parameter.min_value, parameter.max_value);
        editor->set_default_value(parameter.default_value);
        editor->set_precision(parameter.precision);
        editor->set_edit_precision(parameter.edit_precision);
        editor->set_tooltip(parameter.tooltip);
        return editor;
    }
    case fx_parameter_text:
    case fx_parameter_label: {
        auto* editor = new vglui::label(parameter.s_value, item_id);
        if (parameter.type == fx_parameter_text) {
            editor->set_editable(true);
            editor->apply_style(editable_label_skin_element);
        } else {
            editor->set_alignment(align_start, align_centre);
        }
        editor->set_size(vglui::default_item_width, vglui::default_item_height);
        editor->set_tooltip(parameter.tooltip);
        return editor;
    }
    case fx_parameter_button: {
        auto* editor = new vglui::button(parameter.name, item_id);
        editor->set_tooltip(parameter.tooltip);
        return editor;
    }
    default: return nullptr;
    }
}

} // namespace

void light_fx::build_panel(vglui::widget* panel, bool single_column)
{
    if (!panel)
        return;
    const std::vector<fx_parameter>& list = get_parameters();
    panel->clear_items(false);
    panel->set_layout(vglui::layout_horizontal);
    auto* first = new vglui::widget("", base_item_id + fx_panel_first_column, true, false, false);
    auto* second = new vglui::widget("", base_item_id + fx_panel_second_column, true, false, false);
    const size_t half = list.size() / 2;
    for (size_t i = 0; i < list.size(); ++i) {
        vglui::item* editor = make_editor(list[i], base_item_id + list[i].id);
        if (!editor)
            continue;
        (single_column || i <= half ? first : second)->insert_item(editor);
    }
    panel->insert_item(first);
    if (single_column)
        delete second;
    else
        panel->insert_item(second);
}

void light_fx::refresh_panel(vglui::widget* panel)
{
    if (!panel)
        return;
    panel_hook(panel);
    for (const fx_parameter& parameter : get_parameters()) {
        const int32_t item_id = base_item_id + parameter.id;
        switch (parameter.type) {
        case fx_parameter_slider:
            if (auto* editor = dynamic_cast<vglui::slider*>(panel->get_item(item_id, vglui::type_slider)))
                editor->set_value(parameter.value);
            break;
        case fx_parameter_toggle:
            if (auto* editor = dynamic_cast<vglui::toggle*>(panel->get_item(item_id, vglui::type_toggle)))
                editor->set_value(parameter.value > 0.5);
            break;
        case fx_parameter_list:
            if (auto* editor = dynamic_cast<vglui::combo*>(panel->get_item(item_id, vglui::type_combo))) {
                while (editor->item_count() > 0)
                    editor->remove_item(editor->item_count() - 1);
                fill_combo(*editor, parameter);
                editor->set_selected_value(selected_entry(parameter.value));
            }
            break;
        case fx_parameter_text:
        case fx_parameter_label:
            if (auto* editor = dynamic_cast<vglui::label*>(panel->get_item(item_id, vglui::type_label)))
                editor->set_text(parameter.s_value);
            break;
        default: break;
        }
    }
}

bool light_fx::on_ui_event(vglui::event& event, std::vector<fx_parameter*>& changed)
{
    const int32_t id = event.id - base_item_id;
    fx_parameter* parameter = nullptr;
    for (fx_parameter& candidate : get_parameters())
        if (candidate.id == id && candidate.type >= fx_parameter_toggle && candidate.type <= fx_parameter_button) {
            parameter = &candidate;
            break;
        }
    if (!parameter)
        return false;
    vglui::event& answer = event; // a query's answer goes back in the caller's record
    const bool query = event.event_type == fx_event_value_query;
    switch (parameter->type) {
    case fx_parameter_button:
        if (query)
            answer.d_value = 0;
        else
            on_button(id);
        break;
    case fx_parameter_slider:
        if (query)
            answer.d_value = parameter->value;
        else
            parameter->value = event.d_value;
        break;
    case fx_parameter_toggle:
        if (query)
            answer.b_value = parameter->value > 0;
        else
            parameter->value = event.b_value ? 1.0 : 0.0;
        break;
    case fx_parameter_list:
        if (query)
            answer.i_value = selected_entry(parameter->value);
        else
            parameter->value = event.i_value;
        break;
    default: // text and label
        if (query)
            answer.s_value = parameter->s_value;
        else
            parameter->s_value = event.s_value;
        break;
    }
    changed.push_back(parameter);
    apply_parameters();
    return true;
}

} // namespace vesk::media::fx
