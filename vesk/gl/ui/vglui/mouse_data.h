#pragma once

// vglui::mouse_data: one mouse input as the interface publishes it to its mouse listeners and as input
// sessions record it. The interface fills one per input (position, surface size, button, mouse state, the
// item id or no_item_mouse_id); a container with an id reports the input it did not use with its own id,
// the position relative to itself and its size. Its text form "<mouse_data>" is in mouse_data_xml.h.
//
// Threads: a plain value.

#include "vesk/gl/ui/vglui/vglui_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace vesk::vglui {

struct mouse_data {
    mouse_data() = default;
    mouse_data(int32_t x, int32_t y, int32_t width, int32_t height, int32_t button, int32_t state, int32_t item_id,
               std::string string_id, bool flag, bool ctrl, bool alt, bool shift)
        : mouse_string_id(std::move(string_id)), mouse_x(x), mouse_y(y), mouse_width(width), mouse_height(height),
          mouse_button(button), mouse_state(state), mouse_item_id(item_id), mouse_flag(flag), mouse_ctrl_down(ctrl),
          mouse_alt_down(alt), mouse_shift_down(shift)
    {
    }
    bool operator==(const mouse_data& other) const = default;

    std::string mouse_string_id;
    std::array<int32_t, 4> mouse_viewport = {0, 0, 0, 0};
    int32_t mouse_x = 0;
    int32_t mouse_y = 0;
    int32_t mouse_width = 0;
    int32_t mouse_height = 0;
    int32_t mouse_button = to_code(vglui::mouse_button::none);
    int32_t mouse_state = to_code(vglui::mouse_state::unset);
    int32_t mouse_item_id = invalid_id;
    // Set to false by every builder and not saved; free for a listener's own use.
    bool mouse_flag = false;
    bool mouse_ctrl_down = false;
    bool mouse_alt_down = false;
    bool mouse_shift_down = false;
};

} // namespace vesk::vglui
