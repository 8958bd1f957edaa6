#include "vesk/gl/gl_vbo.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/buffer_deletion_list.h"

#include <GL/glew.h>

namespace vesk::gl {

std::shared_ptr<gl_vbo> gl_vbo::create(int32_t size, uint32_t usage, const void* data)
{
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, size, data, usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    bool failed = name == 0;
    while (glGetError() != GL_NO_ERROR)
        failed = true;
    if (failed) {
        log_error << log_module("gl") << "gl_vbo::create() failed." << log_end();
        if (name != 0)
            glDeleteBuffers(1, &name);
        return {};
    }
    return std::shared_ptr<gl_vbo>(new gl_vbo(name, size));
}

gl_vbo::~gl_vbo()
{
    if (name_ != 0)
        buffer_deletion_list::instance().append(name_);
}

void* gl_vbo::map(uint32_t access)
{
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    if (static_cast<GLuint>(bound) != name_)
        glBindBuffer(GL_ARRAY_BUFFER, name_);
    return glMapBuffer(GL_ARRAY_BUFFER, access);
}

void gl_vbo::unmap()
{
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void gl_vbo::bind()
{
    glBindBuffer(GL_ARRAY_BUFFER, name_);
}

void gl_vbo::unbind()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace vesk::gl
