#include "vesk/core/gl_debug_output.h"
#include "vesk/gl/gl_options.h"

#include <GL/glew.h>

#include "vesk/gl/linux/native_window.h"

namespace vesk::gl {

namespace gl_debug_output_detail {

constexpr GLenum sources[] = {
    GL_DEBUG_SOURCE_API,         GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_SOURCE_SHADER_COMPILER,
    GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_SOURCE_APPLICATION,   GL_DEBUG_SOURCE_OTHER};
constexpr GLenum types[] = {
    GL_DEBUG_TYPE_ERROR,       GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR,
    GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_TYPE_PERFORMANCE,         GL_DEBUG_TYPE_MARKER,
    GL_DEBUG_TYPE_PUSH_GROUP,  GL_DEBUG_TYPE_POP_GROUP,           GL_DEBUG_TYPE_OTHER};
constexpr GLenum severities[] = {GL_DEBUG_SEVERITY_HIGH, GL_DEBUG_SEVERITY_MEDIUM, GL_DEBUG_SEVERITY_LOW,
                                 GL_DEBUG_SEVERITY_NOTIFICATION};

// gl_debug_output::apply, on the calling thread's current context.
void program_filter(const gl_debug_output& options)
{
    namespace detail = gl_debug_output_detail;
    if (!options.debug_context || glDebugMessageControl == nullptr || native::current_context() == nullptr)
        return;
    if (!options.debug_output_enabled) {
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
        return;
    }
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    for (size_t bit = 0; bit < std::size(detail::sources); ++bit)
        if ((options.source_mask & (1 << bit)) == 0)
            glDebugMessageControl(detail::sources[bit], GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    for (size_t bit = 0; bit < std::size(detail::types); ++bit)
        if ((options.type_mask & (1 << bit)) == 0)
            glDebugMessageControl(GL_DONT_CARE, detail::types[bit], GL_DONT_CARE, 0, nullptr, GL_FALSE);
    for (size_t bit = 0; bit < std::size(detail::severities); ++bit)
        if ((options.severity_mask & (1 << bit)) == 0)
            glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, detail::severities[bit], 0, nullptr, GL_FALSE);
}

} // namespace gl_debug_output_detail

void install_debug_output_filter()
{
    gl_debug_output::driver_filter().store(&gl_debug_output_detail::program_filter);
}

} // namespace vesk::gl
