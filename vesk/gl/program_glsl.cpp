#include "vesk/gl/program_glsl.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/program_gl_errors.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

namespace vesk::gl {

bool glsl_program::collect_uniforms()
{
    if (gl_program == 0)
        return false;
    std::string errors;
    clear_gl_errors();
    GLint max_length = 0;
    glGetProgramiv(gl_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &max_length);
    if (check_gl_errors(errors)) {
        log_error << log_module("gl") << "Failed to retrieve max uniform length in GLSL: " << errors << "."
                  << log_end();
        return false;
    }
    std::vector<char> name(static_cast<size_t>(std::max(max_length, 1)), '\0');
    GLint count = 0;
    glGetProgramiv(gl_program, GL_ACTIVE_UNIFORMS, &count);
    if (check_gl_errors(errors)) {
        log_error << log_module("gl") << "Failed to retrieve number of active GLSL uniforms: " << errors << "."
                  << log_end();
        return false;
    }
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        std::fill(name.begin(), name.end(), '\0');
        glGetActiveUniform(gl_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                           name.data());
        if (check_gl_errors(errors)) {
            log_error << log_module("gl") << "Failed to retrieve GLSL uniform #" << i << ": " << errors << "."
                      << log_end();
            return false;
        }
        uniforms[name.data()] = static_cast<uint32_t>(i);
    }
    return true;
}

void glsl_program::reset()
{
    uniforms_ok = false;
    if (gl_program != 0 && gl_context::current_native_context() != nullptr)
        glDeleteProgram(gl_program);
    gl_program = 0;
    uniforms.clear();
}

} // namespace vesk::gl
