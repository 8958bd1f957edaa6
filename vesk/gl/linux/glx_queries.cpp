// The GLX questions of the window layer: the extension string and the frame-buffer configurations that
// stand in for WGL pixel formats. This file includes the X11 headers, whose macros (None, Bool, Status,
// Success...) must not reach other files: it is built outside the unity batches.
#include "vesk/gl/gl_context.h"
#include "vesk/gl/linux/native_window.h"

#define GLFW_INCLUDE_NONE
#include <GL/glx.h>
#include <GLFW/glfw3.h>

// GLFW's X11 connection (from its native-access interface, whose header also wants the XRandR headers).
extern "C" Display* glfwGetX11Display(void);

#include <vector>

namespace vesk::gl::native {

namespace {

Display* glx_display()
{
    return is_available() ? glfwGetX11Display() : nullptr;
}

} // namespace

int window_system_connection()
{
    Display* display = glx_display();
    return display != nullptr ? ConnectionNumber(display) : -1;
}

bool window_system_events_queued()
{
    Display* display = glx_display();
    // Also sends what the connection still holds, so that the server answers while the caller waits.
    return display != nullptr && XPending(display) > 0;
}

std::string window_system_extensions()
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    Display* display = glx_display();
    if (display == nullptr)
        return {};
    const char* text = glXQueryExtensionsString(display, DefaultScreen(display));
    return text != nullptr ? std::string(text) : std::string();
}

int choose_frame_buffer_config(int context_type)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    Display* display = glx_display();
    if (display == nullptr)
        return -1;
    // The design's pixel-format attribute lists, in GLX terms.
    std::vector<int> attributes = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                   GLX_DEPTH_SIZE,   16,   GLX_STENCIL_SIZE,  8,
                                   GLX_DOUBLEBUFFER, True};
    if (context_type == context_type_float16) {
        attributes.insert(attributes.end(), {GLX_RENDER_TYPE, GLX_RGBA_FLOAT_BIT_ARB, GLX_RED_SIZE, 16, GLX_GREEN_SIZE,
                                             16, GLX_BLUE_SIZE, 16, GLX_ALPHA_SIZE, 16});
    } else if (context_type == context_type_rgb10_a2) {
        attributes.insert(attributes.end(), {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 10, GLX_GREEN_SIZE, 10,
                                             GLX_BLUE_SIZE, 10, GLX_ALPHA_SIZE, 2});
    } else {
        attributes.insert(attributes.end(), {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                                             GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8});
        if (context_type == context_type_multisample)
            attributes.insert(attributes.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, 4});
    }
    attributes.push_back(None);
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes.data(), &count);
    int id = -1;
    if (configs != nullptr && count > 0)
        glXGetFBConfigAttrib(display, configs[0], GLX_FBCONFIG_ID, &id);
    if (configs != nullptr)
        XFree(configs);
    return id;
}

bool describe_frame_buffer_config(int config_id, context_config& config, bool& floating_point)
{
    std::lock_guard<std::recursive_mutex> lock(native_mutex());
    floating_point = false;
    Display* display = glx_display();
    if (display == nullptr || config_id < 0)
        return false;
    const int attributes[] = {GLX_FBCONFIG_ID, config_id, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count <= 0) {
        if (configs != nullptr)
            XFree(configs);
        return false;
    }
    auto read = [&](int attribute) {
        int value = 0;
        glXGetFBConfigAttrib(display, configs[0], attribute, &value);
        return value;
    };
    config.red = read(GLX_RED_SIZE);
    config.green = read(GLX_GREEN_SIZE);
    config.blue = read(GLX_BLUE_SIZE);
    config.alpha = read(GLX_ALPHA_SIZE);
    config.depth = read(GLX_DEPTH_SIZE);
    config.stencil = read(GLX_STENCIL_SIZE);
    config.samples = read(GLX_SAMPLE_BUFFERS) != 0 ? read(GLX_SAMPLES) : 0;
    floating_point = (read(GLX_RENDER_TYPE) & GLX_RGBA_FLOAT_BIT_ARB) != 0;
    XFree(configs);
    return true;
}

} // namespace vesk::gl::native
