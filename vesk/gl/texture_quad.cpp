#include "vesk/gl/texture_quad.h"

#include "vesk/gl/gl_context.h"

#include <GL/glew.h>

namespace vesk::gl::texture_quad {

void draw_client_strip(const float positions[8], const float texcoords[8])
{
    static const GLubyte indices[4] = {0, 1, 2, 3};
    // Client pointers are read as offsets while a buffer is bound: draw with none, then put them back.
    GLint array_buffer = 0;
    GLint element_buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element_buffer);
    if (array_buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (element_buffer != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (array_buffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer));
    if (element_buffer != 0)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(element_buffer));
}

namespace {

bool texture_quad_targets_enabled()
{
    thread_local context_handle cached_context = nullptr;
    thread_local bool cached_compatible = true;
    const context_handle context = gl_context::current_native_context();
    if (context != cached_context) {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        cached_compatible = (mask & GL_CONTEXT_CORE_PROFILE_BIT) == 0;
        cached_context = context;
    }
    return cached_compatible;
}

} // namespace

void enable_target(uint32_t target)
{
    if (texture_quad_targets_enabled())
        glEnable(target);
}

void disable_target(uint32_t target)
{
    if (texture_quad_targets_enabled())
        glDisable(target);
}

} // namespace vesk::gl::texture_quad
