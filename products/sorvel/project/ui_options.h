#pragma once

#include "products/sorvel/project/display_descriptions.h"

#include <cstdint>
#include <iosfwd>

namespace sorvel {

// Window and screen options of one server: resolutions of the main (controller) window and of the
// projector windows, the main window's canvas view, and what the model does to other applications'
// windows and to the system's sleep every frame. Part of `sorvel_data`; the settings panel edits a copy
// and stores it back whole (`sorvel_data::set_ui_options`).
//
// Saved form: "<ui_options>\n", then one "<tag> value </tag>\n" line per saved field in declaration order
// (booleans as 1 or 0), then "</ui_options>\n". output_control_mode, canvas_mode and displays live only
// in memory. The reader also accepts "<sorvel_crash_restart>" (a bool) and "<menu_top_toggle>" (an int)
// of older files and drops their values.
// Threads: a value; the owner of its `sorvel_data` guards it.
struct ui_options {
    // canvas_mode values, the "Canvas view" menu's entries.
    static constexpr int32_t canvas_full = 1;
    static constexpr int32_t canvas_3d = 3;
    static constexpr int32_t canvas_split = 5;
    static constexpr int32_t canvas_split_inverted = 7;

    int32_t projector_x_offset = 1920;
    int32_t projector_resolution_x = 1920; // also the width codes 12803 and 10243 of three outputs
    int32_t projector_resolution_y = 1080;
    bool custom_projector_resolution = false;
    int32_t controller_resolution_x = 1920;
    int32_t controller_resolution_y = 1080;
    bool custom_controller_resolution = false;
    int32_t output_control_mode = 0;   // set by two settings commands; not saved
    int32_t canvas_mode = canvas_full; // not saved
    bool auto_move_windows = true;
    bool force_foreground_application = false;
    bool disable_sleep_mode = true;
    bool output_sdi = false;
    bool draw_canvas_view = true;
    display_list displays = default_display_list(); // not saved

    bool operator==(const ui_options& other) const;
};

// Writes the saved form above.
std::ostream& operator<<(std::ostream& out, const ui_options& options);
// Reads one "<ui_options>" block; when the next token is anything else the stream goes back and the
// options are left as they were. Fields whose tags are absent keep their values.
std::istream& operator>>(std::istream& in, ui_options& options);

} // namespace sorvel
