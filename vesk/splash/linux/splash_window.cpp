#include "vesk/splash/linux/splash_window.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_window_messages.h"
#include "vesk/gl/linux/native_window.h"
#include "vesk/system/os_window_system.h"

#include <GL/glew.h>

#include <vector>

namespace vesk::splash {

splash_window::splash_window(int32_t width, int32_t height) : width_(width), height_(height)
{
    std::lock_guard<std::recursive_mutex> lock(gl::native::native_mutex());
    if (!gl::native::initialise())
        return;
    // Centred on the primary display; the window system reports the displays once it runs.
    if (const auto displays = system::os_window_system::installed(); displays) {
        const auto modes = displays->attached_displays();
        if (!modes.empty()) {
            x_ = modes.front().x + (modes.front().width - width) / 2;
            y_ = modes.front().y + (modes.front().height - height) / 2;
        }
    }
    // A generic context: the splash draws with GL 1 calls whatever profile the application asks for.
    const gl::context_config config;
    // No title, as the design's splash: a window manager lists it under no name.
    window_ =
        gl::native::create_window("", x_, y_, width, height, gl::ws_popup | gl::ws_visible, true, config, nullptr);
    if (window_ == nullptr)
        return;
    context_ = gl::native::create_context(window_, config, false, nullptr);
    if (context_ == nullptr) {
        log_error << log_module("splash")
                  << "splash_screen : no GL context for the splash window: " << gl::native::last_error() << log_end();
    }
}

splash_window::~splash_window()
{
    std::lock_guard<std::recursive_mutex> lock(gl::native::native_mutex());
    if (context_ != nullptr) {
        gl::native_context* previous = gl::native::current_context();
        if (previous == context_)
            gl::native::make_current(nullptr);
        gl::native::delete_context(context_);
    }
    if (window_ != nullptr)
        gl::native::destroy_window(window_);
}

bool splash_window::draw(const picture::picture_rgba& image, int32_t alpha)
{
    if (!is_open())
        return false;
    gl::native_context* previous = gl::native::current_context();
    if (!gl::native::make_current(context_))
        return false;
    glViewport(0, 0, width_, height_);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!image.empty() && alpha > 0) {
        const float scale = static_cast<float>(alpha) / 255.0f;
        glPixelTransferf(GL_RED_SCALE, scale);
        glPixelTransferf(GL_GREEN_SCALE, scale);
        glPixelTransferf(GL_BLUE_SCALE, scale);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width_, 0, height_, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The picture is top row first; GL draws from the bottom row up: raster at the top, zoomed downwards.
        glRasterPos2i(0, height_);
        glPixelZoom(1.0f, -1.0f);
        glDrawPixels(image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.data());
        glPixelZoom(1.0f, 1.0f);
        glPixelTransferf(GL_RED_SCALE, 1.0f);
        glPixelTransferf(GL_GREEN_SCALE, 1.0f);
        glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    }
    const bool swapped = gl::native::swap_buffers(window_);
    gl::native::make_current(previous);
    return swapped;
}

void splash_window::rectangle(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

} // namespace vesk::splash
