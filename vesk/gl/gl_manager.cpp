#include "vesk/gl/gl_manager.h"

#include <GL/glew.h>

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/linux/native_window.h"
#include "vesk/gl/program_gl_errors.h"

#include <atomic>

namespace vesk::gl {

namespace gl_manager_detail {
std::atomic<uint32_t> next_context{1};
} // namespace gl_manager_detail

bool manager::is_profile_supported(int32_t profile)
{
    if (profile != vertex_profile_id && profile != fragment_profile_id)
        return false;
    if (native::current_context() == nullptr)
        return false;
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    clear_gl_errors();
    if (major > 4 || (major == 4 && minor >= 1))
        return true;
    // Older contexts may still offer separable programs as an extension.
    if (glGetStringi == nullptr)
        return false;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name != nullptr && std::string(name) == "GL_ARB_separate_shader_objects")
            return true;
    }
    return false;
}

manager::manager()
{
    context_ = gl_manager_detail::next_context.fetch_add(1);
    VESK_ASSERT(context_ != 0, "Failed to create Cg context.");
    vertex_supported_ = is_profile_supported(vertex_profile_);
    if (!vertex_supported_)
        log_error << log_module("gl") << "CG vertex shader profile is not supported." << log_end();
    fragment_supported_ = is_profile_supported(fragment_profile_);
    if (!fragment_supported_)
        log_error << log_module("gl") << "CG fragment shader profile is not supported." << log_end();
    log_debug << "gl::manager::manager()" << log_end();
}

manager::~manager()
{
    log_debug << "gl::manager::~manager()" << log_end();
    if (context_ != 0)
        context_ = 0;
    else
        VESK_ASSERT(false, "Invalid Cg context.");
}

} // namespace vesk::gl
