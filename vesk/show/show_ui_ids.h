#pragma once

// The show's UI item ids: the show and every controller module with a panel share one base item id (the
// product passes show_base_item_id), and each panel or control is that base plus a fixed offset. Show control
// and the application's panel commands find the show's controls by these numbers, so they never change.
//
// Threads: constants only.

#include <cstdint>

namespace vesk::show::ui_ids {

// The base the product hands to the show's UI initialisation.
inline constexpr int32_t show_base_item_id = 20000000;

// Offsets from the base item id.
inline constexpr int32_t clip_editor_panel = 4;                // layer interface "Clip Editor"
inline constexpr int32_t preview_window_panel = 37;            // + window index: preview window n
inline constexpr int32_t timeline_panel = 50;                  // the show's "Timeline" container
inline constexpr int32_t time_code_panel = 70;                 // time-code interface "Time Code"
inline constexpr int32_t time_line_current_time = 1013;        // time line: current-time control
inline constexpr int32_t time_line_pause_control = 1016;       // the transport's "pause" control
inline constexpr int32_t time_line_widget = 1053;              // time line: main time-line widget
inline constexpr int32_t time_line_play = 1242;                // time line: "Play"
inline constexpr int32_t time_line_pause = 1243;               // time line: "Pause"
inline constexpr int32_t time_line_vci_cache = 1250;           // time line: "Create VCI Cache"
inline constexpr int32_t rendering_panel = 1800;               // rendering interface "Rendering"
inline constexpr int32_t layer_height = 1849;                  // layer height value
inline constexpr int32_t master_layer_height = 1850;           // master layer height value
inline constexpr int32_t file_manager_panel = 3000;            // media file interface "File Manager"
inline constexpr int32_t advanced_search_field = 51200002;     // "Timeline Advanced Search": search text
inline constexpr int32_t advanced_search_clip_type = 51200004; // "Timeline Advanced Search": clip-type combo
inline constexpr int32_t screen_mixer_base = 51300000;         // the screen mixer's own base item id
inline constexpr int32_t screen_mixer_panel = 51300001;        // "Screen Mixer" container
inline constexpr int32_t fx_graph_panel = 50763200;            // FX graph interface "FX Graph"
inline constexpr int32_t fx_graph_list = 50763209;             // FX graph interface: graph list
inline constexpr int32_t stack_fx_items = 531000;              // a clip's stack effects: + the effect's item

// The controls that show control raises (offsets from the base item id).
inline constexpr int32_t clip_blend_func = 107;          // clip properties: "Blend Func" combo
inline constexpr int32_t layer_selection = 136;          // layer selection of the current sequence (1-based)
inline constexpr int32_t clip_opacity = 140;             // clip properties: "opacity"
inline constexpr int32_t clip_position_x = 148;          // clip properties: "position", x axis
inline constexpr int32_t clip_position_y = 149;          // clip properties: "position", y axis
inline constexpr int32_t clip_size_x = 150;              // clip properties: "size", x axis
inline constexpr int32_t clip_size_y = 151;              // clip properties: "size", y axis
inline constexpr int32_t clip_media_volume = 157;        // clip properties: "Media Volume"
inline constexpr int32_t time_line_free_run = 178;       // time bar: "Free Run"
inline constexpr int32_t clip_free_run = 179;            // clip properties: "Free Run"
inline constexpr int32_t clip_in_point = 181;            // clip properties: "In point"
inline constexpr int32_t clip_frame_blending = 184;      // clip properties: "Frame Blending"
inline constexpr int32_t clip_out_point = 185;           // clip properties: "Out point"
inline constexpr int32_t clip_media_speed = 192;         // clip properties: "Media Speed"
inline constexpr int32_t clip_type = 206;                // clip properties: "Clip Type" combo
inline constexpr int32_t time_line_speed = 1011;         // time bar: speed slider "Time strobe"
inline constexpr int32_t time_code_enable = 1017;        // time bar: "Time Code" group's "Enable"
inline constexpr int32_t time_line_previous_key = 1042;  // time bar: "previous key"
inline constexpr int32_t time_line_next_key = 1043;      // time bar: "next key"
inline constexpr int32_t media_file_list = 24000;        // clip properties: "Media File List"; entry n is + n
inline constexpr int32_t media_file_list_entries = 1000; // the list's block: entries 0 to 999

// The UI toolkit's item type of a panel.
inline constexpr int32_t panel_item_type = 9;

// The UI toolkit's value for "no id": a module's base before the UI is built.
inline constexpr int32_t no_item_id = -999999999;

} // namespace vesk::show::ui_ids
