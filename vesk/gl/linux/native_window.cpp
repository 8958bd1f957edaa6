#include "vesk/gl/linux/native_window.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_options.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/linux/glfw_window_system.h"
#include "vesk/threading/linux/handle_wait.h"
#include "vesk/timing/clock/clocks.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace vesk::gl {

namespace native_window_detail {

struct layer_state {
    bool running = false;
    std::set<native_window*> windows; // every native window with a GLFW window, surfaces included
    native_window* focused = nullptr;
    std::map<int, GLFWcursor*> cursors;
    std::shared_ptr<system::os_window_system> window_system;
};

layer_state& state()
{
    static layer_state* layer = new layer_state(); // lives to the end of the process: callbacks may run late
    return *layer;
}

std::mutex& queue_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::deque<window_message>& queue()
{
    static std::deque<window_message>* messages = new std::deque<window_message>();
    return *messages;
}

thread_local std::string last_glfw_error;

void on_glfw_error(int code, const char* description)
{
    last_glfw_error = std::string(description ? description : "") + " (GLFW error " + std::to_string(code) + ")";
}

std::atomic<uint64_t (*)()> input_clock{nullptr};

native_window* owner_of(GLFWwindow* window)
{
    return static_cast<native_window*>(glfwGetWindowUserPointer(window));
}

void enqueue(const window_message& message)
{
    if (message.message == 0 || message.hwnd == nullptr || message.hwnd->surface_only)
        return;
    std::lock_guard<std::mutex> lock(queue_mutex());
    queue().push_back(message);
}

void on_key(GLFWwindow* glfw, int key, int scancode, int action, int mods)
{
    for (const auto& message : translate_key(owner_of(glfw), key, scancode, action, mods))
        enqueue(message);
}

void on_char(GLFWwindow* glfw, unsigned code_point)
{
    enqueue(translate_character(owner_of(glfw), code_point));
}

void on_button(GLFWwindow* glfw, int button, int action, int)
{
    native_window* window = owner_of(glfw);
    enqueue(translate_button(window, window->input, button, action, native::input_clock_ms(),
                             gl_window_manager::double_click_time_ms));
}

void on_cursor(GLFWwindow* glfw, double x, double y)
{
    native_window* window = owner_of(glfw);
    enqueue(translate_cursor(window, window->input, int(x), int(y)));
}

void on_scroll(GLFWwindow* glfw, double, double y_offset)
{
    native_window* window = owner_of(glfw);
    int x = 0;
    int y = 0;
    glfwGetWindowPos(glfw, &x, &y);
    enqueue(translate_wheel(window, window->input, y_offset, x, y));
}

void on_size(GLFWwindow* glfw, int width, int height)
{
    enqueue({owner_of(glfw), wm_size, size_restored, make_lparam(width, height), {}});
}

void on_iconify(GLFWwindow* glfw, int iconified)
{
    int width = 0;
    int height = 0;
    glfwGetWindowSize(glfw, &width, &height);
    enqueue({owner_of(glfw),
             wm_size,
             iconified ? size_minimized : size_restored,
             iconified ? 0 : make_lparam(width, height),
             {}});
}

void on_focus(GLFWwindow* glfw, int focused)
{
    native_window* window = owner_of(glfw);
    if (focused)
        state().focused = window;
    else if (state().focused == window)
        state().focused = nullptr;
    enqueue({window, focused ? wm_setfocus : wm_killfocus, 0, 0, {}});
}

void on_close(GLFWwindow* glfw)
{
    // The window procedure decides what a close request does.
    glfwSetWindowShouldClose(glfw, GLFW_FALSE);
    enqueue({owner_of(glfw), wm_close, 0, 0, {}});
}

void set_context_hints(const context_config& config)
{
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    if (config.major > 0) {
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, config.major);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, config.minor);
        const bool profiles = config.major > 3 || (config.major == 3 && config.minor >= 2);
        glfwWindowHint(GLFW_OPENGL_PROFILE, !profiles     ? GLFW_OPENGL_ANY_PROFILE
                                            : config.core ? GLFW_OPENGL_CORE_PROFILE
                                                          : GLFW_OPENGL_COMPAT_PROFILE);
    }
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, config.debug ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, config.red);
    glfwWindowHint(GLFW_GREEN_BITS, config.green);
    glfwWindowHint(GLFW_BLUE_BITS, config.blue);
    glfwWindowHint(GLFW_ALPHA_BITS, config.alpha);
    glfwWindowHint(GLFW_DEPTH_BITS, config.depth);
    glfwWindowHint(GLFW_STENCIL_BITS, config.stencil);
    glfwWindowHint(GLFW_SAMPLES, config.samples);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
}

