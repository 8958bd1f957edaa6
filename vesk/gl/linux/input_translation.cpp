#include "vesk/gl/linux/input_translation.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <atomic>
#include <cstdlib>

namespace vesk::gl {

namespace input_translation_detail {

// The keys as the dispatched messages left them (what readers see).
std::array<std::atomic<bool>, 256>& key_table()
{
    static std::array<std::atomic<bool>, 256> table{};
    return table;
}

// The keys as the arriving events left them (what the translation of the next event sees).
std::array<std::atomic<bool>, 256>& arrival_table()
{
    static std::array<std::atomic<bool>, 256> table{};
    return table;
}

bool arrived_down(int virtual_key)
{
    return virtual_key >= 0 && virtual_key <= 255 && arrival_table()[size_t(virtual_key)].load();
}

void set_in(std::array<std::atomic<bool>, 256>& table, int virtual_key, bool down)
{
    if (virtual_key >= 0 && virtual_key <= 255)
        table[size_t(virtual_key)].store(down);
}

// Sets a key in a table; a sided modifier also sets its common key from both sides.
void change_held(std::array<std::atomic<bool>, 256>& table, const held_key_change& change)
{
    if (change.sided != 0) {
        set_in(table, change.sided, change.down);
        const int left = change.sided == vk_rshift     ? vk_lshift
                         : change.sided == vk_rcontrol ? vk_lcontrol
                         : change.sided == vk_rmenu    ? vk_lmenu
                                                       : change.sided;
        set_in(table, change.key, table[size_t(left)].load() || table[size_t(left + 1)].load());
    } else {
        set_in(table, change.key, change.down);
    }
}

bool is_extended(int glfw_key)
{
    switch (glfw_key) {
    case GLFW_KEY_RIGHT_CONTROL:
    case GLFW_KEY_RIGHT_ALT:
    case GLFW_KEY_INSERT:
    case GLFW_KEY_DELETE:
    case GLFW_KEY_HOME:
    case GLFW_KEY_END:
    case GLFW_KEY_PAGE_UP:
    case GLFW_KEY_PAGE_DOWN:
    case GLFW_KEY_LEFT:
    case GLFW_KEY_RIGHT:
    case GLFW_KEY_UP:
    case GLFW_KEY_DOWN:
    case GLFW_KEY_KP_ENTER:
    case GLFW_KEY_KP_DIVIDE:
    case GLFW_KEY_NUM_LOCK:
    case GLFW_KEY_PRINT_SCREEN:
    case GLFW_KEY_LEFT_SUPER:
    case GLFW_KEY_RIGHT_SUPER:
    case GLFW_KEY_MENU: return true;
    default: return false;
    }
}

// The specific left or right key of a modifier, 0 for other keys.
int sided_modifier(int glfw_key)
{
    switch (glfw_key) {
    case GLFW_KEY_LEFT_SHIFT: return vk_lshift;
    case GLFW_KEY_RIGHT_SHIFT: return vk_rshift;
    case GLFW_KEY_LEFT_CONTROL: return vk_lcontrol;
    case GLFW_KEY_RIGHT_CONTROL: return vk_rcontrol;
    case GLFW_KEY_LEFT_ALT: return vk_lmenu;
    case GLFW_KEY_RIGHT_ALT: return vk_rmenu;
    default: return 0;
    }
}

// The control character a key types on its own (Backspace, Tab, Enter, Escape) or with Ctrl (letters).
int control_character(int virtual_key, int mods)
{
    const bool ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    const bool alt = (mods & GLFW_MOD_ALT) != 0;
    if (alt)
        return 0;
    if (virtual_key == vk_back || virtual_key == vk_tab || virtual_key == vk_return || virtual_key == vk_escape)
        return virtual_key == vk_back ? 8 : virtual_key == vk_tab ? 9 : virtual_key == vk_return ? 13 : 27;
    if (ctrl && virtual_key >= 'A' && virtual_key <= 'Z')
        return virtual_key - 'A' + 1;
    return 0;
}

} // namespace input_translation_detail

bool is_key_down(int virtual_key)
{
    if (virtual_key < 0 || virtual_key > 255)
        return false;
    return input_translation_detail::key_table()[size_t(virtual_key)].load();
}

void set_key_down(int virtual_key, bool down)
{
    input_translation_detail::set_in(input_translation_detail::key_table(), virtual_key, down);
    input_translation_detail::set_in(input_translation_detail::arrival_table(), virtual_key, down);
}

void apply_key_change(const window_message& message)
{
    if (message.key_change.key != 0)
        input_translation_detail::change_held(input_translation_detail::key_table(), message.key_change);
}

int virtual_key_of_glfw_key(int key)
{
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return key; // '0'..'9'
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return key; // 'A'..'Z'
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F24)
        return vk_f1 + (key - GLFW_KEY_F1);
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9)
        return vk_numpad0 + (key - GLFW_KEY_KP_0);
    switch (key) {
    case GLFW_KEY_SPACE: return vk_space;
    case GLFW_KEY_APOSTROPHE: return vk_oem_7;
    case GLFW_KEY_COMMA: return vk_oem_comma;
    case GLFW_KEY_MINUS: return vk_oem_minus;
    case GLFW_KEY_PERIOD: return vk_oem_period;
    case GLFW_KEY_SLASH: return vk_oem_2;
    case GLFW_KEY_SEMICOLON: return vk_oem_1;
    case GLFW_KEY_EQUAL: return vk_oem_plus;
    case GLFW_KEY_LEFT_BRACKET: return vk_oem_4;
    case GLFW_KEY_BACKSLASH: return vk_oem_5;
    case GLFW_KEY_RIGHT_BRACKET: return vk_oem_6;
    case GLFW_KEY_GRAVE_ACCENT: return vk_oem_3;
    case GLFW_KEY_WORLD_1: return vk_oem_102;
    case GLFW_KEY_ESCAPE: return vk_escape;
    case GLFW_KEY_ENTER: return vk_return;
    case GLFW_KEY_TAB: return vk_tab;
    case GLFW_KEY_BACKSPACE: return vk_back;
    case GLFW_KEY_INSERT: return vk_insert;
    case GLFW_KEY_DELETE: return vk_delete;
    case GLFW_KEY_RIGHT: return vk_right;
    case GLFW_KEY_LEFT: return vk_left;
    case GLFW_KEY_DOWN: return vk_down;
    case GLFW_KEY_UP: return vk_up;
    case GLFW_KEY_PAGE_UP: return vk_prior;
    case GLFW_KEY_PAGE_DOWN: return vk_next;
    case GLFW_KEY_HOME: return vk_home;
    case GLFW_KEY_END: return vk_end;
    case GLFW_KEY_CAPS_LOCK: return vk_capital;
    case GLFW_KEY_SCROLL_LOCK: return vk_scroll;
    case GLFW_KEY_NUM_LOCK: return vk_numlock;
    case GLFW_KEY_PRINT_SCREEN: return vk_snapshot;
    case GLFW_KEY_PAUSE: return vk_pause;
    case GLFW_KEY_KP_DECIMAL: return vk_decimal;
    case GLFW_KEY_KP_DIVIDE: return vk_divide;
    case GLFW_KEY_KP_MULTIPLY: return vk_multiply;
    case GLFW_KEY_KP_SUBTRACT: return vk_subtract;
    case GLFW_KEY_KP_ADD: return vk_add;
    case GLFW_KEY_KP_ENTER: return vk_return;
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT: return vk_shift;
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL: return vk_control;
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT: return vk_menu;
    case GLFW_KEY_LEFT_SUPER: return vk_lwin;
    case GLFW_KEY_RIGHT_SUPER: return vk_rwin;
    case GLFW_KEY_MENU: return vk_apps;
    default: return 0;
    }
}

