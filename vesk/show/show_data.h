#pragma once

// show_data: the show-wide settings, the show clock and the sequence list. The show interface embeds one;
// every record of the tree keeps a pointer back to it.
//
// Threads: main thread for the settings and the tree; the show clock serves every thread (its own lock).

#include "vesk/math/quad.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/timing/time.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vesk::show {

namespace type {
class time_code_data;
}

class show_data {
public:
    show_data();
    show_data(const show_data&) = delete;
    show_data& operator=(const show_data&) = delete;
    ~show_data();

    timing::time max_show_time;         // 30:00:00:00: where an open clip ends when nothing follows it
    timing::time sequence_show_time;    // 02:00:00:00
    timing::time composition_show_time; // 00:05:00:00
    timing::time region_show_time;      // 00:02:00:00
    timing::time clip_show_time;        // 0: duration of a new clip
    bool global_free_run = false;
    int32_t layer_height = 16;
    int32_t master_layer_height = 16;
    std::array<clip_color, clip_type_count> default_clip_colors;
    math::quad quad; // the canvas quad of the screens' render (unit quad)
    double time_code_sync_max_frame_offset = 2.0;
    double audio_sync_max_frame_offset = 2.0;
    double freerun_sync_max_frame_offset = 2.0;
    bool keep_media_resolution = false;
    int32_t default_media_play_mode = 0;
    double default_media_volume = 0.0;
    bool is_current_sequence_selection_locked = false;
    bool are_clip_loop_cuts_enabled = false;
    bool are_clip_icons_enabled = true;
    time_engine show_clock;
    // Made by the time-code records' owner; null until then.
    std::shared_ptr<type::time_code_data> time_codes;
    // Not stored: set while the cache command renders; the mode of the linked fixture.
    bool cache_creation = false;
    int32_t fixture_mode = 0;
    // Last: the sequences refer to the settings above while they are built.
    sequence_interface sequences;
};

} // namespace vesk::show
