#include "vesk/gl/ui/vglui/auto_parameter_visitor_fill.h"

#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_time.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_detail.h"
#include "vesk/gl/ui/vglui/auto_parameter_visitor_handler.h"
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/toggle.h"
#include "vesk/timing/time.h"

#include <string>

namespace vesk::vglui::auto_parameter_handler {

namespace auto_parameter_fill_detail {

constexpr int32_t item_height = default_item_height;
constexpr int32_t drop_down_height = 320;
constexpr int32_t precision = 5;
constexpr int32_t caption_line_width = 184;

// A slider of the editors: the value, its range, precision 5, undo flag, enabled state and width.
slider* value_slider(const std::string& name, int32_t id, double value, double min_value, double max_value,
                     bool undoable, bool enabled, int32_t width)
{
    auto* control = new slider(name, id, value, min_value, max_value);
    control->set_precision(precision);
    control->set_undoable(undoable);
    control->set_enabled(enabled);
    control->set_width(width);
    return control;
}

// A caption over a block of controls, with a separator line under it.
void add_caption(widget& group, const std::string& text)
{
    auto* caption = new label("", invalid_id);
    caption->set_label(text);
    caption->set_alignment(0, 2);
    group.insert_item(caption);
    group.insert_item(new line(caption_line_width, 1, 1.0f, false, invalid_id));
}

// The colour button of the colour editors: both colours the colour, opaque.
button* colour_button(float r, float g, float b, int32_t id, int32_t width)
{
    auto* control = new button("Color", id);
    control->apply_style(style_button_clip);
    control->set_enabled(true);
    const rgba colour = {r, g, b, 1.0};
    control->set_colors(colour, colour);
    control->set_width(width);
    return control;
}

combo* choice_combo(const std::string& name, int32_t id, const std::vector<combo::entry>& entries, int32_t selected,
                    bool enabled, int32_t width)
{
    auto* control = new combo(name, id);
    for (const combo::entry& entry : entries)
        control->insert_item(entry);
    control->set_selected_value(selected);
    control->set_undoable(true);
    control->set_enabled(enabled);
    control->set_width(width);
    return control;
}

} // namespace auto_parameter_fill_detail

auto_parameter_fill_vglui_visitor::auto_parameter_fill_vglui_visitor(int32_t base_id, int32_t width)
    : base_id_(base_id), width_(width)
{
}

auto_parameter_fill_vglui_visitor::~auto_parameter_fill_vglui_visitor() = default;

widget* auto_parameter_fill_vglui_visitor::standard_group(const auto_parameter& parameter, int32_t group_width)
{
    result_ = std::make_unique<widget>(parameter.s_value, invalid_id, true, false, true);
    widget* group = result_.get();
    group->set_bar_visible(true);
    group->set_margin(group_margin);
    group->set_item_spacing(group_item_spacing);
    group->set_min_size(group_width, group->min_size().y);
    group->set_max_size(group_width, group->max_size().y);
    group->set_visible(parameter.is_visible);
    return group;
}

widget* auto_parameter_fill_vglui_visitor::bare_group()
{
    result_ = std::make_unique<widget>("", invalid_id, true, false, true);
    result_->set_margin(0);
    return result_.get();
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_bool& parameter)
{
    widget* group = bare_group();
    auto* control = new toggle(parameter.s_value, base_id_ + parameter.id, parameter.value);
    control->set_undo_flags(parameter.auto_undo_redo ? toggle::undo_value : 0u);
    control->set_visible(parameter.is_visible);
    control->set_enabled(parameter.is_enabled);
    control->set_size(width_ - 16, auto_parameter_fill_detail::item_height);
    group->insert_item(control);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_button& parameter)
{
    widget* group = bare_group();
    auto* control = new button(parameter.s_value, base_id_ + parameter.id);
    control->set_visible(parameter.is_visible);
    control->set_enabled(parameter.is_enabled);
    control->set_size(width_ - 16, auto_parameter_fill_detail::item_height);
    group->insert_item(control);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_media_selection_popup& parameter)
{
    widget* group = bare_group();
    group->insert_item(new button("Select Media", base_id_ + parameter.id));
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_int& parameter)
{
    widget* group = standard_group(parameter, width_);
    auto* control = new label(std::to_string(parameter.value), base_id_ + parameter.id);
    control->set_tooltip(parameter.s_value);
    control->set_editable(true);
    set_text_filter(*control, int_filter);
    control->set_size(width_ - 16, auto_parameter_fill_detail::item_height);
    control->apply_style(style_button_clip);
    control->set_enabled(parameter.is_enabled);
    group->insert_item(control);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_float& parameter)
{
    widget* group = standard_group(parameter, width_);
    slider* control = auto_parameter_fill_detail::value_slider("", base_id_ + parameter.id, parameter.value,
                                                               parameter.min, parameter.max, parameter.auto_undo_redo,
                                                               parameter.is_enabled, width_ - 16);
    control->set_default_value(parameter.default_value);
    group->insert_item(control);
}

template <int N>
void auto_parameter_fill_vglui_visitor::fill_float_n(auto_parameter_float_n<N>& parameter)
{
    widget* group = standard_group(parameter, width_);
    for (int k = 0; k < N; ++k) {
        slider* control = auto_parameter_fill_detail::value_slider(
            parameter.labels[k], base_id_ + parameter.id + k, parameter.value[k], parameter.min[k], parameter.max[k],
            parameter.auto_undo_redo, parameter.is_enabled, width_ - 16);
        control->set_default_value(parameter.default_value[k]);
        group->insert_item(control);
    }
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_float2& parameter)
{
    fill_float_n(parameter);
}
void auto_parameter_fill_vglui_visitor::visit(auto_parameter_float3& parameter)
{
    fill_float_n(parameter);
}
void auto_parameter_fill_vglui_visitor::visit(auto_parameter_float4& parameter)
{
    fill_float_n(parameter);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_text& parameter)
{
    widget* group = standard_group(parameter, width_);
    auto* control = new label(parameter.text, base_id_ + parameter.id);
    control->set_tooltip(parameter.s_value);
    control->set_editable(true);
    control->set_size(width_ - 16, auto_parameter_fill_detail::item_height);
    control->apply_style(style_button_clip);
    control->set_enabled(parameter.is_enabled);
    group->insert_item(control);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_selection& parameter)
{
    widget* group = standard_group(parameter, width_);
    auto* control = new combo(parameter.s_value, base_id_ + parameter.id);
    control->set_drop_down_max_height(auto_parameter_fill_detail::drop_down_height);
    control->set_enabled(parameter.is_enabled);
    control->set_size(width_ - 16, auto_parameter_fill_detail::item_height);
    auto_parameter_visitor_detail::fill_selection(*control, parameter);
    group->insert_item(control);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_time& parameter)
{
    widget* group = standard_group(parameter, fixed_group_width);
    const int32_t id = base_id_ + parameter.id;
    const double speed = parameter.engine.get_speed();

    auto* clock = new label(timing::time(parameter.engine.get_current_time()).to_string(), id);
    clock->set_editable(true);
    clock->set_size(fixed_child_width, auto_parameter_fill_detail::item_height);
    clock->apply_style(style_button_clip);
    clock->set_enabled(parameter.is_enabled);
    group->insert_item(clock);

    auto* transport = new button(speed != 0 ? "Pause" : "Play", id + 1);
    transport->set_size(fixed_child_width, auto_parameter_fill_detail::item_height);
    group->insert_item(transport);

    auto* rate = new slider("Speed", id + 2, speed, -5.0, 5.0);
    rate->set_size(fixed_child_width, auto_parameter_fill_detail::item_height);
    group->insert_item(rate);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_color_picker& parameter)
{
    widget* group = standard_group(parameter, fixed_group_width);
    const int32_t id = base_id_ + parameter.id;
    const float components[3] = {parameter.r, parameter.g, parameter.b};
    const char* names[3] = {"R", "G", "B"};
    for (int k = 0; k < 3; ++k)
        group->insert_item(auto_parameter_fill_detail::value_slider(names[k], id + k, components[k], 0.0, 1.0, true,
                                                                    parameter.is_enabled, fixed_child_width));
    group->insert_item(
        auto_parameter_fill_detail::colour_button(parameter.r, parameter.g, parameter.b, id + 3, fixed_child_width));
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_float_interpolation& parameter)
{
    using namespace auto_parameter_visitor_detail;
    widget* group = standard_group(parameter, fixed_group_width);
    const int32_t id = base_id_ + parameter.id;
    const int32_t mode = parameter.interpolator.interpolation;
    group->insert_item(auto_parameter_fill_detail::choice_combo("Interpolation", id, interpolation_entries(true), mode,
                                                                parameter.is_enabled, fixed_child_width));
    if (mode == interpolation_strobe || mode == interpolation_sinusoidal || mode == interpolation_fade) {
        auto* param = new slider("Param", id + 1, parameter.interpolator.param, 0.0, 10.0);
        param->set_width(fixed_child_width);
        group->insert_item(param);
    }
    group->insert_item(auto_parameter_fill_detail::value_slider(
        first_block_name(mode, true), id + 2, parameter.interpolator.min, parameter.min, parameter.max, true,
        parameter.is_enabled, fixed_child_width));
    if (mode != interpolation_none)
        group->insert_item(auto_parameter_fill_detail::value_slider(
            second_block_name(mode, true), id + 3, parameter.interpolator.max, parameter.min, parameter.max, true,
            parameter.is_enabled, fixed_child_width));
}

void auto_parameter_fill_vglui_visitor::fill_float3_interpolation(auto_parameter_float3_interpolation_base& parameter,
                                                                  bool colour)
{
    using namespace auto_parameter_visitor_detail;
    widget* group = standard_group(parameter, fixed_group_width);
    const int32_t id = base_id_ + parameter.id;
    const auto& interpolator = parameter.interpolator;
    const int32_t mode = interpolator.interpolation;
    group->insert_item(auto_parameter_fill_detail::choice_combo("Interpolation", id, interpolation_entries(false), mode,
                                                                parameter.is_enabled, fixed_child_width));
    if (mode == interpolation_strobe || mode == interpolation_sinusoidal) {
        auto* param = new slider(colour ? "Value" : "Param", id + 1, interpolator.param, 0.0, 10.0);
        if (colour)
            param->set_precision(5);
        param->set_width(fixed_child_width);
        group->insert_item(param);
    }
    const char* names[3] = {colour ? "R" : "X", colour ? "G" : "Y", colour ? "B" : "Z"};
    auto block = [&](const char* caption, const float(&values)[3], int32_t first_id) {
        auto_parameter_fill_detail::add_caption(*group, caption);
        for (int c = 0; c < 3; ++c)
            group->insert_item(auto_parameter_fill_detail::value_slider(
                names[c], first_id + c, values[c], parameter.min[size_t(c)], parameter.max[size_t(c)], true,
                parameter.is_enabled, fixed_child_width));
    };
    block(first_block_name(mode, false), interpolator.min, id + 2);
    if (colour)
        group->insert_item(auto_parameter_fill_detail::colour_button(interpolator.min[0], interpolator.min[1],
                                                                     interpolator.min[2], id + 5, fixed_child_width));
    if (mode == interpolation_none)
        return;
    block(second_block_name(mode, false), interpolator.max, colour ? id + 6 : id + 5);
    if (colour)
        group->insert_item(auto_parameter_fill_detail::colour_button(interpolator.max[0], interpolator.max[1],
                                                                     interpolator.max[2], id + 9, fixed_child_width));
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_float3_interpolation& parameter)
{
    fill_float3_interpolation(parameter, false);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_color_interpolation& parameter)
{
    fill_float3_interpolation(parameter, true);
}

void auto_parameter_fill_vglui_visitor::visit(auto_parameter_condition& parameter)
{
    using namespace auto_parameter_visitor_detail;
    widget* group = standard_group(parameter, fixed_group_width);
    const int32_t id = base_id_ + parameter.id;
    group->set_id(id + condition_group_component);
    if (parameter.flag_a) // closable
        group->set_closable(true, style_widget_close);
    group->insert_item(auto_parameter_fill_detail::choice_combo("Conditional Property", id, condition_properties(),
                                                                parameter.property, parameter.is_enabled,
                                                                fixed_child_width));
    group->insert_item(auto_parameter_fill_detail::choice_combo("Statement Type", id + 1, condition_statements(),
                                                                parameter.statement, parameter.is_enabled,
                                                                fixed_child_width));
    const double maximum = condition_maximum(parameter.property);
    auto value_slider = [&](int32_t control_id, float value, double top) {
        group->insert_item(auto_parameter_fill_detail::value_slider("", control_id, value, 0.0, top, true,
                                                                    parameter.is_enabled, fixed_child_width));
    };
    if (parameter.property == property_input) {
        auto_parameter_fill_detail::add_caption(*group, "Input");
        value_slider(id + 5, parameter.input, 1.0);
    }
    const bool between = parameter.statement == statement_between;
    auto_parameter_fill_detail::add_caption(*group, between ? "Low Value" : "Value");
    value_slider(id + 2, parameter.value, maximum);
    if (between) {
        auto_parameter_fill_detail::add_caption(*group, "High Value");
        value_slider(id + 3, parameter.high_value, maximum);
    }
}

} // namespace vesk::vglui::auto_parameter_handler
