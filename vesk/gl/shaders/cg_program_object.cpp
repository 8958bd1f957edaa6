#include "vesk/gl/shaders/cg_program_object.h"

#include "vesk/core/assert.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/program_pipeline.h"
#include "vesk/gl/shaders/shader_uniforms.h"
#include "vesk/math/matrix_functions.h"

#include <GL/glew.h>

#include <vector>

namespace vesk::gl::cg {

namespace cg_program_object_detail {

using mat4 = math::matrix<4, 4, double>;

mat4 read_gl_matrix(GLenum which)
{
    GLdouble values[16] = {};
    glGetDoublev(which, values);
    mat4 m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m(row, column) = values[column * 4 + row]; // GL stores columns
    return m;
}

mat4 multiply(const mat4& a, const mat4& b)
{
    mat4 m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a(row, k) * b(k, column);
            m(row, column) = sum;
        }
    return m;
}

mat4 transposed(const mat4& a)
{
    mat4 m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m(row, column) = a(column, row);
    return m;
}

bool is_sampler(int32_t type)
{
    return type >= type_sampler1d && type <= type_sampler_cube;
}

} // namespace cg_program_object_detail

parameter_type parameter_type_of(const std::string& glsl_type)
{
    static const std::map<std::string, parameter_type> types = {
        {"float", type_float},
        {"vec2", type_float2},
        {"vec3", type_float3},
        {"vec4", type_float4},
        {"mat3", type_float3x3},
        {"mat3x3", type_float3x3},
        {"mat4", type_float4x4},
        {"mat4x4", type_float4x4},
        {"sampler1D", type_sampler1d},
        {"sampler2D", type_sampler2d},
        {"sampler3D", type_sampler3d},
        {"sampler2DRect", type_sampler_rect},
        {"samplerCube", type_sampler_cube},
        // The Cg spellings the prelude (cg_prelude.h) defines.
        {"float2", type_float2},
        {"float3", type_float3},
        {"float4", type_float4},
        {"float3x3", type_float3x3},
        {"float4x4", type_float4x4},
        {"samplerRECT", type_sampler_rect},
    };
    const auto found = types.find(glsl_type);
    return found == types.end() ? type_unknown : found->second;
}

program_object::program_object(uint32_t stage_bits, uint32_t shader_type)
    : stage_bits_(stage_bits), shader_type_(shader_type)
{
}

void program_object::bind()
{
    if (is_loaded())
        program_pipeline::use_stage(stage_bits_, program_);
}

void program_object::disable()
{
    program_pipeline::clear_stage(stage_bits_);
}

int32_t program_object::parameter_id(const std::string& name) const
{
    const auto found = parameters_by_name_.find(name);
    return found == parameters_by_name_.end() ? -1 : static_cast<int32_t>(found->second);
}

uint32_t program_object::create_program(const std::string& source, const std::string& entry_point, std::string& listing)
{
    const std::string text = with_entry_point(source, entry_point);
    const char* sources[] = {text.c_str()};
    const GLuint program = glCreateShaderProgramv(shader_type_, 1, sources);
    GLint linked = GL_FALSE;
    if (program != 0)
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    listing.clear();
    if (program != 0) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        listing = log.data();
        glDeleteProgram(program);
    }
    return 0;
}

void program_object::delete_program(uint32_t program)
{
    if (program != 0 && gl_context::current_native_context() != nullptr && glIsProgram(program) == GL_TRUE)
        glDeleteProgram(program);
}

void program_object::clear_parameters()
{
    parameters_.clear();
    parameters_by_name_.clear();
}

