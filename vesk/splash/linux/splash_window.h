#pragma once

// The splash's window on X11: a native window of the GL layer (undecorated, never registered as a GL window,
// so the application's windows neither share with it nor route messages to it) with a GL context of its own.
// Drawing makes that context current, draws the picture with glDrawPixels (its brightness scaled by the
// alpha), swaps, and makes the context that was current before current again.
//
// Threads: the main thread.

#include "vesk/picture/picture.h"

#include <cstdint>
#include <string>

namespace vesk::gl {
struct native_window;
struct native_context;
} // namespace vesk::gl

namespace vesk::splash {

class splash_window {
public:
    // Makes the window centred on the primary display (the first the window system reports); is_open() is
    // false, with an ERROR line, when there is no window system.
    splash_window(int32_t width, int32_t height);
    ~splash_window();
    splash_window(const splash_window&) = delete;
    splash_window& operator=(const splash_window&) = delete;

    bool is_open() const { return window_ != nullptr && context_ != nullptr; }
    // Draws the picture (top row first) at alpha 0..255; false when the window is not open.
    bool draw(const picture::picture_rgba& image, int32_t alpha);
    void rectangle(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;

private:
    gl::native_window* window_ = nullptr;
    gl::native_context* context_ = nullptr;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace vesk::splash
