#include "vesk/media/fx/fluid_program.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::media::fx::geep {

void GenericCgGLFragmentProgram::load(const std::string& source, const std::string& entry_point)
{
    program_.load_cg({source}, entry_point);
    texture_parameters_.clear();
}

void GenericCgGLFragmentProgram::set_parameter_1f(std::string name, float x)
{
    program_.set_parameter1f(program_.parameter_id(name), x);
}

void GenericCgGLFragmentProgram::set_parameter_2f(std::string name, float x, float y)
{
    program_.set_parameter2f(program_.parameter_id(name), x, y);
}

void GenericCgGLFragmentProgram::set_parameter_4f(std::string name, float x, float y, float z, float w)
{
    program_.set_parameter4f(program_.parameter_id(name), x, y, z, w);
}

void GenericCgGLFragmentProgram::set_texture_parameter(std::string name, uint32_t texture)
{
    const int32_t id = program_.parameter_id(name);
    texture_parameters_[id] = texture;
}

void GenericCgGLFragmentProgram::bind()
{
    program_.bind();
    for (const auto& [id, texture] : texture_parameters_)
        program_.set_texture_parameter(id, texture);
}

void GenericCgGLFragmentProgram::unbind()
{
    program_.disable();
    glActiveTexture(GL_TEXTURE0);
}

void compute_quad(GenericCgGLFragmentProgram& program)
{
    const GenericCgGLFragmentProgram::quad& q = program.computation_quad();
    program.bind();
    glBegin(GL_QUADS);
    glTexCoord2f(q.s0, q.t0);
    glVertex3f(q.x0, q.y0, q.z);
    glTexCoord2f(q.s1, q.t0);
    glVertex3f(q.x1, q.y0, q.z);
    glTexCoord2f(q.s1, q.t1);
    glVertex3f(q.x1, q.y1, q.z);
    glTexCoord2f(q.s0, q.t1);
    glVertex3f(q.x0, q.y1, q.z);
    glEnd();
    program.unbind();
}

const std::string& zcull_setup_boundaries_source()
{
    static const std::string text = R"(
layout(location = 0) out float4 fragment_color;

uniform samplerRECT b;

void zCullSetupBoundaries()
{
    float2 coords = TEXCOORD0.xy;
    float sum = texRECT(b, coords - float2(1., 0.)).x + texRECT(b, coords + float2(1., 0.)).x +
                texRECT(b, coords - float2(0., 1.)).x + texRECT(b, coords + float2(0., 1.)).x;
    if (sum < 4.)
        discard;
    fragment_color = float4(sum, sum, sum, sum);
}
)";
    return text;
}

FluidBase::FluidBase(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      field_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0.0f)
{
}

void FluidBase::setup_zcull_boundaries(uint32_t boundary_texture)
{
    if (!zcull_.is_loaded())
        zcull_.load(zcull_setup_boundaries_source(), "zCullSetupBoundaries");
    zcull_.set_texture_parameter("b", boundary_texture);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    compute_quad(zcull_);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void FluidBase::upload_field(uint32_t texture, uint32_t target)
{
    if (field_.empty())
        return;
    glBindTexture(target, texture);
    glTexSubImage2D(target, 0, 0, 0, width_, height_, GL_RGBA, GL_FLOAT, field_.data());
    glBindTexture(target, 0);
}

} // namespace vesk::media::fx::geep
