#pragma once

// The ids of the curve editor panel's items, as offsets from the base id given to build_panel.

#include <cstdint>

namespace vesk::gl::splines::curve_editor_panel_ids {

enum offset : int32_t {
    panel = 1,
    editor = 2,
    import_button = 3,
    divisions = 4,
    position = 5,
    min_x = 6,
    max_x = 7,
    min_y = 8,
    max_y = 9,
    reset_curve = 10,
    export_button = 11,
    ease_points = 12,
    first_nudge = 13,
    last_nudge = 20,
    next_point = 21,
    previous_point = 22,
    reset_view = 23,
    import_answer = 24,
    export_answer = 25,
};

} // namespace vesk::gl::splines::curve_editor_panel_ids