void program_object::collect_parameters(bool (*accepts)(int32_t type),
                                        void (*report_unsupported)(const std::string& name))
{
    int32_t next_unit = 0;
    for (const uniform_declaration& declaration : parse_uniform_declarations(program_source_)) {
        if (declaration.is_struct)
            continue; // structures are skipped without a word
        cg_parameter parameter;
        parameter.name = declaration.name;
        parameter.element_type = parameter_type_of(declaration.type);
        parameter.array_size = declaration.array_size;
        parameter.type = declaration.array_size > 0 ? type_array : parameter.element_type;
        if (!accepts(parameter.type)) {
            report_unsupported(parameter.name);
            continue;
        }
        parameter.location = glGetUniformLocation(program_, parameter.name.c_str());
        if (cg_program_object_detail::is_sampler(parameter.element_type)) {
            parameter.texture_unit = next_unit++;
            if (parameter.location >= 0)
                glProgramUniform1i(program_, parameter.location, parameter.texture_unit);
        }
        parameters_by_name_[parameter.name] = parameters_.size();
        parameters_.push_back(std::move(parameter));
    }
    if (parameter_table_.empty())
        return;
    // Positional ids must not move when a prelude or a library declares uniforms before the entry point's.
    std::vector<cg_parameter> ordered;
    ordered.reserve(parameter_table_.size());
    for (const std::string& name : parameter_table_) {
        const auto found = parameters_by_name_.find(name);
        if (found != parameters_by_name_.end()) {
            ordered.push_back(parameters_[found->second]);
        } else {
            cg_parameter missing;
            missing.name = name;
            ordered.push_back(std::move(missing));
        }
    }
    parameters_ = std::move(ordered);
    parameters_by_name_.clear();
    for (size_t id = 0; id < parameters_.size(); ++id)
        parameters_by_name_.emplace(parameters_[id].name, id);
}

bool program_object::valid_id(int32_t parameter_id) const
{
    // clang-format off
    return VESK_ASSERT(parameter_id >= 0 && parameter_id < static_cast< int >( parameters_.size() ));
    // clang-format on
}

int32_t program_object::element_location(const cg_parameter& parameter, int32_t offset) const
{
    if (parameter.array_size == 0 || offset == 0)
        return parameter.location;
    const std::string element = parameter.name + "[" + std::to_string(offset) + "]";
    return glGetUniformLocation(program_, element.c_str());
}

void program_object::set_floats(const cg_parameter& parameter, int components, const float* values, int32_t count,
                                int32_t offset)
{
    const GLint location = element_location(parameter, offset);
    if (location < 0 || program_ == 0 || count <= 0)
        return;
    switch (components) {
    case 1: glProgramUniform1fv(program_, location, count, values); break;
    case 2: glProgramUniform2fv(program_, location, count, values); break;
    case 3: glProgramUniform3fv(program_, location, count, values); break;
    default: glProgramUniform4fv(program_, location, count, values); break;
    }
}

void program_object::set_matrices(const cg_parameter& parameter, const double* elements, int32_t count, int32_t offset)
{
    const int size = parameter.element_type == type_float3x3 ? 9 : 16;
    if (count <= 0)
        return;
    std::vector<float> values(static_cast<size_t>(count) * size);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(elements[i]);
    set_matrices(parameter, values.data(), count, offset, true);
}

void program_object::set_matrices(const cg_parameter& parameter, const float* elements, int32_t count, int32_t offset,
                                  bool row_major)
{
    const GLint location = element_location(parameter, offset);
    if (location < 0 || program_ == 0 || count <= 0)
        return;
    const GLboolean transpose = row_major ? GL_TRUE : GL_FALSE;
    if (parameter.element_type == type_float3x3)
        glProgramUniformMatrix3fv(program_, location, count, transpose, elements);
    else
        glProgramUniformMatrix4fv(program_, location, count, transpose, elements);
}

void program_object::set_state_matrix(const cg_parameter& parameter, state_matrix matrix, matrix_transform transform)
{
    using namespace cg_program_object_detail;
    mat4 m;
    switch (matrix) {
    case state_matrix::modelview: m = read_gl_matrix(GL_MODELVIEW_MATRIX); break;
    case state_matrix::projection: m = read_gl_matrix(GL_PROJECTION_MATRIX); break;
    case state_matrix::texture: m = read_gl_matrix(GL_TEXTURE_MATRIX); break;
    case state_matrix::modelview_projection:
        m = multiply(read_gl_matrix(GL_PROJECTION_MATRIX), read_gl_matrix(GL_MODELVIEW_MATRIX));
        break;
    }
    switch (transform) {
    case matrix_transform::identity: break;
    case matrix_transform::transpose: m = transposed(m); break;
    case matrix_transform::inverse: m = math::inverse_4x4(m); break;
    case matrix_transform::inverse_transpose: m = transposed(math::inverse_4x4(m)); break;
    }
    if (parameter.element_type == type_float3x3) {
        const double upper[9] = {m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2)};
        set_matrices(parameter, upper, 1, 0);
    } else {
        set_matrices(parameter, m.data(), 1, 0);
    }
}

} // namespace vesk::gl::cg
