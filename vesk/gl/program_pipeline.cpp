#include "vesk/gl/program_pipeline.h"

#include "vesk/gl/gl_context.h"

#include <GL/glew.h>

#include <map>

namespace vesk::gl {

namespace program_pipeline_detail {

// Each thread keeps the pipelines of the contexts it made current; a context handle reused after its
// context went is caught by glIsProgramPipeline and gets a new pipeline.
thread_local std::map<const void*, GLuint> pipelines;

} // namespace program_pipeline_detail

uint32_t program_pipeline::current()
{
    const void* context = gl_context::current_native_context();
    if (context == nullptr)
        return 0;
    GLuint& pipeline = program_pipeline_detail::pipelines[context];
    if (pipeline == 0 || glIsProgramPipeline(pipeline) != GL_TRUE) {
        pipeline = 0;
        glCreateProgramPipelines(1, &pipeline);
    }
    return pipeline;
}

void program_pipeline::use_stage(uint32_t stage_bits, uint32_t program)
{
    const GLuint pipeline = current();
    if (pipeline == 0)
        return;
    glUseProgramStages(pipeline, stage_bits, program);
    glBindProgramPipeline(pipeline);
}

void program_pipeline::clear_stage(uint32_t stage_bits)
{
    const GLuint pipeline = current();
    if (pipeline == 0)
        return;
    glUseProgramStages(pipeline, stage_bits, 0);
    if (stage_program(GL_VERTEX_SHADER) == 0 && stage_program(GL_FRAGMENT_SHADER) == 0) {
        GLint bound = 0;
        glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &bound);
        if (static_cast<GLuint>(bound) == pipeline)
            glBindProgramPipeline(0);
    }
}

uint32_t program_pipeline::stage_program(uint32_t shader_type)
{
    const GLuint pipeline = current();
    if (pipeline == 0)
        return 0;
    GLint program = 0;
    glGetProgramPipelineiv(pipeline, shader_type, &program);
    return static_cast<uint32_t>(program);
}

} // namespace vesk::gl
