#include "vesk/gl/ui/vglui/auto_parameter_visitor_event_data.h"

#include "vesk/core/auto_parameter/auto_parameter_choice.h"
#include "vesk/core/auto_parameter/auto_parameter_particle.h"
#include "vesk/core/auto_parameter/auto_parameter_scalar.h"
#include "vesk/core/auto_parameter/auto_parameter_time.h"
#include "vesk/core/auto_parameter/auto_parameter_vector.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/timing/time.h"

#include <string>

namespace vesk::vglui::auto_parameter_handler {

auto_parameter_vglui_fill_event_data_visitor::auto_parameter_vglui_fill_event_data_visitor(int32_t index, event& target)
    : index_(index), event_(target)
{
}

auto_parameter_vglui_fill_event_data_visitor::~auto_parameter_vglui_fill_event_data_visitor() = default;

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_bool& parameter)
{
    if (index_ == parameter.id)
        event_.b_value = parameter.value;
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_button&) {}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_int& parameter)
{
    if (index_ == parameter.id)
        event_.s_value = std::to_string(parameter.value);
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_float& parameter)
{
    if (index_ == parameter.id)
        event_.d_value = parameter.value;
}

template <int N>
void auto_parameter_vglui_fill_event_data_visitor::fill_float_n(const auto_parameter_float_n<N>& parameter)
{
    const int32_t k = index_ - parameter.id;
    if (k >= 0 && k < N)
        event_.d_value = parameter.value[size_t(k)];
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_float2& parameter)
{
    fill_float_n(parameter);
}
void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_float3& parameter)
{
    fill_float_n(parameter);
}
void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_float4& parameter)
{
    fill_float_n(parameter);
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_text& parameter)
{
    if (index_ == parameter.id)
        event_.s_value = parameter.text;
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_selection& parameter)
{
    if (index_ != parameter.id)
        return;
    event_.i_value = parameter.value;
    event_.s_value = parameter.selected_name;
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_time& parameter)
{
    const int32_t k = index_ - parameter.id;
    if (k == 0)
        event_.s_value = timing::time(parameter.engine.get_current_time()).to_string();
    else if (k == 2)
        event_.d_value = parameter.engine.get_speed();
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_color_picker& parameter)
{
    const int32_t k = index_ - parameter.id;
    if (k < 0 || k > 3)
        return;
    const float components[3] = {parameter.r, parameter.g, parameter.b};
    if (k < 3)
        event_.d_value = components[k];
    event_.a_data = parameter.r;
    event_.b_data = parameter.g;
    event_.c_data = parameter.b;
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_float_interpolation& parameter)
{
    switch (index_ - parameter.id) {
    case 0: event_.i_value = parameter.interpolator.interpolation; break;
    case 1: event_.d_value = parameter.interpolator.param; break;
    case 2: event_.d_value = parameter.interpolator.min; break;
    case 3: event_.d_value = parameter.interpolator.max; break;
    default: break;
    }
}

void auto_parameter_vglui_fill_event_data_visitor::fill_float3_interpolation(
    const auto_parameter_float3_interpolation_base& parameter, bool colour)
{
    const auto& interpolator = parameter.interpolator;
    const int32_t k = index_ - parameter.id;
    const int32_t second = colour ? 6 : 5;
    if (k == 0) {
        event_.i_value = interpolator.interpolation;
    } else if (k == 1) {
        event_.d_value = interpolator.param;
    } else if (k >= 2 && k < 5) {
        event_.d_value = interpolator.min[k - 2];
        if (colour && k == 2) {
            event_.a_data = interpolator.min[0];
            event_.b_data = interpolator.min[1];
            event_.c_data = interpolator.min[2];
        }
    } else if (k >= second && k < second + 3) {
        event_.d_value = interpolator.max[k - second];
        if (colour && k == second) {
            event_.a_data = interpolator.max[0];
            event_.b_data = interpolator.max[1];
            event_.c_data = interpolator.max[2];
        }
    }
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_float3_interpolation& parameter)
{
    fill_float3_interpolation(parameter, false);
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_color_interpolation& parameter)
{
    fill_float3_interpolation(parameter, true);
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_condition& parameter)
{
    switch (index_ - parameter.id) {
    case 0: event_.i_value = parameter.property; break;
    case 1: event_.i_value = parameter.statement; break;
    case 2: event_.d_value = parameter.value; break;
    case 3: event_.d_value = parameter.high_value; break;
    case 5: event_.d_value = parameter.input; break;
    default: break;
    }
}

void auto_parameter_vglui_fill_event_data_visitor::visit(auto_parameter_media_selection_popup& parameter)
{
    const int32_t k = index_ - parameter.id;
    if (k == 1) {
        event_.i_value = parameter.playlist_value;
        event_.s_value = parameter.selected_playlist;
    } else if (k == 2) {
        event_.i_value = parameter.media_value;
        event_.s_value = parameter.selected_media;
    }
}

} // namespace vesk::vglui::auto_parameter_handler
