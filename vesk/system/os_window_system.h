#pragma once

#include <memory>
#include <vector>

// What the cursor, keyboard and display tools ask of the window layer. The window layer (GLFW on X11)
// stands above this component, so it installs its implementation at start-up with
// os_window_system::install; until then every tool answers "not available" through the log and
// returns its neutral value.
// Threads: install on the main thread before the tools are used; the tools run on the main thread.
namespace vesk::system {

// The held state of the modifier keys.
struct key_modifiers_state {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// The current mode of one display attached to the desktop.
struct display_mode {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

class os_window_system {
public:
    virtual ~os_window_system() = default;

    // Required: every operation, each returning false when the window system refuses it.
    virtual bool get_cursor_position(int& x, int& y) = 0;
    virtual bool set_cursor_position(int x, int y) = 0;
    virtual bool get_window_origin(void* window, int& x, int& y) = 0; // top-left corner, frame included
    // Shows cursor `id` (from the system's standard set, or from the program's own cursors when
    // from_program is set) on the active window; returns the previous cursor's id.
    virtual int set_cursor(int id, bool from_program) = 0;
    virtual bool is_cursor_shown() = 0;
    virtual void show_cursor(bool show) = 0;
    virtual key_modifiers_state get_key_modifiers() = 0;
    virtual void set_key_modifiers(bool ctrl, bool shift, bool alt) = 0;
    virtual bool send_key(int virtual_key, bool press) = 0; // one synthetic key event
    // The displays attached to the desktop, mirrors left out, in enumeration order.
    virtual std::vector<display_mode> attached_displays() = 0;

    // Optional.
    // Whether a key is held, by virtual-key code; the sided modifier codes (left Alt, right Shift, ...) tell
    // the two sides apart. The default knows no keys.
    virtual bool is_key_down(int virtual_key)
    {
        (void)virtual_key;
        return false;
    }

    // The implementation the tools use; null removes it.
    static void install(std::shared_ptr<os_window_system> implementation);
    static std::shared_ptr<os_window_system> installed();
};

} // namespace vesk::system
