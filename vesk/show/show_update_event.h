#pragma once

// show_update_event: what a controller module (or the colour correction) reports to the show, and the records
// some kinds carry. The sender owns the record and keeps it alive only during the call.
//
// Threads: main thread (or the drawing thread while the main thread waits).

#include "vesk/core/bit_field.h"
#include "vesk/timing/time.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk::show {

// The module type ids: each is the number of the module's bit in every update mask. 6 and 8 are nobody's.
enum module_type_id : int32_t {
    module_rendering_interface = 0,
    module_time_line = 1,
    module_layer_interface = 2,
    module_media_file_interface = 3,
    module_time_code_interface = 4,
    module_keyframe_editor = 5,
    module_preview_window_manager = 7,
    module_fx_graph_interface = 9,
};

namespace type {

using update_mask = bit_field<uint32_t>;

// What a module asks the show for. Kinds 0, 5, negative ones and those past 24 do nothing.
enum update_kind : int32_t {
    update_modules = 1,              // pending mask |= mask
    seek = 2,                        // seek_request
    set_speed = 3,                   // double
    refresh_media_list = 4,          //
    refresh_clips = 6,               // refresh_clips_request or null
    relayout_panel = 7,              // mask bit 1 or 7
    apply_media_clip_defaults = 8,   // int container id
    send_text_to_module = 9,         // module_text; mask bit 1 or 7
    get_used_fx_graphs = 10,         // std::set<int32_t> out
    find_in_timeline = 11,           // timeline_find_request
    set_preview_option = 12,         // bool; mask bit 7
    search_objects = 13,             // object_search_request
    set_view_range = 14,             // view_range
    find_in_editor = 15,             // object_find_request; mask: object kinds
    refresh_clip_menu = 16,          //
    refresh_clip_icons = 17,         // std::vector<int32_t> container ids
    identify_drag_source = 18,       // drag_source_request or null
    apply_audio_volume_default = 19, // int container id
    select_scene_object = 20,        // int primitive id
    refresh_layers = 21,             //
    set_timeline_option = 22,        // bool or null
    show_clip_range_length = 23,     //
    show_clip_speed = 24,            //
};

struct show_update_event {
    int32_t kind = 0;
    update_mask mask;
    void* data = nullptr;
};

// Kind 2. reference is handed to the show clock unchanged; force asks the show to obey its sync guard.
struct seek_request {
    timing::time time;
    int64_t reference = 0;
    bool composition = false;
    bool force = false;
};

// Kind 6.
struct refresh_clips_request {
    int32_t layer_id = -1;
    std::vector<int32_t> container_ids;
};

// Kind 9.
struct module_text {
    std::string name;
    int32_t id = -1;
};

// Kind 11.
struct timeline_find_request {
    int32_t kind = -1;
    int32_t id = -1;
    std::string name;
};

// Kind 13: the ids found per object kind (-1: every kind).
struct object_search_request {
    std::map<int32_t, std::vector<int32_t>>* result = nullptr;
    std::string text;
    int32_t kind = -1;
};

// Kind 14.
struct view_range {
    double time_min = 0.0;
    double time_max = 0.0;
    double second_min = 0.0;
    double second_max = 0.0;
    bool lock = false;
};

// Kind 15.
struct object_find_request {
    int32_t id = -1;
    bool flag = false;
    std::string name;
};

// Kind 18: result is left as it is when the item is no known drag source.
struct drag_source_request {
    int32_t item_id = 0;
    int32_t* result = nullptr;
};

} // namespace type
} // namespace vesk::show
