#pragma once

// The process-wide record of the GL windows: the two window classes, the registry of live windows in
// creation order (its first entry is the shared window whose context every other context shares), the
// class window procedure that routes each message to its window, the message pump, and the global input
// lock.
//
// Threads: the registry from any thread under registry_mutex(); the pump, window_event_callback and the
// input lock on the thread that owns the windows (the main thread); set_input_handler on the main thread
// before the windows are pumped.

#include "vesk/core/singleton.h"
#include "vesk/gl/gl_window_messages.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace vesk::gl {

class gl_window;

// Where the default window procedure delivers input: the UI toolkit installs its dispatchers here.
//   key(virtual_key, action)         the key went down or up
//   character(c)                     a typed character (Latin-1; '?' for others), also while input is locked
//   mouse(x, y, button, action)      a press, release, double click, wheel turn or move with a button held
//   hover(x, y)                      the mouse moved with no button held
struct window_input_handler {
    std::function<void(int virtual_key, key_action action)> key;
    std::function<void(char character)> character;
    std::function<void(int x, int y, mouse_input_button button, mouse_input_action action)> mouse;
    std::function<void(int x, int y)> hover;
};

class gl_window_manager : public singleton<gl_window_manager> {
    friend class singleton<gl_window_manager>;

public:
    static constexpr const char* window_class_name = "vesk_gl_window_class";
    static constexpr const char* window_class_no_cursor_name = "vesk_gl_window_class_no_cursor";
    // Two presses of a button within this time make a double click.
    static constexpr int double_click_time_ms = 200;

    // Registers both window classes unless already registered; true when they are. Without a window
    // system it logs "unable to register vesk_gl_window_class" (INFO) and returns false.
    bool register_classes();
    bool classes_registered() const { return classes_registered_.load(); }

    // The registry. Hold the mutex across a walk and while creating windows or worker contexts.
    std::recursive_mutex& registry_mutex() { return registry_mutex_; }
    void add_window(gl_window* window);
    // Removes the first entry whose handle is hwnd; false when none.
    bool remove_window(window_handle hwnd);
    std::vector<gl_window*> windows();
    // The first registered window (the shared window); null when none.
    gl_window* main_window();
    gl_window* find_window(window_handle hwnd);

    // The class window procedure: the first registered window with that handle gets the message; an
    // unhandled message, or one for an unknown window, goes to def_window_proc. Exceptions are logged.
    static lresult_t window_event_callback(window_handle hwnd, uint32_t message, wparam_t wparam, lparam_t lparam);
    // What happens to a message nobody handled: nothing (returns 0).
    static lresult_t def_window_proc(window_handle hwnd, uint32_t message, wparam_t wparam, lparam_t lparam);

    // Turns a mouse message into a mouse or hover event (nothing while input is locked). window_x and
    // window_y turn the wheel's screen position into a window position.
    void translate_mouse(uint32_t message, wparam_t wparam, lparam_t lparam, int window_x, int window_y);

    bool is_input_locked() const { return input_locked_.load(); }
    void set_input_locked(bool locked) { input_locked_.store(locked); }
    void set_input_handler(window_input_handler handler);
    window_input_handler input_handler();

    // Takes the window system's pending events and dispatches them to the windows; false once the quit
    // message was posted (the message loop then ends).
    bool pump_messages();
    // The same, after waiting up to timeout_ms for the next event when none is pending (the main loop waits
    // here for its next frame instead of spinning).
    bool wait_messages(int timeout_ms);
    // Ends the main thread's current or next wait in wait_messages at once; any thread may call it.
    static void wake_waiting();
    // A descriptor that also ends the wait when it becomes readable (a socket whose bytes the main thread
    // reads itself); ready runs on the waiting thread after that wait and must not block. Main thread; remove
    // the handle before it is closed.
    static void add_wait_handle(int handle, std::function<void()> ready);
    static void remove_wait_handle(int handle);
    // Asks the message loop to end with this exit code.
    static void post_quit_message(int exit_code);
    bool quit_posted() const { return quit_posted_.load(); }
    int exit_code() const { return exit_code_.load(); }
    void clear_quit() { quit_posted_.store(false); }
    // Ends the window system once no window is left (the last step of GL teardown).
    void end_window_system();
    // Queues a message for the next pump, as the window system's own events are (input replays, tests).
    static void post_message(window_handle hwnd, uint32_t message, wparam_t wparam, lparam_t lparam);

private:
    gl_window_manager();
    ~gl_window_manager();

    std::atomic<bool> classes_registered_{false};
    // Recursive: the gl_window constructor holds it around main_window and add_window, which take it too.
    std::recursive_mutex registry_mutex_;
    std::vector<gl_window*> windows_;
    std::atomic<bool> input_locked_{false};
    std::mutex handler_mutex_;
    window_input_handler handler_;
    std::atomic<bool> quit_posted_{false};
    std::atomic<int> exit_code_{0};
};

} // namespace vesk::gl
