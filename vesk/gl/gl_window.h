#pragma once

// A native window that owns exactly one GL context. The base of the application's output and UI windows
// (which override wnd_proc) and of the hidden auxiliary windows: the 256x256 shared window the application
// makes first (every later context shares its objects), off-screen windows and the "dummy window" through
// which a pixel format is chosen.
//
// Threads: a window is created, pumped and destroyed on one thread (the main thread for the visible
// ones); create_offscreen_window from any thread (it holds the registry mutex for its whole run).

#include "vesk/gl/gl_context.h"
#include "vesk/gl/gl_window_messages.h"

#include <cstdint>
#include <string>

namespace vesk::gl {

class gl_window_base {
public:
    virtual ~gl_window_base() = default;
    virtual bool destroy() = 0;
    virtual bool is_created() const = 0;
    virtual window_handle get_hwnd() const = 0;
    virtual bool create(bool vsync, int context_type, bool make_current) = 0;
    virtual gl_context* get_context() = 0;
    virtual bool show(int command) = 0;
    virtual void set_visible(bool visible) = 0;
    virtual bool is_foreground() const = 0;
    virtual bool bring_to_foreground() = 0;
    virtual bool set_position(int x, int y, int width, int height, uint32_t flags) = 0;
    virtual void get_position(int& x, int& y, int& width, int& height) const = 0;
    virtual void update() = 0;
    virtual window_handle set_focus() = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_minimised() const = 0;
};

class gl_window : public gl_window_base {
public:
    // Creates the native window (style: ws_* flags; a popup has no frame) and, when show is set, shows it.
    // A failed creation logs "unable to create gl_window" and leaves is_created() false. The GL context is
    // made by create().
    gl_window(const std::string& title, int x, int y, int width, int height, uint32_t style, bool show);
    ~gl_window() override;
    gl_window(const gl_window&) = delete;
    gl_window& operator=(const gl_window&) = delete;

    // Destroys the context, then the native window; true when a native window existed and went.
    bool destroy() override;
    bool is_created() const override { return hwnd_ != nullptr; }
    window_handle get_hwnd() const override { return hwnd_; }
    // Initialises the context with the pixel format of context_type. With make_current the context is made
    // current, cleared to opaque black and presented once. True when the context exists afterwards.
    bool create(bool vsync, int context_type, bool make_current) override;
    gl_context* get_context() override { return &context_; }
    // sw_hide, sw_show, sw_shownormal, sw_restore, sw_minimize, sw_showminimized, sw_maximize; true when
    // the window was visible before.
    bool show(int command) override;
    void set_visible(bool visible) override;
    bool is_foreground() const override;
    bool bring_to_foreground() override;
    // Stores the rectangle, then moves and sizes the window (swp_nomove and swp_nosize honoured).
    bool set_position(int x, int y, int width, int height, uint32_t flags) override;
    // The last requested rectangle, not the window system's.
    void get_position(int& x, int& y, int& width, int& height) const override;
    // Fits the window to the first part of the first display; keeps its rectangle when none is reported.
    void update() override;
    // Gives the keyboard focus to the window; returns the window that had it (null when none).
    window_handle set_focus() override;
    bool is_visible() const override;
    bool is_minimised() const override;

    // Handles one window message; true when handled. The default turns keys, characters and mouse messages
    // into the UI toolkit's key and mouse events (see gl_window_manager), with the input lock
    // (Ctrl+Shift+Alt+F11), and posts the quit message on wm_close and wm_destroy.
    virtual bool wnd_proc(uint32_t message, wparam_t wparam, lparam_t lparam);

    // A hidden 256x256 window whose context shares with the first registered window's; owned by the
    // caller; null when no window is registered.
    static gl_window* create_offscreen_window(int context_type, bool make_current);

    const std::string& get_title() const { return title_; }

private:
    std::string title_;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    window_handle hwnd_ = nullptr;
    gl_context context_;
};

} // namespace vesk::gl