// A GLFW window for the native window's title, size and style with a context of config; null when refused.
GLFWwindow* make_glfw_window(const native_window& window, const context_config& config, GLFWwindow* share)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, (window.style & ws_popup) != 0 || window.surface_only ? GLFW_FALSE : GLFW_TRUE);
    set_context_hints(config);
    last_glfw_error.clear();
    if (window.width <= 0 || window.height <= 0) {
        last_glfw_error = "a window needs a width and a height above 0";
        return nullptr;
    }
    GLFWwindow* glfw = glfwCreateWindow(window.width, window.height, window.title.c_str(), nullptr, share);
    if (glfw == nullptr)
        return nullptr;
    glfwSetWindowUserPointer(glfw, const_cast<native_window*>(&window));
    if (!window.surface_only) {
        glfwSetWindowPos(glfw, window.x, window.y);
        glfwSetKeyCallback(glfw, on_key);
        glfwSetCharCallback(glfw, on_char);
        glfwSetMouseButtonCallback(glfw, on_button);
        glfwSetCursorPosCallback(glfw, on_cursor);
        glfwSetScrollCallback(glfw, on_scroll);
        glfwSetWindowSizeCallback(glfw, on_size);
        glfwSetWindowIconifyCallback(glfw, on_iconify);
        glfwSetWindowFocusCallback(glfw, on_focus);
        glfwSetWindowCloseCallback(glfw, on_close);
        if (window.visible)
            glfwShowWindow(glfw);
    }
    return glfw;
}

// Drops the queued messages of a window that goes, so that no message names a dead handle.
void forget_messages(native_window* window)
{
    std::lock_guard<std::mutex> lock(queue_mutex());
    auto& messages = queue();
    for (auto it = messages.begin(); it != messages.end();)
        it = it->hwnd == window ? messages.erase(it) : it + 1;
}

GLFWwindow* current_glfw()
{
    return state().running ? glfwGetCurrentContext() : nullptr;
}

} // namespace native_window_detail

namespace native {

std::recursive_mutex& native_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

context_config requested_config()
{
    const gl_debug_output options = config_singleton::instance()->get_gl_options();
    context_config config;
    config.major = options.context_version_major;
    config.minor = options.context_version_minor;
    config.core = options.use_core_paths;
    config.debug = options.debug_context;
    return config;
}

std::string last_error()
{
    return native_window_detail::last_glfw_error;
}

bool initialise()
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    auto& layer = native_window_detail::state();
    if (layer.running)
        return true;
    glfwSetErrorCallback(native_window_detail::on_glfw_error);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || glfwInit() != GLFW_TRUE) {
        VESK_LOG_ONCE(vesk::error, "gl.window",
                      std::string("No X display: GL windows and contexts cannot be created (") +
                          (display == nullptr || *display == '\0'
                               ? std::string("DISPLAY is not set")
                               : "the X server of DISPLAY=" + std::string(display) +
                                     " cannot be reached: " + native_window_detail::last_glfw_error) +
                          "). Start an X server or Xvfb and set DISPLAY.");
        return false;
    }
    layer.running = true;
    if (!system::os_window_system::installed()) {
        layer.window_system = make_glfw_window_system();
        system::os_window_system::install(layer.window_system);
    }
    return true;
}

bool is_available()
{
    return initialise();
}

void terminate_when_unused()
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    auto& layer = native_window_detail::state();
    if (!layer.running || !layer.windows.empty())
        return;
    if (layer.window_system && system::os_window_system::installed() == layer.window_system)
        system::os_window_system::install(nullptr);
    layer.window_system.reset();
    for (auto& [id, cursor] : layer.cursors)
        glfwDestroyCursor(cursor);
    layer.cursors.clear();
    glfwTerminate();
    layer.running = false;
    layer.focused = nullptr;
}

native_window* create_window(const std::string& title, int x, int y, int width, int height, uint32_t style, bool show,
                             const context_config& config, native_window* share_root)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    if (!initialise())
        return nullptr;
    auto* window = new native_window();
    window->title = title;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    window->style = style;
    window->visible = show || (style & ws_visible) != 0;
    GLFWwindow* share = share_root != nullptr ? share_root->glfw : nullptr;
    context_config made = config;
    window->glfw = native_window_detail::make_glfw_window(*window, made, share);
    if (window->glfw == nullptr && config.major > 0) {
        // The version asked for is refused: the window still gets the generic context.
        made = config;
        made.major = 0;
        made.minor = 0;
        made.core = false;
        window->glfw = native_window_detail::make_glfw_window(*window, made, share);
    }
    if (window->glfw == nullptr) {
        log_error << log_module("gl.window") << "gl_window : the window system refused the window \"" << title
                  << "\": " << native_window_detail::last_glfw_error << log_end();
        delete window;
        return nullptr;
    }
    window->config = made;
    native_window_detail::state().windows.insert(window);
    return window;
}

