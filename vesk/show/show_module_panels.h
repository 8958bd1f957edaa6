#pragma once

// Where the show's panels are: each is a top-level UI container (item type 9) found by the show's base item
// id plus a fixed offset, or through the pointer its module keeps. A panel is in front when it is the UI's
// top container (the one drawn last). The queries and show-or-hide operations themselves are members of the
// show and of its modules ("Panels" blocks); their bodies are in show_module_panels.cpp.
//
// Threads: the thread that owns the UI and the show (main thread).

#include "vesk/gl/ui/vglui/vglui_types.h"

#include <cstdint>

namespace vesk::vglui {
class container;
}

namespace vesk::show {

inline constexpr int32_t panel_offset_clip_editor = 4;
inline constexpr int32_t panel_offset_preview_window = 37; // + the window's index
inline constexpr int32_t panel_offset_timeline = 50;
inline constexpr int32_t panel_offset_time_code = 70;
inline constexpr int32_t panel_offset_rendering = 1800;
inline constexpr int32_t panel_offset_file_manager = 3000;
inline constexpr int32_t panel_offset_screen_mixer = 51300001;
inline constexpr int32_t panel_offset_fx_graph = 50763200;

// The point at the right edge of the container's descendant panel (type 9) with that id, level with its top,
// from the container's own position; the container's position when it has no such descendant. The clip
// editor's builder places its toggles there.
vglui::point place_right_of_item(const vglui::container& target, int32_t item_id);

} // namespace vesk::show