std::vector<window_message> translate_key(window_handle hwnd, int glfw_key, int scancode, int action, int mods)
{
    std::vector<window_message> messages;
    const int virtual_key = virtual_key_of_glfw_key(glfw_key);
    if (virtual_key == 0)
        return messages;
    const bool press = action != GLFW_RELEASE;
    const bool repeat = action == GLFW_REPEAT;

    // The arrival table follows the event first, so that the translation sees the key; readers see it
    // when the message is dispatched.
    held_key_change change;
    change.key = int16_t(virtual_key);
    change.sided = int16_t(input_translation_detail::sided_modifier(glfw_key));
    change.down = press;
    input_translation_detail::change_held(input_translation_detail::arrival_table(), change);

    const bool alt_held = input_translation_detail::arrived_down(vk_menu);
    // With Alt held (or Alt itself, or F10) Windows sends the system forms of the key messages.
    const bool system_form = (alt_held || virtual_key == vk_menu || virtual_key == vk_f1 + 9) &&
                             !input_translation_detail::arrived_down(vk_control);
    window_message message;
    message.hwnd = hwnd;
    message.message = press ? (system_form ? wm_syskeydown : wm_keydown) : (system_form ? wm_syskeyup : wm_keyup);
    message.wparam = wparam_t(virtual_key);
    lparam_t lparam = 1 | (lparam_t(scancode & 0xFF) << 16);
    if (input_translation_detail::is_extended(glfw_key))
        lparam |= key_extended_bit;
    if (alt_held)
        lparam |= key_context_bit;
    if (repeat || !press)
        lparam |= key_previous_bit;
    if (!press)
        lparam |= key_transition_bit;
    message.lparam = lparam;
    message.key_change = change;
    messages.push_back(message);

    if (press) {
        if (const int character = input_translation_detail::control_character(virtual_key, mods)) {
            window_message typed;
            typed.hwnd = hwnd;
            typed.message = wm_char;
            typed.wparam = wparam_t(character);
            typed.lparam = 1 | (lparam_t(scancode & 0xFF) << 16) | (repeat ? key_previous_bit : 0);
            messages.push_back(typed);
        }
    }
    return messages;
}

