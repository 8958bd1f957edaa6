#pragma once

#include "vesk/system/os_window_system.h"

#include <cstdint>
#include <vector>

// How the displays attached to the desktop are split: a display whose shape is two, three or four
// ordinary screens side by side (a span of projectors behind one output) is described as that many
// parts. Threads: any thread.
namespace vesk::system {

// One screen of a display: the display's width divided by the number of parts (integer division), its
// height, and the display's own desktop position (every part carries the same origin; a consumer
// obtains the full width as the sum of the parts' widths).
struct display_part {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct display_layout {
    int32_t span_mode = 0;           // 0 one screen; 1, 2, 3: two, three, four side by side
    std::vector<display_part> parts; // span_mode + 1 entries
};

// The layout of one display: its aspect ratio r = width / height is an ordinary screen when it lies in
// [1.25, 4/3] or [1.5625, 16/9]; else r / 2, r / 3, r / 4 are tried in turn; none gives one part.
display_layout describe_display(const display_mode& mode);

// One layout per display attached to the desktop, in the window layer's order; empty (with a
// "not available" log line) without a window layer.
std::vector<display_layout> get_display_descriptions();

} // namespace vesk::system
