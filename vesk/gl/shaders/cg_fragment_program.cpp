#include "vesk/gl/shaders/cg_fragment_program.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_manager.h"
#include "vesk/gl/shaders/cg_context.h"
#include "vesk/gl/shaders/cg_prelude.h"
#include "vesk/gl/shaders/shader_text_decoder.h"
#include "vesk/gl/shaders/shader_uniforms.h"

#include <GL/glew.h>

#include <cstdio>
#include <initializer_list>

namespace vesk::gl::cg {

namespace cg_fragment_program_detail {

bool accepts(int32_t type)
{
    switch (type) {
    case type_array:
    case type_float:
    case type_float2:
    case type_float3:
    case type_float4:
    case type_float3x3:
    case type_float4x4:
    case type_sampler2d:
    case type_sampler_rect:
    case type_sampler3d: return true;
    default: return false;
    }
}

void report_unsupported(const std::string& name)
{
    std::printf("using unsupported parameter type: %s\n", name.c_str());
    std::fflush(stdout);
    VESK_ASSERT(0);
}

// The code and text of the last failed creation, in the form the Cg runtime's errors took.
constexpr int compile_error_code = 1;
constexpr const char* compile_error_text = "The compile returned an error.";

} // namespace cg_fragment_program_detail

fragment_program::fragment_program() : program_object(GL_FRAGMENT_SHADER_BIT, GL_FRAGMENT_SHADER)
{
    profile_ = fragment_profile_id;
}

fragment_program::~fragment_program()
{
    if (initialised_ && program_ != 0)
        release();
}

void fragment_program::init()
{
    assert_check(manager::is_profile_supported(profile_), "cgGLIsProfileSupported( fragment_profile_ ) != 0", __FILE__,
                 __LINE__, nullptr);
    if (is_context(context_)) {
        initialised_ = true;
        return;
    }
    context_ = create_context();
    VESK_ASSERT(context_ != 0);
    initialised_ = true;
    owns_context_ = true;
}

void fragment_program::load(const std::string& source, const std::string& entry_point)
{
    using namespace cg_fragment_program_detail;
    if (!initialised_)
        init();
    assert_check(is_context(context_), "cgIsContext( context_ ) != 0", __FILE__, __LINE__, nullptr);
    clear_parameters();

    std::string listing;
    const uint32_t created = create_program(source, entry_point, listing);
    if (created != 0) {
        delete_program(program_);
        program_ = created;
        program_source_ = source;
    } else {
        log_error << log_module("gl") << "Shader compilation error:" << log_end();
        log_error << log_module("gl") << listing << log_end();
        if (program_ == 0) {
            // No earlier program to fall back on: the text may be stored encoded.
            const std::string decoded = decode_shader_text(source);
            std::string second_listing;
            const uint32_t retried = decoded.empty() ? 0 : create_program(decoded, entry_point, second_listing);
            if (retried == 0) {
                log_error << log_module("gl") << "unable to load fragment program:\n"
                          << entry_point << "\nCg Error # :" << compile_error_code << " : " << compile_error_text
                          << "\n"
                          << log_end();
                return;
            }
            program_ = retried;
            program_source_ = decoded;
        }
    }
    source_name_ = "[inlined program code]";
    entry_point_ = entry_point;
    collect_parameters(accepts, report_unsupported);
}

void fragment_program::load_cg(const std::vector<std::string>& texts, const std::string& entry_point,
                               std::vector<std::string> parameter_table)
{
    if (parameter_table.empty() && !texts.empty())
        for (const uniform_declaration& declaration : parse_uniform_declarations(texts.back()))
            parameter_table.push_back(declaration.name);
    parameter_table_ = std::move(parameter_table);
    load(with_prelude(texts), entry_point);
}

void fragment_program::release()
{
    if (!initialised_ || program_ == 0)
        return;
    clear_parameters();
    delete_program(program_);
    program_ = 0;
    program_source_.clear();
    if (owns_context_ && is_context(context_)) {
        destroy_context(context_);
        owns_context_ = false;
    }
    initialised_ = false;
}

cg_parameter* fragment_program::checked(int32_t parameter_id, std::initializer_list<int32_t> types)
{
    if (!is_loaded() || !valid_id(parameter_id))
        return nullptr;
    cg_parameter& parameter = parameters_[static_cast<size_t>(parameter_id)];
    if (types.size() != 0) {
        bool accepted = false;
        for (int32_t type : types)
            accepted = accepted || parameter.type == type;
        if (!accepted) {
            log_error << log_module("gl") << "unable to set fragment_program parameter in : " << entry_point_
                      << log_end();
            return nullptr;
        }
    }
    return &parameter;
}

void fragment_program::set_parameter1f(int32_t parameter_id, float x)
{
    if (cg_parameter* parameter = checked(parameter_id, {type_float}))
        set_floats(*parameter, 1, &x, 1, 0);
}

void fragment_program::set_parameter2f(int32_t parameter_id, float x, float y)
{
    const float values[] = {x, y};
    if (cg_parameter* parameter = checked(parameter_id, {type_float2}))
        set_floats(*parameter, 2, values, 1, 0);
}

void fragment_program::set_parameter3f(int32_t parameter_id, float x, float y, float z)
{
    const float values[] = {x, y, z};
    if (cg_parameter* parameter = checked(parameter_id, {type_float3}))
        set_floats(*parameter, 3, values, 1, 0);
}

void fragment_program::set_parameter4f(int32_t parameter_id, float x, float y, float z, float w)
{
    const float values[] = {x, y, z, w};
    if (cg_parameter* parameter = checked(parameter_id, {type_float4}))
        set_floats(*parameter, 4, values, 1, 0);
}

void fragment_program::set_parameter_array3f(int32_t parameter_id, int32_t offset, int32_t count, const float* values)
{
    if (cg_parameter* parameter = checked(parameter_id, {}))
        set_floats(*parameter, 3, values, count, offset);
}

void fragment_program::set_parameter_array4f(int32_t parameter_id, int32_t offset, int32_t count, const float* values)
{
    if (cg_parameter* parameter = checked(parameter_id, {}))
        set_floats(*parameter, 4, values, count, offset);
}

void fragment_program::set_state_matrix_parameter(int32_t parameter_id, state_matrix matrix, matrix_transform transform)
{
    if (cg_parameter* parameter = checked(parameter_id, {type_float4x4, type_float3x3}))
        set_state_matrix(*parameter, matrix, transform);
}

void fragment_program::set_matrix_parameter(int32_t parameter_id, const double* elements)
{
    if (cg_parameter* parameter = checked(parameter_id, {type_float4x4, type_float3x3}))
        set_matrices(*parameter, elements, 1, 0);
}

void fragment_program::set_matrix_parameter(int32_t parameter_id, const float* elements)
{
    if (cg_parameter* parameter = checked(parameter_id, {type_float4x4, type_float3x3}))
        set_matrices(*parameter, elements, 1, 0, true);
}

void fragment_program::set_matrix_parameter_array(int32_t parameter_id, int32_t offset, int32_t count,
                                                  const double* elements)
{
    if (cg_parameter* parameter = checked(parameter_id, {}))
        set_matrices(*parameter, elements, count, offset);
}

void fragment_program::set_texture_parameter(int32_t parameter_id, uint32_t texture)
{
    cg_parameter* parameter = checked(parameter_id, {type_sampler2d, type_sampler_rect, type_sampler3d});
    if (parameter == nullptr || parameter->texture_unit < 0)
        return;
    parameter->texture = texture;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(parameter->texture_unit));
    const GLenum target = parameter->type == type_sampler3d      ? GL_TEXTURE_3D
                          : parameter->type == type_sampler_rect ? GL_TEXTURE_RECTANGLE
                                                                 : GL_TEXTURE_2D;
    glBindTexture(target, texture);
    glActiveTexture(static_cast<GLenum>(active));
}

} // namespace vesk::gl::cg
