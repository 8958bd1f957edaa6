#pragma once

// Pieces the parameter-editor visitors share (internal to the auto_parameter_visitor_* files): the choices of
// the interpolation and condition combos, the names of the interpolation blocks, and the way a selection's
// combo is filled and selected.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/combo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
class auto_parameter_selection;
}

namespace vesk::vglui::auto_parameter_visitor_detail {

enum interpolation_value : int32_t {
    interpolation_none = 1,
    interpolation_random = 2,
    interpolation_linear = 3,
    interpolation_strobe = 4,
    interpolation_sinusoidal = 5,
    interpolation_fade = 6, // float interpolation only
};

inline constexpr int32_t property_channel = 0;
inline constexpr int32_t property_lifetime = 1;
inline constexpr int32_t property_velocity = 2;
inline constexpr int32_t property_input = 3;
inline constexpr int32_t statement_between = 3;

// "None" 1 .. "Sinusoidal" 5, and "Fade In/Out" 6 when asked.
std::vector<combo::entry> interpolation_entries(bool with_fade);
// Caption of the first and second value blocks for an interpolation; `float_kind` names the fade blocks of
// the float interpolation.
const char* first_block_name(int32_t interpolation, bool float_kind);
const char* second_block_name(int32_t interpolation, bool float_kind);

std::vector<combo::entry> condition_properties();
std::vector<combo::entry> condition_statements();
// The top of the condition's value sliders: 16 channels, 100 for velocity, 1 otherwise.
double condition_maximum(int32_t property);

// One entry per item in list order, then the selection: by selected_name when value is negative (nothing
// when no entry has that text), else by value.
void fill_selection(combo& control, const auto_parameter_selection& parameter);
// Selects the entry with that text when there is one; otherwise the selection stays.
bool select_text_if_present(combo& control, const std::string& text);

} // namespace vesk::vglui::auto_parameter_visitor_detail
