#include "vesk/gl/shaders/cg_vertex_program.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/gl_manager.h"
#include "vesk/gl/shaders/cg_context.h"

#include <GL/glew.h>

namespace vesk::gl::cg {

namespace cg_vertex_program_detail {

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
    case type_sampler_rect: return true;
    default: return false;
    }
}

void report_unsupported(const std::string& name)
{
    log_error << log_module("gl") << "using unsupported parameter type: " << name << log_end();
    VESK_ASSERT(0);
}

} // namespace cg_vertex_program_detail

vertex_program::vertex_program() : program_object(GL_VERTEX_SHADER_BIT, GL_VERTEX_SHADER) {}

vertex_program::~vertex_program()
{
    if (initialised_) {
        delete_program(program_);
        program_ = 0;
        initialised_ = false;
    }
}

void vertex_program::init()
{
    profile_ = vertex_profile_id;
    // The separable vertex stage serves every vertex profile: the manager answers for its own.
    assert_check(manager::is_profile_supported(manager::vertex_profile_id),
                 "cgGLIsProfileSupported( vertex_profile_ ) != 0", __FILE__, __LINE__, nullptr);
    if (!is_context(context_)) {
        context_ = create_context();
        VESK_ASSERT(context_ != 0);
    }
    initialised_ = true;
}

void vertex_program::load(const std::string& source, const std::string& entry_point)
{
    if (!initialised_)
        init();
    assert_check(is_context(context_), "cgIsContext( context_ ) != 0", __FILE__, __LINE__, nullptr);
    delete_program(program_);
    program_ = 0;
    program_source_.clear();
    clear_parameters();

    std::string listing;
    program_ = create_program(source, entry_point, listing);
    source_name_ = "[inlined program code]";
    entry_point_ = entry_point;
    if (program_ == 0) {
        log_error << log_module("gl") << "unable to load vertex program: " << entry_point << log_end();
        if (!listing.empty())
            log_error << log_module("gl") << listing << log_end();
        VESK_ASSERT(0);
        return;
    }
    program_source_ = source;
    collect_parameters(cg_vertex_program_detail::accepts, cg_vertex_program_detail::report_unsupported);
}

void vertex_program::release()
{
    if (!initialised_)
        return;
    delete_program(program_);
    program_ = 0;
    initialised_ = false;
}

cg_parameter* vertex_program::checked(int32_t parameter_id)
{
    if (!valid_id(parameter_id))
        return nullptr;
    return &parameters_[static_cast<size_t>(parameter_id)];
}

void vertex_program::set_parameter1f(int32_t parameter_id, float x)
{
    if (cg_parameter* parameter = checked(parameter_id))
        set_floats(*parameter, 1, &x, 1, 0);
}

void vertex_program::set_parameter2f(int32_t parameter_id, float x, float y)
{
    const float values[] = {x, y};
    if (cg_parameter* parameter = checked(parameter_id))
        set_floats(*parameter, 2, values, 1, 0);
}

void vertex_program::set_parameter3f(int32_t parameter_id, float x, float y, float z)
{
    const float values[] = {x, y, z};
    if (cg_parameter* parameter = checked(parameter_id))
        set_floats(*parameter, 3, values, 1, 0);
}

void vertex_program::set_parameter4f(int32_t parameter_id, float x, float y, float z, float w)
{
    const float values[] = {x, y, z, w};
    if (cg_parameter* parameter = checked(parameter_id))
        set_floats(*parameter, 4, values, 1, 0);
}

void vertex_program::set_parameter_array4f(int32_t parameter_id, int32_t offset, int32_t count, const float* values)
{
    if (!initialised_)
        return;
    if (cg_parameter* parameter = checked(parameter_id))
        set_floats(*parameter, 4, values, count, offset);
}

void vertex_program::set_state_matrix_parameter(int32_t parameter_id, state_matrix matrix, matrix_transform transform)
{
    if (cg_parameter* parameter = checked(parameter_id))
        set_state_matrix(*parameter, matrix, transform);
}

void vertex_program::set_matrix_parameter(int32_t parameter_id, const double* elements)
{
    if (cg_parameter* parameter = checked(parameter_id))
        set_matrices(*parameter, elements, 1, 0);
}

void vertex_program::set_affine_matrix(const double* rows_3x4)
{
    double matrix[16] = {};
    for (int i = 0; i < 12; ++i)
        matrix[i] = rows_3x4[i];
    matrix[15] = 1.0;
    set_matrix_parameter(affine_matrix_parameter_id, matrix);
}

} // namespace vesk::gl::cg