window_message translate_character(window_handle hwnd, unsigned code_point)
{
    window_message message;
    message.hwnd = hwnd;
    message.message = wm_char;
    message.wparam = code_point <= 0xFF ? wparam_t(code_point) : wparam_t('?');
    message.lparam = 1;
    return message;
}

uint32_t mouse_key_flags(const window_input_state& state)
{
    uint32_t flags = state.buttons;
    if (input_translation_detail::arrived_down(vk_shift))
        flags |= mk_shift;
    if (input_translation_detail::arrived_down(vk_control))
        flags |= mk_control;
    return flags;
}

window_message translate_button(window_handle hwnd, window_input_state& state, int glfw_button, int action,
                                uint64_t now_ms, int double_click_ms)
{
    // GLFW numbers the buttons left 0, right 1, middle 2.
    static constexpr uint32_t flag_of[3] = {mk_lbutton, mk_rbutton, mk_mbutton};
    static constexpr uint32_t down_of[3] = {wm_lbuttondown, wm_rbuttondown, wm_mbuttondown};
    static constexpr uint32_t up_of[3] = {wm_lbuttonup, wm_rbuttonup, wm_mbuttonup};
    static constexpr uint32_t double_of[3] = {wm_lbuttondblclk, wm_rbuttondblclk, wm_mbuttondblclk};
    window_message message;
    message.hwnd = hwnd;
    if (glfw_button < 0 || glfw_button > 2)
        return message; // message 0: nothing to deliver
    const size_t b = size_t(glfw_button);
    const bool press = action == GLFW_PRESS;
    if (press)
        state.buttons |= flag_of[b];
    else
        state.buttons &= ~flag_of[b];
    message.wparam = mouse_key_flags(state);
    message.lparam = make_lparam(state.cursor_x, state.cursor_y);
    if (!press) {
        message.message = up_of[b];
        return message;
    }
    const bool quick = state.last_press_button == glfw_button && !state.last_press_was_double &&
                       now_ms >= state.last_press_ms && now_ms - state.last_press_ms <= uint64_t(double_click_ms) &&
                       std::abs(state.cursor_x - state.last_press_x) <= 4 &&
                       std::abs(state.cursor_y - state.last_press_y) <= 4;
    message.message = quick ? double_of[b] : down_of[b];
    state.last_press_button = glfw_button;
    state.last_press_ms = now_ms;
    state.last_press_x = state.cursor_x;
    state.last_press_y = state.cursor_y;
    state.last_press_was_double = quick;
    return message;
}

window_message translate_cursor(window_handle hwnd, window_input_state& state, int x, int y)
{
    state.cursor_x = x;
    state.cursor_y = y;
    window_message message;
    message.hwnd = hwnd;
    message.message = wm_mousemove;
    message.wparam = mouse_key_flags(state);
    message.lparam = make_lparam(x, y);
    return message;
}

window_message translate_wheel(window_handle hwnd, const window_input_state& state, double notches, int window_x,
                               int window_y)
{
    window_message message;
    message.hwnd = hwnd;
    message.message = wm_mousewheel;
    const int delta = int(notches * wheel_delta);
    message.wparam = make_wheel_wparam(delta, mouse_key_flags(state));
    message.lparam = make_lparam(state.cursor_x + window_x, state.cursor_y + window_y);
    return message;
}

} // namespace vesk::gl
