#include "vesk/gl/gl_extensions.h"

#include <GL/glew.h>

#include "vesk/core/log_stream.h"
#include "vesk/gl/linux/native_window.h"
#include "vesk/gl/program_gl_errors.h"

#include <atomic>
#include <sstream>

namespace vesk::gl {

namespace gl_extensions_detail {

std::atomic<bool> glew_first_call{true};
std::atomic<bool> glew_ready{false};

// The design names window-system extensions with the prefix "WGL_"; here the window system is GLX.
std::string window_system_name(const std::string& name)
{
    return name.rfind("WGL_", 0) == 0 ? "GLX_" + name.substr(4) : name;
}

bool has_word(const std::string& words, const std::string& word)
{
    std::istringstream list(words);
    std::string entry;
    while (list >> entry)
        if (entry == word)
            return true;
    return false;
}

} // namespace gl_extensions_detail

bool has_wgl_extension(const std::string& name)
{
    const std::string extensions = native::window_system_extensions();
    return !extensions.empty() &&
           gl_extensions_detail::has_word(extensions, gl_extensions_detail::window_system_name(name));
}

bool gl_extension_supported(const std::string& name)
{
    const std::string extensions = native::window_system_extensions();
    if (!extensions.empty())
        return gl_extensions_detail::has_word(extensions, gl_extensions_detail::window_system_name(name));
    if (native::current_context() == nullptr || glGetStringi == nullptr)
        return false;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (entry != nullptr && name == entry)
            return true;
    }
    return false;
}

bool init_glew()
{
    if (!gl_extensions_detail::glew_first_call.exchange(false))
        return false;
    // Core-profile contexts have no extension string: GLEW must load every entry point it knows.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // glewInit may leave an error of its extension query behind.
    clear_gl_errors();
    if (result != GLEW_OK) {
        log_error << log_module("gl") << "GLEW initialization failed"
                  << " (" << reinterpret_cast<const char*>(glewGetErrorString(result)) << ")" << log_end();
        return false;
    }
    gl_extensions_detail::glew_ready.store(true);
    log_info << log_module("gl") << "GLEW initialized successfully" << log_end();
    return true;
}

bool is_glew_initialized()
{
    return gl_extensions_detail::glew_ready.load();
}

} // namespace vesk::gl
