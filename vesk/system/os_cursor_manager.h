#pragma once

// The mouse cursor tools, a process-wide record created on first use. They act through the window
// layer (os_window_system); without one they answer "not available" in the log, report the position
// 0, 0 and return false or 0.
// Threads: main thread only (instance() takes no lock).
namespace vesk::system {

class cursor_manager {
public:
    static cursor_manager* instance();
    static void destroy(); // at shutdown, once

    void get_cursor_position(int& x, int& y);
    bool set_cursor_position(int x, int y);
    // Relative to the window's top-left corner, frame included.
    void set_cursor_position_in_window(int x, int y, void* window);
    // Shows cursor `id` on the active window and returns the previous one. The ids of the system's
    // standard cursors come from the window system, every other id from the program's own cursors.
    int set_cursor(int id);
    void hide_cursor();
    void show_cursor();

    // 32512 to 32516 and 32642 to 32651, except 32647 (the program's own hand cursor).
    static bool is_system_cursor(int id);

private:
    cursor_manager() = default;
    static cursor_manager* instance_;
};

} // namespace vesk::system
