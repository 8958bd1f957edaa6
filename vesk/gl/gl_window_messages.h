#pragma once

// The window layer's own vocabulary: handles, message numbers, virtual-key codes, show commands, window
// styles and position flags, with the numbers the design gives them (shortcut records store the key codes),
// and the key and mouse codes the window procedure hands on to the UI toolkit. The window layer of
// vesk/gl/linux produces these messages from the window system's events.

#include <cstdint>

namespace vesk::gl {

struct native_window;  // a window of the window system (vesk/gl/linux)
struct native_context; // a GL context of the window system (vesk/gl/linux)

using window_handle = native_window*;   // "hwnd": null while no native window exists
using device_context = native_window*;  // "hdc": the surface a context draws to
using context_handle = native_context*; // "hglrc": null while no context exists

using wparam_t = uint64_t;
using lparam_t = int64_t;
using lresult_t = int64_t;

// What the default window procedure hands the input handler (gl_window_manager.h) for a key message: the
// key went down or up.
enum class key_action : int32_t {
    down = 1,
    up = 3,
};

// What it reports of a mouse message: the button (none while dragging), and what happened. The numbers are
// the toolkit's own button and mouse-state codes, so its dispatcher takes them as they are.
enum class mouse_input_button : int32_t {
    none = -1, // a move with a button held
    left = 0,
    middle = 1, // and the wheel
    right = 2,
};
enum class mouse_input_action : int32_t {
    drag = -1, // a move with a button held
    press = 0,
    release = 1,
    double_click = 4, // left button only
    wheel_forward = 5,
    wheel_backward = 6,
};

// Window messages.
inline constexpr uint32_t wm_destroy = 0x0002;
inline constexpr uint32_t wm_size = 0x0005;
inline constexpr uint32_t wm_setfocus = 0x0007;
inline constexpr uint32_t wm_killfocus = 0x0008;
inline constexpr uint32_t wm_close = 0x0010;
inline constexpr uint32_t wm_keydown = 0x0100;
inline constexpr uint32_t wm_keyup = 0x0101;
inline constexpr uint32_t wm_char = 0x0102;
inline constexpr uint32_t wm_syskeydown = 0x0104;
inline constexpr uint32_t wm_syskeyup = 0x0105;
inline constexpr uint32_t wm_mousemove = 0x0200;
inline constexpr uint32_t wm_lbuttondown = 0x0201;
inline constexpr uint32_t wm_lbuttonup = 0x0202;
inline constexpr uint32_t wm_lbuttondblclk = 0x0203;
inline constexpr uint32_t wm_rbuttondown = 0x0204;
inline constexpr uint32_t wm_rbuttonup = 0x0205;
inline constexpr uint32_t wm_rbuttondblclk = 0x0206;
inline constexpr uint32_t wm_mbuttondown = 0x0207;
inline constexpr uint32_t wm_mbuttonup = 0x0208;
inline constexpr uint32_t wm_mbuttondblclk = 0x0209;
inline constexpr uint32_t wm_mousewheel = 0x020A;
inline constexpr uint32_t wm_mousehover = 0x02A1;

// wm_size kinds (wparam).
inline constexpr uint32_t size_restored = 0;
inline constexpr uint32_t size_minimized = 1;
inline constexpr uint32_t size_maximized = 2;

// Mouse-message key flags (wparam of button, move and wheel messages).
inline constexpr uint32_t mk_lbutton = 0x0001;
inline constexpr uint32_t mk_rbutton = 0x0002;
inline constexpr uint32_t mk_shift = 0x0004;
inline constexpr uint32_t mk_control = 0x0008;
inline constexpr uint32_t mk_mbutton = 0x0010;

// One notch of the mouse wheel.
inline constexpr int wheel_delta = 120;

// Key-message lparam bits: repeat count in bits 0-15, scan code in 16-23, then these.
inline constexpr lparam_t key_extended_bit = lparam_t(1) << 24;
inline constexpr lparam_t key_context_bit = lparam_t(1) << 29;    // Alt was held
inline constexpr lparam_t key_previous_bit = lparam_t(1) << 30;   // the key was already down (auto-repeat)
inline constexpr lparam_t key_transition_bit = lparam_t(1) << 31; // set for key releases

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
inline constexpr int vk_lbutton = 0x01;
inline constexpr int vk_rbutton = 0x02;
inline constexpr int vk_cancel = 0x03;
inline constexpr int vk_mbutton = 0x04;
inline constexpr int vk_back = 0x08;
inline constexpr int vk_tab = 0x09;
inline constexpr int vk_clear = 0x0C;
inline constexpr int vk_return = 0x0D;
inline constexpr int vk_shift = 0x10;
inline constexpr int vk_control = 0x11;
inline constexpr int vk_menu = 0x12; // Alt
inline constexpr int vk_pause = 0x13;
inline constexpr int vk_capital = 0x14;
inline constexpr int vk_escape = 0x1B;
inline constexpr int vk_space = 0x20;
inline constexpr int vk_prior = 0x21;
inline constexpr int vk_next = 0x22;
inline constexpr int vk_end = 0x23;
inline constexpr int vk_home = 0x24;
inline constexpr int vk_left = 0x25;
inline constexpr int vk_up = 0x26;
inline constexpr int vk_right = 0x27;
inline constexpr int vk_down = 0x28;
inline constexpr int vk_snapshot = 0x2C;
inline constexpr int vk_insert = 0x2D;
inline constexpr int vk_delete = 0x2E;
inline constexpr int vk_lwin = 0x5B;
inline constexpr int vk_rwin = 0x5C;
inline constexpr int vk_apps = 0x5D;
inline constexpr int vk_numpad0 = 0x60; // vk_numpad0 + n for the keypad digit n
inline constexpr int vk_multiply = 0x6A;
inline constexpr int vk_add = 0x6B;
inline constexpr int vk_separator = 0x6C;
inline constexpr int vk_subtract = 0x6D;
inline constexpr int vk_decimal = 0x6E;
inline constexpr int vk_divide = 0x6F;
inline constexpr int vk_f1 = 0x70; // vk_f1 + n - 1 for F<n>, up to F24
inline constexpr int vk_f9 = 0x78;
inline constexpr int vk_f11 = 0x7A;
inline constexpr int vk_f24 = 0x87;
inline constexpr int vk_numlock = 0x90;
inline constexpr int vk_scroll = 0x91;
inline constexpr int vk_lshift = 0xA0;
inline constexpr int vk_rshift = 0xA1;
inline constexpr int vk_lcontrol = 0xA2;
inline constexpr int vk_rcontrol = 0xA3;
inline constexpr int vk_lmenu = 0xA4;
inline constexpr int vk_rmenu = 0xA5;
inline constexpr int vk_oem_1 = 0xBA;      // ;:
inline constexpr int vk_oem_plus = 0xBB;   // =+
inline constexpr int vk_oem_comma = 0xBC;  // ,<
inline constexpr int vk_oem_minus = 0xBD;  // -_
inline constexpr int vk_oem_period = 0xBE; // .>
inline constexpr int vk_oem_2 = 0xBF;      // /?
inline constexpr int vk_oem_3 = 0xC0;      // `~
inline constexpr int vk_oem_4 = 0xDB;      // [{
inline constexpr int vk_oem_5 = 0xDC;      // \|
inline constexpr int vk_oem_6 = 0xDD;      // ]}
inline constexpr int vk_oem_7 = 0xDE;      // '"
inline constexpr int vk_oem_102 = 0xE2;    // the extra key of 102-key keyboards

// Show commands (gl_window::show).
inline constexpr int sw_hide = 0;
inline constexpr int sw_shownormal = 1;
inline constexpr int sw_showminimized = 2;
inline constexpr int sw_maximize = 3;
inline constexpr int sw_show = 5;
inline constexpr int sw_minimize = 6;
inline constexpr int sw_restore = 9;

// Window styles (the gl_window constructor). A popup window has no frame.
inline constexpr uint32_t ws_overlapped = 0x00000000;
inline constexpr uint32_t ws_popup = 0x80000000;
inline constexpr uint32_t ws_visible = 0x10000000;
inline constexpr uint32_t ws_clipsiblings = 0x04000000;
inline constexpr uint32_t ws_clipchildren = 0x02000000;
inline constexpr uint32_t ws_caption = 0x00C00000;
inline constexpr uint32_t ws_thickframe = 0x00040000;

// gl_window::set_position flags.
inline constexpr uint32_t swp_nosize = 0x0001;
inline constexpr uint32_t swp_nomove = 0x0002;
inline constexpr uint32_t swp_nozorder = 0x0004;

// Cursor ids of the system's standard set (those the window system has a shape for).
inline constexpr int cursor_arrow = 32512;
inline constexpr int cursor_ibeam = 32513;
inline constexpr int cursor_cross = 32515;
inline constexpr int cursor_size_we = 32644;
inline constexpr int cursor_size_ns = 32645;
inline constexpr int cursor_hand = 32649;

// Packing of two signed 16-bit values into an lparam, as the messages carry positions and sizes.
inline constexpr lparam_t make_lparam(int low, int high)
{
    return lparam_t((uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
}
inline constexpr int get_x_lparam(lparam_t lparam)
{
    return int(int16_t(uint16_t(lparam & 0xFFFF)));
}
inline constexpr int get_y_lparam(lparam_t lparam)
{
    return int(int16_t(uint16_t((lparam >> 16) & 0xFFFF)));
}
// Wheel messages carry the key flags in the low word and the signed wheel delta in the high word.
inline constexpr wparam_t make_wheel_wparam(int delta, uint32_t key_flags)
{
    return wparam_t(uint16_t(key_flags)) | (wparam_t(uint16_t(delta)) << 16);
}
inline constexpr int get_wheel_delta(wparam_t wparam)
{
    return int(int16_t(uint16_t((wparam >> 16) & 0xFFFF)));
}

} // namespace vesk::gl