bool recreate_window(native_window* window, const context_config& config, native_window* share_root)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    if (window == nullptr || !native_window_detail::state().running)
        return false;
    if (window->glfw != nullptr && window->config == config)
        return true;
    // The new context shares with the old one of this window when it is the share root, so that the
    // objects made by the other contexts stay shared.
    GLFWwindow* share = share_root != nullptr && share_root != window ? share_root->glfw : window->glfw;
    GLFWwindow* replacement = native_window_detail::make_glfw_window(*window, config, share);
    if (replacement == nullptr)
        return false;
    if (window->glfw != nullptr) {
        if (glfwGetCurrentContext() == window->glfw)
            glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(window->glfw);
    }
    window->glfw = replacement;
    window->config = config;
    return true;
}

void destroy_window(native_window* window)
{
    if (window == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(native_mutex());
        auto& layer = native_window_detail::state();
        if (window->glfw != nullptr) {
            if (glfwGetCurrentContext() == window->glfw)
                glfwMakeContextCurrent(nullptr);
            glfwDestroyWindow(window->glfw);
            window->glfw = nullptr;
        }
        layer.windows.erase(window);
        if (layer.focused == window)
            layer.focused = nullptr;
    }
    native_window_detail::forget_messages(window);
    delete window;
}

native_context* create_context(native_window* window, const context_config& config, bool worker,
                               native_window* share_root)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    if (window == nullptr || !native_window_detail::state().running)
        return nullptr;
    install_debug_output_filter();
    auto* context = new native_context();
    context->config = config;
    native_window* surface = window;
    if (worker || window->context_taken) {
        // A second context on a window lives on a hidden surface of its own, in the same share group.
        native_window* root = share_root != nullptr ? share_root : window;
        surface = create_window("", 0, 0, 1, 1, ws_popup, false, config, root);
        if (surface == nullptr) {
            delete context;
            return nullptr;
        }
        surface->surface_only = true;
        context->owns_surface = true;
        context->config = surface->config;
        context->generic = surface->config.major == 0 && config.major > 0;
    } else if (!recreate_window(window, config, share_root)) {
        context_config generic = config;
        generic.major = 0;
        generic.minor = 0;
        generic.core = false;
        if (config.major == 0 || !recreate_window(window, generic, share_root)) {
            log_error << log_module("gl.context")
                      << "init() : the window system refused the GL context: " << native_window_detail::last_glfw_error
                      << log_end();
            delete context;
            return nullptr;
        }
        context->config = generic;
        context->generic = true;
    }
    context->surface = surface;
    surface->context_taken = true;
    surface->context = context;
    return context;
}

void delete_context(native_context* context)
{
    if (context == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    if (context->surface != nullptr) {
        if (native_window_detail::current_glfw() == context->surface->glfw && context->surface->glfw != nullptr)
            glfwMakeContextCurrent(nullptr);
        context->surface->context = nullptr;
        if (context->owns_surface)
            destroy_window(context->surface);
        else
            context->surface->context_taken = false;
    }
    delete context;
}

bool same_share_group(const native_context* first, const native_context* second)
{
    return first != nullptr && second != nullptr && first->surface != nullptr && second->surface != nullptr;
}

bool make_current(native_context* context)
{
    if (!native_window_detail::state().running)
        return context == nullptr;
    GLFWwindow* target = context != nullptr && context->surface != nullptr ? context->surface->glfw : nullptr;
    if (context != nullptr && target == nullptr)
        return false;
    native_window_detail::last_glfw_error.clear();
    glfwMakeContextCurrent(target);
    return glfwGetCurrentContext() == target && native_window_detail::last_glfw_error.empty();
}

native_context* current_context()
{
    GLFWwindow* current = native_window_detail::current_glfw();
    if (current == nullptr)
        return nullptr;
    // The context of a GLFW window is found through its native window: the one native_context on it.
    native_window* window = native_window_detail::owner_of(current);
    return window != nullptr ? window->context : nullptr;
}

bool swap_buffers(native_window* surface)
{
    if (surface == nullptr || surface->glfw == nullptr)
        return false;
    native_window_detail::last_glfw_error.clear();
    glfwSwapBuffers(surface->glfw);
    return native_window_detail::last_glfw_error.empty();
}

bool apply_swap_interval(int interval)
{
    if (native_window_detail::current_glfw() == nullptr)
        return false;
    native_window_detail::last_glfw_error.clear();
    glfwSwapInterval(interval);
    return native_window_detail::last_glfw_error.empty();
}

bool show(native_window* window, int command)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    if (window == nullptr || window->glfw == nullptr)
        return false;
    const bool was_visible = glfwGetWindowAttrib(window->glfw, GLFW_VISIBLE) == GLFW_TRUE;
    switch (command) {
    case sw_hide:
        glfwHideWindow(window->glfw);
        window->visible = false;
        break;
    case sw_minimize:
    case sw_showminimized: glfwIconifyWindow(window->glfw); break;
    case sw_maximize:
        glfwShowWindow(window->glfw);
        glfwMaximizeWindow(window->glfw);
        window->visible = true;
        break;
    default:
        if (command == sw_restore || command == sw_shownormal)
            glfwRestoreWindow(window->glfw);
        glfwShowWindow(window->glfw);
        window->visible = true;
        break;
    }
    return was_visible;
}

