#pragma once

// vglui::auto_parameter_handler: the automatic editors of exposed parameters (vesk/core/auto_parameter/).
// Any panel can show and edit any parameter without UI code of its own:
//
//   auto_parameter_fill_vglui_visitor           builds the editor group of one parameter
//   auto_parameter_vglui_callback_visitor       applies an event of one of the editor's controls to the parameter
//   auto_parameter_update_vglui_visitor         puts the parameter's values back into the editor's controls
//   auto_parameter_vglui_fill_event_data_visitor  writes the parameter's value for one control into an event
//
// UI ids. A parameter with id p spans id_count() consecutive ids p .. p + span - 1 of its owner (the owner
// numbers its parameters so that the ranges do not overlap). In a panel whose base id is B, the control for
// component k of the parameter has the UI id B + p + k. An owner receiving an event of the control with UI id
// i computes the index i - B, finds the parameter whose range holds it and lets the parameter accept a
// visitor with that index (apply_event below).
//
// The parameter's refresh_mode is the contract between the callback visitor and the editor's owner: the
// visitor sets refresh_rebuild when a change alters which controls the editor has (and refresh_update when
// the editor shows something other than the parameter, e.g. refused text); an owner that changes values
// itself sets refresh_update. Once per frame the owner rebuilds the editors in refresh_rebuild
// (fill_editor), refreshes those in refresh_update (update_editor) and resets the mode to refresh_none.
//
// Threads: the thread that runs the UI.

#include "vesk/gl/ui/vglui/vglui_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vesk {
class auto_parameter;
}

namespace vesk::vglui {

class container;
class label;
class widget;
struct event;

namespace auto_parameter_handler {

// Editor group of the parameter for a panel of base id `base_id` and group width `width` (null for a null
// parameter). A group with a title bar is opened or folded by the parameter's is_expandable; a bare group
// (bool, button, media selection) has no title bar to unfold and is left open.
std::unique_ptr<widget> fill_editor(auto_parameter* parameter, int32_t base_id, int32_t width);

// Refreshes the editor that lies in `editor` (controls found by UI id index + offset, and by string id when it
// is not empty), then applies the parameter's is_enabled (also to the control's children) and is_visible to
// the control at index + offset. Null parameter or container: nothing.
void update_editor(auto_parameter* parameter, int32_t index, container* editor, int32_t id_offset,
                   const std::string& string_id);

// Applies an event of the editor's control at `index` (UI id minus base id) to the parameter. Null: nothing.
void apply_event(auto_parameter* parameter, int32_t index, const event& value);

// The shared colour picker: opened with a title and a colour for a caller (UI id, string id); the chosen
// colour comes back as events of item type 18 with that id and string id, r, g, b in a_data, b_data, c_data.
// The presenter can be replaced (the application may route it to its own colour window); the default one
// keeps one "Color Picker" window among the interface's top-level containers.
using color_picker_presenter =
    std::function<void(const std::string& title, const rgba& colour, int32_t id, const std::string& string_id)>;
color_picker_presenter& color_picker_hook();
void show_color_picker(const std::string& title, const rgba& colour, int32_t id, const std::string& string_id);

// Restricts what the user can type into an editable label to text that matches the regular expression
// (ECMAScript, whole text) and applies the filter to the current text from then on.
void set_text_filter(label& target, const std::string& expression);

// Parses a whole decimal int (blanks around it allowed, an optional sign); false, value untouched, for
// anything else (empty text, a lone "-", trailing characters, a number that does not fit).
bool parse_int(const std::string& text, int32_t& value);

} // namespace auto_parameter_handler

} // namespace vesk::vglui
