#include "vesk/gl/program_stage.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/program_gl_errors.h"

#include <GL/glew.h>

namespace vesk::gl {

cg_stage_parameter* cg_stage::find_parameter(const std::string& name)
{
    const auto found = index_by_name.find(name);
    if (found == index_by_name.end() || found->second >= parameters.size())
        return nullptr;
    return &parameters[found->second];
}

void cg_stage::reset()
{
    loaded = false;
    if (cg_program != 0) {
        if (gl_context::current_native_context() != nullptr)
            glDeleteProgram(cg_program);
        cg_program = 0;
    }
    parameters.clear();
    index_by_name.clear();
}

void glsl_stage::reset()
{
    compiled = false;
    if (shader == 0)
        return;
    if (gl_context::current_native_context() != nullptr) {
        glDeleteShader(shader);
        std::string errors;
        if (check_gl_errors(errors))
            log_error << log_module("gl") << "Failed to delete shader in GLSL: " << errors << "." << log_end();
    }
    shader = 0;
}

} // namespace vesk::gl
