#include "vesk/gl/program_types.h"

#include "vesk/core/assert.h"

#include <GL/glew.h>

#include <atomic>

namespace vesk::gl {

namespace program_types_detail {

std::atomic<shader_lang>& default_lang()
{
    static std::atomic<shader_lang> lang{shader_lang::Cg};
    return lang;
}

} // namespace program_types_detail

std::string shader_stage_to_string(shader_stage stage)
{
    switch (stage) {
    case shader_stage::undefined: return "undefined";
    case shader_stage::compute: return "compute";
    case shader_stage::fragment: return "fragment";
    case shader_stage::vertex: return "vertex";
    }
    return "invalid";
}

uint32_t shader_stage_to_gl(shader_stage stage)
{
    switch (stage) {
    case shader_stage::compute: return GL_COMPUTE_SHADER;
    case shader_stage::fragment: return GL_FRAGMENT_SHADER;
    case shader_stage::vertex: return GL_VERTEX_SHADER;
    case shader_stage::undefined: break;
    }
    return GL_INVALID_ENUM;
}

void set_default_shader_lang(shader_lang lang)
{
    if (lang != shader_lang::Cg && lang != shader_lang::GLSL) {
        VESK_ASSERT(false, "Invalid default shader lang ; must be Cg or GLSL.");
        lang = shader_lang::Cg;
    }
    program_types_detail::default_lang().store(lang);
}

shader_lang default_shader_lang()
{
    return program_types_detail::default_lang().load();
}

} // namespace vesk::gl
