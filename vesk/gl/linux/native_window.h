#pragma once

// The window layer on X11: GLFW 3 windows with their GLX contexts stand in for the Win32 windows and WGL
// contexts of the design.
//
// What it implements:
// - native windows (popup windows have no frame), shown, hidden, moved, focused, minimised;
// - one GL context per native window (GLFW keeps each context with a window). A context asked for with
//   another pixel format, version, profile or debug flag than the window's current one re-creates the
//   window's GLFW window, keeping the native window, its handle and its place;
// - worker contexts on hidden 1x1 surfaces of their own;
// - sharing: every context is created in the share group of the share root (the first registered
//   window's context), so sharing is decided at creation, as GLX requires;
// - pixel formats: GLX frame-buffer configurations, identified by their GLX_FBCONFIG_ID;
// - events: GLFW callbacks become window messages (input_translation.h), queued and delivered by the
//   window manager's pump;
// - a GLFW-based implementation of the system's window-system interface (cursor, keyboard, displays),
//   installed when the layer starts.
// What it reports as unavailable: everything, when there is no X display (DISPLAY unset or unreachable):
// one ERROR line says so and windows then fail to be created. Floating-point window pixel formats exist
// in GLX but GLFW cannot ask for them: such a window gets 8-bit colour and an ERROR line.
//
// Threads: GLFW itself is not thread-safe; every call that touches GLFW's window state runs under
// native_mutex(). Making a context current and swapping run on the context's own thread without it.

#include "vesk/gl/gl_window_messages.h"
#include "vesk/gl/linux/input_translation.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct GLFWwindow;

namespace vesk::gl {

// What a GL context is created with.
struct context_config {
    int major = 0; // 0.0: no version asked, the window system's generic context
    int minor = 0;
    bool core = false;
    bool debug = false;
    int red = 8;
    int green = 8;
    int blue = 8;
    int alpha = 8;
    int depth = 16;
    int stencil = 0;
    int samples = 0;
    bool operator==(const context_config& other) const = default;
};

struct native_window {
    GLFWwindow* glfw = nullptr;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    uint32_t style = 0;
    bool visible = false;
    bool surface_only = false;         // a worker's hidden surface: no messages, not a gl_window
    context_config config;             // the context GLFW made with the window
    bool context_taken = false;        // a native_context uses this window's context
    native_context* context = nullptr; // that context
    window_input_state input;
    // The software swap group of this surface (software_swap_group.h).
    uint32_t swap_group = 0;
    uint32_t frame_count = 0;
    int swap_interval = 0;
    bool swap_interval_pending = false; // set while not current: applied by the next make_current
};

struct native_context {
    native_window* surface = nullptr; // the surface whose GLFW context this is
    bool owns_surface = false;        // a worker's hidden surface, destroyed with the context
    context_config config;
    bool generic = false; // the version asked for was refused: a generic context
};

namespace native {

// Recursive: create_window, create_context and the other entry points hold it around initialise (and
// create_context around create_window), which take it too.
std::recursive_mutex& native_mutex();

// The context the GL options ask for, with the default pixel format (RGBA 8 bits, depth 16).
context_config requested_config();
// The window system's last complaint on the calling thread.
std::string last_error();

// Starts the window system once per process; false (with one ERROR line naming DISPLAY) without one.
bool initialise();
bool is_available();
// Ends the window system when no native window is left (at the end of a test program, at shutdown).
void terminate_when_unused();

// Creates a native window with a context of config sharing with share_root's (null: none). Null when the
// window system refuses; the reason is logged.
native_window* create_window(const std::string& title, int x, int y, int width, int height, uint32_t style, bool show,
                             const context_config& config, native_window* share_root);
// Gives the window a context of config: re-creates the GLFW window when its context differs. False when
// the window system refuses (the window then keeps no context).
bool recreate_window(native_window* window, const context_config& config, native_window* share_root);
void destroy_window(native_window* window);

// A context on the window's own surface, or (worker) on a hidden surface of its own. When the version
// asked for is refused, a generic context is made instead and marked so. Null when both are refused.
native_context* create_context(native_window* window, const context_config& config, bool worker,
                               native_window* share_root);
void delete_context(native_context* context);
// Two contexts share objects when they were made in one share group: this layer makes every context in
// the share root's group, so any two existing contexts share.
bool same_share_group(const native_context* first, const native_context* second);

// null releases the calling thread's context.
bool make_current(native_context* context);
native_context* current_context();
bool swap_buffers(native_window* surface);
// Applies the swap interval to the calling thread's current context.
bool apply_swap_interval(int interval);

// Window operations (false or neutral values for a null window).
bool show(native_window* window, int command); // true when it was visible before
bool set_position(native_window* window, int x, int y, int width, int height, uint32_t flags);
bool focus(native_window* window);
bool is_focused(native_window* window);
native_window* focused_window();
bool is_visible(native_window* window);
bool is_iconified(native_window* window);
bool get_origin(native_window* window, int& x, int& y);
void set_cursor(native_window* window, int cursor_id, bool show);

// Events: polls the window system (the callbacks queue messages), then hands over every queued message.
std::vector<window_message> poll_messages();
// The same, after waiting up to timeout_ms for the window system's next event when nothing is queued (a
// plain sleep without a window system).
std::vector<window_message> wait_messages(int timeout_ms);
// Ends the current or next wait_messages wait at once (any thread).
void wake_waiting();
// Descriptors that also end a wait_messages wait when they become readable; ready runs on the waiting thread
// after such a wait (it must not block). Main thread; a handle is added once, removed before it is closed.
void add_wait_handle(int handle, std::function<void()> ready);
void remove_wait_handle(int handle);
// The window system's connection (-1 without one) and whether events wait in it already (the wait polls
// the connection itself; native_mutex held).
int window_system_connection();
bool window_system_events_queued();
void post_message(const window_message& message);

// The window-system extension string ("GLX_ARB_multisample ..."); empty without a window system.
std::string window_system_extensions();
// The GLX_FBCONFIG_ID of the first frame-buffer configuration of a context_type; -1 when none.
int choose_frame_buffer_config(int context_type);
// The colour, depth, stencil and sample sizes of a configuration; false for an unknown id.
bool describe_frame_buffer_config(int config_id, context_config& config, bool& floating_point);

// Milliseconds of the clock the double clicks are measured with (tests replace it).
uint64_t input_clock_ms();
void set_input_clock(uint64_t (*clock)());

} // namespace native
} // namespace vesk::gl
