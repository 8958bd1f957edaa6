#include "vesk/gl/ui/vglui/auto_parameter_visitor_detail.h"

#include "vesk/core/auto_parameter/auto_parameter_choice.h"

namespace vesk::vglui::auto_parameter_visitor_detail {

std::vector<combo::entry> interpolation_entries(bool with_fade)
{
    std::vector<combo::entry> entries = {{"None", interpolation_none},
                                         {"Random", interpolation_random},
                                         {"Linear", interpolation_linear},
                                         {"Strobe", interpolation_strobe},
                                         {"Sinusoidal", interpolation_sinusoidal}};
    if (with_fade)
        entries.push_back({"Fade In/Out", interpolation_fade});
    return entries;
}

const char* first_block_name(int32_t interpolation, bool float_kind)
{
    if (interpolation == interpolation_none)
        return "Value";
    if (interpolation == interpolation_random)
        return "Rand Min";
    if (float_kind && interpolation == interpolation_fade)
        return "Fade In %";
    return "Birth";
}

const char* second_block_name(int32_t interpolation, bool float_kind)
{
    if (interpolation == interpolation_random)
        return "Rand Max";
    if (float_kind && interpolation == interpolation_fade)
        return "Fade Out %";
    return "Death";
}

std::vector<combo::entry> condition_properties()
{
    return {{"Channel", property_channel},
            {"Lifetime", property_lifetime},
            {"Velocity", property_velocity},
            {"Input", property_input}};
}

std::vector<combo::entry> condition_statements()
{
    return {{"Equal", 0}, {"Lower Than", 1}, {"Higher Than", 2}, {"Between", statement_between}};
}

double condition_maximum(int32_t property)
{
    if (property == property_channel)
        return 16.0;
    if (property == property_velocity)
        return 100.0;
    return 1.0;
}

void fill_selection(combo& control, const auto_parameter_selection& parameter)
{
    for (const selection_item& item : parameter.items)
        control.insert_item({item.name, item.value});
    if (parameter.value < 0)
        control.set_selected_text(parameter.selected_name);
    else
        control.set_selected_value(parameter.value);
}

bool select_text_if_present(combo& control, const std::string& text)
{
    for (int32_t i = 0; i < control.item_count(); ++i)
        if (control.get_item(i)->text == text) {
            control.set_selected_index(i);
            return true;
        }
    return false;
}

} // namespace vesk::vglui::auto_parameter_visitor_detail
