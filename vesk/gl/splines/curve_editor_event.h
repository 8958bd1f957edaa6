#pragma once

// The records the curve editor widget exchanges with the UI around it, until the UI toolkit's mouse
// record and event record take their place: the mouse input it is given and the events it sends (points
// changed, scroll and zoom requests). Field names and values are those of the toolkit's records.

#include <cstdint>
#include <functional>
#include <string>

namespace vesk::gl::splines {

// Mouse actions and buttons of the toolkit's mouse dispatcher, with its numbers.
enum class curve_editor_mouse_action : int32_t {
    press = 0,
    release = 1,
    drag = 3,
    double_click = 4,
    wheel_forward = 5,
    wheel_back = 6,
};
enum class curve_editor_mouse_button : int32_t {
    left = 0,
    middle = 1,
    right = 2,
};

struct curve_editor_mouse_event {
    int32_t press_x = 0; // pointer at the last press or double-click
    int32_t press_y = 0;
    int32_t current_x = 0; // pointer now
    int32_t current_y = 0;
    int32_t local_x = 0; // relative to the widget's top-left corner
    int32_t local_y = 0;
    curve_editor_mouse_action action = curve_editor_mouse_action::press;
    curve_editor_mouse_button button = curve_editor_mouse_button::left;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// Event types the widget sends (type is always curve_editor_item_type).
inline constexpr int32_t curve_editor_item_type = 33;
inline constexpr int32_t curve_editor_event_scroll = 8;  // a_data, b_data: the middle-drag step
inline constexpr int32_t curve_editor_event_points = 12; // s_value: the curve text, b_value: final
inline constexpr int32_t curve_editor_event_zoom = 26;   // i_value -1 forward / +1 back, a/b_data: position

struct curve_editor_event {
    int32_t id = 0;
    std::string string_id;
    int32_t type = curve_editor_item_type;
    int32_t event_type = 0;
    int32_t i_value = 0;
    std::string s_value;
    bool b_value = false;
    double a_data = 0;
    double b_data = 0;
};

using curve_editor_event_sink = std::function<void(const curve_editor_event&)>;

} // namespace vesk::gl::splines
