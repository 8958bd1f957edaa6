#include "vesk/gl/program.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/program_gl_errors.h"
#include "vesk/gl/program_pipeline.h"
#include "vesk/gl/shaders/shader_uniforms.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

namespace vesk::gl {

namespace program_detail {

std::string info_log(GLuint object, bool is_program)
{
    GLint length = 0;
    if (is_program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
    if (is_program)
        glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    else
        glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

bool verbose()
{
    return config_singleton::instance()->get_gl_options().verbose;
}

void log_two_lines(const char* first, const std::string& second)
{
    log_error << log_module("gl") << first << log_end();
    log_error << log_module("gl") << second << log_end();
}

} // namespace program_detail

program::program() = default;

program::~program()
{
    *cg_ready = false;
    linked->reset();
    vertex.cg->reset();
    vertex.glsl->reset();
    fragment.cg->reset();
    fragment.glsl->reset();
}

shader_lang program::effective_language() const
{
    return lang == shader_lang::Cg || lang == shader_lang::GLSL ? lang : default_shader_lang();
}

bool program::uses_language(shader_lang language) const
{
    return language == effective_language();
}

bool program::compile_stage(program_stage& stage, shader_lang language, shader_stage kind, const std::string& source,
                            const std::string& entry_point)
{
    assert_check(language != shader_lang::default_, "lang != shader_lang::default_", __FILE__, __LINE__,
                 "Invalid shader language.");
    if (stage.kind != shader_stage::undefined && stage.kind != kind) {
        log_error << log_module("gl") << "Attempting to switch shader type, from " << shader_stage_to_string(stage.kind)
                  << " to " << shader_stage_to_string(kind) << "." << log_end();
        VESK_ASSERT(false);
        return false;
    }
    switch (language) {
    case shader_lang::GLSL: return compile_glsl(stage, kind, source, entry_point);
    case shader_lang::Cg: return compile_cg(stage, kind, source, entry_point);
    case shader_lang::default_: break;
    }
    VESK_ASSERT(false);
    return false;
}

bool program::compile_glsl(program_stage& stage, shader_stage kind, const std::string& source,
                           const std::string& entry_point)
{
    if (entry_point != "main") {
        log_error << log_module("gl") << "GLSL shaders only accept 'main' as they entry_point." << log_end();
        return false;
    }
    // A fresh shader object: the stage's own keeps its last good compilation when this one fails.
    const GLuint shader = glCreateShader(shader_stage_to_gl(kind));
    if (shader == 0) {
        std::string errors;
        check_gl_errors(errors);
        program_detail::log_two_lines("Failed to compile GLSL shader:", "no shader object for the " +
                                                                            shader_stage_to_string(kind) + " stage (" +
                                                                            errors + ")");
        return false;
    }
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        program_detail::log_two_lines("Failed to compile GLSL shader:", program_detail::info_log(shader, false));
        glDeleteShader(shader);
        return false;
    }
    stage.glsl->reset();
    stage.kind = kind;
    stage.glsl->compiled = true;
    stage.glsl->shader = shader;
    return true;
}

bool program::compile_cg(program_stage& stage, shader_stage kind, const std::string& source,
                         const std::string& entry_point)
{
    // The vertex profile for vertex stages, the fragment profile for every other kind.
    const GLenum type = kind == shader_stage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
    const std::string text = with_entry_point(source, entry_point);
    const char* sources[] = {text.c_str()};
    const GLuint created = glCreateShaderProgramv(type, 1, sources);
    GLint linked_status = GL_FALSE;
    if (created != 0)
        glGetProgramiv(created, GL_LINK_STATUS, &linked_status);
    if (linked_status != GL_TRUE) {
        program_detail::log_two_lines("Failed to compile Cg shader:",
                                      created != 0 ? program_detail::info_log(created, true) : std::string());
        if (created != 0)
            glDeleteProgram(created);
        clear_gl_errors();
        return false;
    }
    cg_stage& cg = *stage.cg;
    for (const uniform_declaration& declaration : parse_uniform_declarations(source)) {
        cg.index_by_name[declaration.name] = static_cast<uint32_t>(cg.parameters.size());
        cg.parameters.push_back(
            {declaration.name, declaration.type, glGetUniformLocation(created, declaration.name.c_str())});
    }
    if (cg.cg_program != 0 && glIsProgram(cg.cg_program) == GL_TRUE) {
        glDeleteProgram(cg.cg_program);
        cg.cg_program = 0;
        cg.loaded = false;
    }
    stage.kind = kind;
    cg.cg_program = created;
    cg.loaded = true;
    return true;
}

bool program::link()
{
    const bool any_cg = (vertex.cg->cg_program != 0 && glIsProgram(vertex.cg->cg_program) == GL_TRUE) ||
                        (fragment.cg->cg_program != 0 && glIsProgram(fragment.cg->cg_program) == GL_TRUE);
    bool ready = any_cg;
    if (any_cg) {
        for (const program_stage* stage : {&vertex, &fragment})
            if (stage->cg->cg_program != 0)
                ready = ready && stage->cg->loaded;
    }
    *cg_ready = ready;

    const GLuint vertex_shader = vertex.glsl->shader;
    const GLuint fragment_shader = fragment.glsl->shader;
    if (vertex_shader == 0 && fragment_shader == 0)
        return true;
    // Linked into a new program object: a failed link leaves the last good program in place.
    const GLuint gl_program = glCreateProgram();
    if (vertex_shader != 0)
        glAttachShader(gl_program, vertex_shader);
    if (fragment_shader != 0)
        glAttachShader(gl_program, fragment_shader);
    glLinkProgram(gl_program);
    GLint status = GL_FALSE;
    glGetProgramiv(gl_program, GL_LINK_STATUS, &status);
    bool result = false;
    if (status == GL_TRUE) {
        if (fragment_shader != 0)
            glDetachShader(gl_program, fragment_shader);
        if (vertex_shader != 0)
            glDetachShader(gl_program, vertex_shader);
        linked->reset();
        linked->gl_program = gl_program;
        linked->uniforms_ok = linked->collect_uniforms();
        result = true;
    } else {
        program_detail::log_two_lines("Failed to link GLSL program:", program_detail::info_log(gl_program, true));
        glDeleteProgram(gl_program); // detaches the shaders
    }
    return result;
}

bool program::enable()
{
    if (effective_language() == shader_lang::Cg) {
        if (vertex.cg->loaded)
            program_pipeline::use_stage(GL_VERTEX_SHADER_BIT, vertex.cg->cg_program);
        if (fragment.cg->loaded)
            program_pipeline::use_stage(GL_FRAGMENT_SHADER_BIT, fragment.cg->cg_program);
        return true;
    }
    if (linked->gl_program == 0)
        return true;
    clear_gl_errors();
    glUseProgram(linked->gl_program);
    std::string errors;
    if (check_gl_errors(errors)) {
        log_error << log_module("gl") << "Failed to enable GLSL program: " << errors << "." << log_end();
        return false;
    }
    return true;
}

bool program::disable()
{
    if (effective_language() == shader_lang::Cg) {
        program_pipeline::clear_stage(GL_FRAGMENT_SHADER_BIT);
        program_pipeline::clear_stage(GL_VERTEX_SHADER_BIT);
        return true;
    }
    if (linked->gl_program == 0)
        return true;
    clear_gl_errors();
    glUseProgram(0);
    std::string errors;
    if (check_gl_errors(errors)) {
        log_error << log_module("gl") << "Failed to disable GLSL program: " << errors << "." << log_end();
        return false;
    }
    return true;
}

bool program::set_parameter(const std::string& name, float value)
{
    bool result = true;
    if (*cg_ready) {
        cg_stage* owner = vertex.cg.get();
        cg_stage_parameter* parameter = owner->find_parameter(name);
        if (parameter == nullptr) {
            owner = fragment.cg.get();
            parameter = owner->find_parameter(name);
        }
        if (parameter != nullptr) {
            clear_gl_errors();
            if (parameter->location >= 0)
                glProgramUniform1f(owner->cg_program, parameter->location, value);
            std::string errors;
            if (check_gl_errors(errors)) {
                log_error << log_module("gl") << "Failed to set Cg parameter '" << name << "' (" << errors << ")."
                          << log_end();
                result = false;
            }
        } else {
            if (program_detail::verbose())
                log_warning << log_module("gl") << "Failed to find Cg parameter '" << name << "'." << log_end();
            result = false;
        }
    }
    if (linked->uniforms_ok) {
        const GLint location = glGetUniformLocation(linked->gl_program, name.c_str());
        if (location == -1) {
            if (program_detail::verbose())
                log_warning << log_module("gl") << "Failed to find GLSL parameter '" << name << "'." << log_end();
            return false;
        }
        glProgramUniform1f(linked->gl_program, location, value);
    }
    return result;
}

bool program::set_matrix_parameter(const std::string& name, int32_t count, int32_t order, const float* elements)
{
    bool result = true;
    if (*cg_ready) {
        cg_stage* owner = vertex.cg.get();
        cg_stage_parameter* parameter = owner->find_parameter(name);
        if (parameter == nullptr) {
            owner = fragment.cg.get();
            parameter = owner->find_parameter(name);
        }
        if (parameter != nullptr) {
            clear_gl_errors();
            if (parameter->location >= 0 && (order == row_major || order == column_major)) {
                const GLboolean transpose = order == row_major ? GL_TRUE : GL_FALSE;
                if (parameter->type == "mat3" || parameter->type == "mat3x3")
                    glProgramUniformMatrix3fv(owner->cg_program, parameter->location, 1, transpose, elements);
                else
                    glProgramUniformMatrix4fv(owner->cg_program, parameter->location, 1, transpose, elements);
            }
            std::string errors;
            if (check_gl_errors(errors)) {
                log_error << log_module("gl") << "Failed to set Cg parameter '" << name << "' (" << errors << ")."
                          << log_end();
                result = false;
            }
        } else {
            if (program_detail::verbose())
                log_warning << log_module("gl") << "Failed to find Cg parameter '" << name << "'." << log_end();
            result = false;
        }
    }
    if (linked->uniforms_ok) {
        const GLint location = glGetUniformLocation(linked->gl_program, name.c_str());
        if (location == -1) {
            if (program_detail::verbose())
                log_warning << log_module("gl") << "Failed to find GLSL parameter '" << name << "'." << log_end();
            return false;
        }
        glProgramUniformMatrix4fv(linked->gl_program, location, count, order == row_major ? GL_TRUE : GL_FALSE,
                                  elements);
    }
    return result;
}

} // namespace vesk::gl
