#pragma once

// Built-in data of the UI toolkit: the five default workspace texts, the source of the UI fragment program,
// the file dialog's shared state and the two grey colours labels draw with.
//
// Threads: the constant data may be read from any thread; the file dialog's state belongs to the UI thread.

#include "vesk/gl/ui/vglui/vglui_types.h"

#include <array>
#include <string>
#include <vector>

namespace vesk::vglui {

// Default workspace texts of slots 0 to 4, in the workspace form the interface reads:
// "<vglui_workspace>", per listed top-level container "<widget_pos> id x y </widget_pos>",
// "<widget_visibility> id flag </widget_visibility>" and "<widget_mini> id 0 </widget_mini>", then
// "</vglui_workspace>". Slot 0 is empty; slots 1 to 4 place the application's 25 panels, without sizes.
inline constexpr int workspace_slot_count = 5;
const std::array<std::string, workspace_slot_count>& default_workspaces();

// The UI fragment program (entry vglui_fp), a separable GLSL fragment program in the Cg family's form.
// Parameters in declaration order: 0 texture (rectangle sampler), 1 colorize, 2 global_brightness,
// 3 color_brightness, 4 intensity, 5 ignore_global_brightness. It reads the texture coordinate and colour
// that the fixed vertex stage passes on. Colour modes (colorize):
//   5 vertex RGB, alpha texel x vertex        4 vertex colour           3 vertex colour x color_brightness
//   2 texel x vertex, RGB x color_brightness  1 tinting of the texel's dark parts        0 texel, alpha x vertex
// then RGB x global_brightness unless ignore_global_brightness, then RGB x intensity.
const std::string& ui_fragment_program_text();
// The colour modes above as one GLSL function, vglui_shade(texel, vertex colour, colorize, color_brightness,
// intensity, ignore_global_brightness, global_brightness), for the programs that draw like the UI program.
extern const char* const ui_shading_function_text;
inline constexpr const char* ui_fragment_program_entry = "vglui_fp";

// The file dialog's shared state.
inline constexpr const char* file_dialog_computer_label = "Computer"; // the level above the drives
struct file_dialog_bookmark {
    std::string name;
    std::string path;
    bool operator==(const file_dialog_bookmark& other) const = default;
};
// The bookmarks every file dialog shows; the saved UI state writes and replaces them. Empty at start.
std::vector<file_dialog_bookmark>& file_dialog_bookmarks();
// Where the last file dialog was when it closed; (-1, -1) until then, which centres the next dialog.
point& file_dialog_last_position();

// Greys of the label backgrounds.
inline constexpr rgba label_color_dark = {0.1176, 0.1176, 0.1176, 1.0};
inline constexpr rgba label_color_light = {0.1764, 0.1764, 0.1764, 1.0};

} // namespace vesk::vglui
