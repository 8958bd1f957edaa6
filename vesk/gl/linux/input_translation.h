#pragma once

// Turning the window system's input events (GLFW's keys, characters, buttons, cursor and wheel) into the
// layer's window messages: virtual-key codes, Alt turning key messages into their system forms,
// auto-repeat flags, the control characters a typist expects (Backspace, Tab, Enter, Escape, Ctrl+letter),
// and double clicks made from two presses of a button within the double-click time.
//
// Threads: the thread that pumps the windows' events.

#include "vesk/gl/gl_window_messages.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vesk::gl {

// The change a key message makes to the held-key table when it is dispatched (key 0: none).
struct held_key_change {
    int16_t key = 0;   // the virtual key (vk_control for either Ctrl, ...)
    int16_t sided = 0; // the left or right form of a modifier, 0 for other keys
    bool down = false;
};

struct window_message {
    window_handle hwnd = nullptr;
    uint32_t message = 0;
    wparam_t wparam = 0;
    lparam_t lparam = 0;
    held_key_change key_change;
};

// The held keys of the process (virtual-key codes 0 to 255), as the window procedures read them. The
// table follows the messages as they are dispatched, not as they arrive: a Ctrl pressed and released
// within one batch of events is still held while the key typed between them is handled.
bool is_key_down(int virtual_key);
// Sets a key both as arrived and as dispatched (synthetic input and tests).
void set_key_down(int virtual_key, bool down);
// Applies a dispatched message's change to the held-key table.
void apply_key_change(const window_message& message);

// What one window remembers between input events.
struct window_input_state {
    uint32_t buttons = 0; // mk_lbutton, mk_rbutton, mk_mbutton held
    int cursor_x = 0;     // last cursor position in the window
    int cursor_y = 0;
    int last_press_button = -1; // the button of the last press (0 left, 1 right, 2 middle)
    uint64_t last_press_ms = 0;
    int last_press_x = 0;
    int last_press_y = 0;
    bool last_press_was_double = false; // a third quick press starts a new pair
};

// The virtual-key code of a GLFW key; 0 for keys without one.
int virtual_key_of_glfw_key(int glfw_key);

// A key event (GLFW action 0 release, 1 press, 2 repeat; mods GLFW's modifier bits) as messages: the key
// message, and for presses of keys that type a control character a wm_char after it. The key message
// carries its change to the held-key table (left and right modifiers included), applied at dispatch.
std::vector<window_message> translate_key(window_handle hwnd, int glfw_key, int scancode, int action, int mods);

// A typed character (Unicode code point) as wm_char: Latin-1 as it is, anything else as '?'.
window_message translate_character(window_handle hwnd, unsigned code_point);

// A button event (GLFW button 0 left, 1 right, 2 middle; action 1 press, 0 release) at the last cursor
// position; the second press of the same button within double_click_ms and 4 pixels becomes the
// double-click message.
window_message translate_button(window_handle hwnd, window_input_state& state, int glfw_button, int action,
                                uint64_t now_ms, int double_click_ms);

window_message translate_cursor(window_handle hwnd, window_input_state& state, int x, int y);

// A wheel event: the delta in notches (positive away from the user); the position is the cursor in screen
// coordinates (window_x, window_y: the window's origin on the screen).
window_message translate_wheel(window_handle hwnd, const window_input_state& state, double notches, int window_x,
                               int window_y);

// The key flags of mouse messages for the held buttons and modifiers.
uint32_t mouse_key_flags(const window_input_state& state);

} // namespace vesk::gl