bool set_position(native_window* window, int x, int y, int width, int height, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    if (window == nullptr || window->glfw == nullptr)
        return false;
    if ((flags & swp_nomove) == 0) {
        window->x = x;
        window->y = y;
        glfwSetWindowPos(window->glfw, x, y);
    }
    if ((flags & swp_nosize) == 0) {
        if (width <= 0 || height <= 0)
            return false;
        window->width = width;
        window->height = height;
        glfwSetWindowSize(window->glfw, width, height);
    }
    return true;
}

bool focus(native_window* window)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    if (window == nullptr || window->glfw == nullptr)
        return false;
    glfwFocusWindow(window->glfw);
    return true;
}

bool is_focused(native_window* window)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    if (window == nullptr || window->glfw == nullptr)
        return false;
    return glfwGetWindowAttrib(window->glfw, GLFW_FOCUSED) == GLFW_TRUE ||
           native_window_detail::state().focused == window;
}

native_window* focused_window()
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    return native_window_detail::state().focused;
}

bool is_visible(native_window* window)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    return window != nullptr && window->glfw != nullptr && glfwGetWindowAttrib(window->glfw, GLFW_VISIBLE) == GLFW_TRUE;
}

bool is_iconified(native_window* window)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    return window != nullptr && window->glfw != nullptr &&
           glfwGetWindowAttrib(window->glfw, GLFW_ICONIFIED) == GLFW_TRUE;
}

bool get_origin(native_window* window, int& x, int& y)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    x = 0;
    y = 0;
    if (window == nullptr || window->glfw == nullptr)
        return false;
    int left = 0;
    int top = 0;
    glfwGetWindowPos(window->glfw, &x, &y);
    glfwGetWindowFrameSize(window->glfw, &left, &top, nullptr, nullptr);
    x -= left;
    y -= top;
    return true;
}

