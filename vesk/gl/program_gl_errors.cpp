#include "vesk/gl/program_gl_errors.h"

#include "vesk/core/assert.h"

#include <GL/glew.h>

namespace vesk::gl {

namespace program_gl_errors_detail {

const char* error_name(GLenum code)
{
    switch (code) {
    case 0x0500: return "GL_INVALID_ENUM";
    case 0x0501: return "GL_INVALID_VALUE";
    case 0x0502: return "GL_INVALID_OPERATION";
    case 0x0503: return "GL_STACK_OVERFLOW";
    case 0x0504: return "GL_STACK_UNDERFLOW";
    case 0x0505: return "GL_OUT_OF_MEMORY";
    case 0x0506: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case 0x0507: return "GL_CONTEXT_LOST";
    default: break;
    }
    VESK_ASSERT(false);
    return "UNKNOWN_GL_ERROR";
}

// More errors than GL can queue: a context that keeps reporting (a lost context) cannot hold the loop.
constexpr int max_errors_read = 64;

} // namespace program_gl_errors_detail

bool check_gl_errors(std::string& text)
{
    bool found = false;
    for (int i = 0; i < program_gl_errors_detail::max_errors_read; ++i) {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR)
            break;
        found = true;
        if (!text.empty())
            text += ' ';
        text += std::to_string(code) + "=" + program_gl_errors_detail::error_name(code);
    }
    return found;
}

void clear_gl_errors()
{
    for (int i = 0; i < program_gl_errors_detail::max_errors_read && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace vesk::gl