void set_cursor(native_window* window, int cursor_id, bool show)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    auto& layer = native_window_detail::state();
    if (window == nullptr || window->glfw == nullptr)
        return;
    // The standard cursors the window system has; the others show as the arrow.
    int shape = GLFW_ARROW_CURSOR;
    switch (cursor_id) {
    case cursor_ibeam: shape = GLFW_IBEAM_CURSOR; break;
    case cursor_cross: shape = GLFW_CROSSHAIR_CURSOR; break;
    case cursor_size_we: shape = GLFW_HRESIZE_CURSOR; break;
    case cursor_size_ns: shape = GLFW_VRESIZE_CURSOR; break;
    case cursor_hand: shape = GLFW_HAND_CURSOR; break;
    default: break;
    }
    GLFWcursor*& cursor = layer.cursors[shape];
    if (cursor == nullptr)
        cursor = glfwCreateStandardCursor(shape);
    glfwSetCursor(window->glfw, cursor);
    glfwSetInputMode(window->glfw, GLFW_CURSOR, show ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

std::vector<window_message> poll_messages()
{
    {
        std::lock_guard<std::recursive_mutex> lock(native_mutex());
        if (native_window_detail::state().running)
            glfwPollEvents();
    }
    std::lock_guard<std::mutex> lock(native_window_detail::queue_mutex());
    auto& messages = native_window_detail::queue();
    std::vector<window_message> taken(messages.begin(), messages.end());
    messages.clear();
    return taken;
}

namespace {
// The main thread waits in one poll on the window system's connection, a wake descriptor that any thread
// may signal, and the handles its owner added (sockets whose bytes it reads itself). An empty event of the
// window system would also end the wait, but costs a round trip through the display server.
int native_wake_handle()
{
    static const int handle = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return handle;
}

struct wait_handle {
    int handle = -1;
    std::function<void()> ready;
};

std::mutex& native_wait_handles_mutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<wait_handle>& native_wait_handles() // under native_wait_handles_mutex
{
    static std::vector<wait_handle> handles;
    return handles;
}

// Waits for the wake descriptor, the connection (when not -1) and the added handles; runs the ready
// functions of the handles that ended it.
void poll_wait(int connection, int timeout_ms)
{
    std::vector<pollfd> watched;
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(native_wait_handles_mutex());
        for (const wait_handle& entry : native_wait_handles()) {
            watched.push_back({entry.handle, POLLIN, 0});
            ready.push_back(entry.ready);
        }
    }
    const size_t own = watched.size();
    watched.push_back({native_wake_handle(), POLLIN, 0});
    if (connection >= 0)
        watched.push_back({connection, POLLIN, 0});
    // Messages that arrive in a stream are taken as they come: after a wait that a handle ended, the next one
    // looks again briefly before sleeping.
    static threading::handle_wait waiter;
    const int count =
        waiter.wait(watched.data(), watched.size(),
                    timeout_ms < 0 ? std::chrono::nanoseconds(-1) : std::chrono::milliseconds(timeout_ms));
    bool handle_ready = false;
    for (size_t i = 0; count > 0 && i < own; ++i)
        handle_ready = handle_ready || watched[i].revents != 0;
    waiter.set_busy(handle_ready);
    if (count <= 0)
        return;
    if (watched[own].revents != 0) {
        uint64_t signals = 0;
        [[maybe_unused]] const ssize_t taken = ::read(native_wake_handle(), &signals, sizeof(signals));
    }
    for (size_t i = 0; i < own; ++i)
        if (watched[i].revents != 0 && ready[i])
            ready[i]();
}
} // namespace

// Set while the main thread waits inside a window system that has no connection to poll (under the mutex).
std::mutex& native_glfw_wait_mutex()
{
    static std::mutex mutex;
    return mutex;
}
bool native_waiting_in_glfw = false;

void wake_waiting()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(native_wake_handle(), &one, sizeof(one));
    std::lock_guard<std::mutex> lock(native_glfw_wait_mutex());
    // The window system is initialised and stays so until that wait has ended.
    if (native_waiting_in_glfw)
        glfwPostEmptyEvent();
}

void add_wait_handle(int handle, std::function<void()> ready)
{
    if (handle < 0)
        return;
    std::lock_guard<std::mutex> lock(native_wait_handles_mutex());
    native_wait_handles().push_back({handle, std::move(ready)});
}

void remove_wait_handle(int handle)
{
    std::lock_guard<std::mutex> lock(native_wait_handles_mutex());
    std::erase_if(native_wait_handles(), [handle](const wait_handle& entry) { return entry.handle == handle; });
}

std::vector<window_message> wait_messages(int timeout_ms)
{
    {
        std::lock_guard<std::mutex> lock(native_window_detail::queue_mutex());
        if (!native_window_detail::queue().empty())
            return poll_messages();
    }
    if (timeout_ms > 0) {
        std::lock_guard<std::recursive_mutex> lock(native_mutex());
        const bool running = native_window_detail::state().running;
        const int connection = running ? window_system_connection() : -1;
        if (running && connection < 0) {
            // A window system without a connection to poll: its own wait, ended by an empty event.
            uint64_t signals = 0;
            {
                std::lock_guard<std::mutex> wait_lock(native_glfw_wait_mutex());
                native_waiting_in_glfw = ::read(native_wake_handle(), &signals, sizeof(signals)) <= 0;
            }
            if (native_waiting_in_glfw)
                glfwWaitEventsTimeout(timeout_ms / 1000.0);
            std::lock_guard<std::mutex> wait_lock(native_glfw_wait_mutex());
            native_waiting_in_glfw = false;
        } else if (connection < 0 || !window_system_events_queued()) {
            poll_wait(connection, timeout_ms);
        }
    }
    return poll_messages();
}

void post_message(const window_message& message)
{
    if (message.hwnd == nullptr)
        return;
    std::lock_guard<std::mutex> lock(native_window_detail::queue_mutex());
    native_window_detail::queue().push_back(message);
}

uint64_t input_clock_ms()
{
    auto clock = native_window_detail::input_clock.load();
    return clock != nullptr ? clock() : timing::get_milliseconds64();
}

void set_input_clock(uint64_t (*clock)())
{
    native_window_detail::input_clock.store(clock);
}

} // namespace native
} // namespace vesk::gl
