#include "vesk/gl/gl_state_dump.h"

#include <GL/glew.h>

#include <iostream>
#include <ostream>

namespace vesk::gl {
namespace gl_state_dump_detail {

constexpr int texture_units = 8;
constexpr int vertex_bindings = 8;

bool is_compatibility_context()
{
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    return (mask & GL_CONTEXT_CORE_PROFILE_BIT) == 0;
}

const char* flag(GLboolean enabled)
{
    return enabled ? "y" : "n";
}

GLuint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLuint>(value);
}

} // namespace gl_state_dump_detail

void dump_state(std::ostream& out)
{
    using gl_state_dump_detail::flag;
    using gl_state_dump_detail::integer;
    const bool compatibility = gl_state_dump_detail::is_compatibility_context();
    if (compatibility)
        glPushAttrib(GL_ALL_ATTRIB_BITS);

    out << "Current OpenGL state:" << std::endl;
    out << "---------------------" << std::endl;
    out << static_cast<unsigned>(gl_state_dump_detail::texture_units) << " texture units:" << std::endl;
    GLint previous_unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previous_unit);
    for (int unit = 0; unit < gl_state_dump_detail::texture_units; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        const GLuint rectangle = integer(GL_TEXTURE_BINDING_RECTANGLE);
        const GLuint texture_3d = integer(GL_TEXTURE_BINDING_3D);
        const GLuint texture_2d = integer(GL_TEXTURE_BINDING_2D);
        const GLuint texture_1d = integer(GL_TEXTURE_BINDING_1D);
        GLboolean on_rectangle = GL_FALSE, on_3d = GL_FALSE, on_2d = GL_FALSE, on_1d = GL_FALSE;
        if (compatibility) {
            on_rectangle = glIsEnabled(GL_TEXTURE_RECTANGLE);
            on_3d = glIsEnabled(GL_TEXTURE_3D);
            on_2d = glIsEnabled(GL_TEXTURE_2D);
            on_1d = glIsEnabled(GL_TEXTURE_1D);
        }
        out << "  unit#" << unit << ":"
            << " 1D=" << flag(on_1d) << "=" << texture_1d << " 2D=" << flag(on_2d) << "=" << texture_2d
            << " 3D=" << flag(on_3d) << "=" << texture_3d << " rect=" << flag(on_rectangle) << "=" << rectangle
            << std::endl;
    }
    glActiveTexture(GL_TEXTURE0);

    out << "Fixed-function arrays:" << std::endl;
    const struct {
        const char* label;
        GLenum array;
    } arrays[] = {
        {"  glVertexPointer(): ", GL_VERTEX_ARRAY},
        {"  glColorPointer(): ", GL_COLOR_ARRAY},
        {"  glSecondaryColorPointer(): ", GL_SECONDARY_COLOR_ARRAY},
        {"  glTexCoordPointer(): ", GL_TEXTURE_COORD_ARRAY},
        {"  glNormalPointer(): ", GL_NORMAL_ARRAY},
        {"  glIndexPointer(): ", GL_INDEX_ARRAY},
    };
    for (const auto& entry : arrays)
        out << entry.label << flag(compatibility ? glIsEnabled(entry.array) : GL_FALSE) << std::endl;

    out << "Bound buffers:" << std::endl;
    const struct {
        const char* label;
        GLenum binding;
    } buffers[] = {
        {"  GL_ARRAY_BUFFER=", GL_ARRAY_BUFFER_BINDING},
        {"  GL_ELEMENT_ARRAY_BUFFER=", GL_ELEMENT_ARRAY_BUFFER_BINDING},
        {"  GL_DISPATCH_INDIRECT_BUFFER=", GL_DISPATCH_INDIRECT_BUFFER_BINDING},
        {"  GL_PIXEL_PACK_BUFFER=", GL_PIXEL_PACK_BUFFER_BINDING},
        {"  GL_PIXEL_UNPACK_BUFFER=", GL_PIXEL_UNPACK_BUFFER_BINDING},
        {"  GL_RENDERBUFFER=", GL_RENDERBUFFER_BINDING},
        {"  GL_UNIFORM_BUFFER=", GL_UNIFORM_BUFFER_BINDING},
    };
    for (const auto& entry : buffers)
        out << entry.label << integer(entry.binding) << std::endl;

    const GLuint vertex_array = integer(GL_VERTEX_ARRAY_BINDING);
    out << "Bound vertex array: " << vertex_array << std::endl;
    out << "Bound vertex buffers:" << std::endl;
    // A core profile context has no default vertex array: with none bound its bindings cannot be asked.
    const bool bindings_readable = compatibility || vertex_array != 0;
    for (int index = 0; index < gl_state_dump_detail::vertex_bindings; ++index) {
        GLint divisor = 0, stride = 0, offset = 0, buffer = 0;
        if (bindings_readable && glGetIntegeri_v) {
            glGetIntegeri_v(GL_VERTEX_BINDING_DIVISOR, static_cast<GLuint>(index), &divisor);
            glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, static_cast<GLuint>(index), &stride);
            glGetIntegeri_v(GL_VERTEX_BINDING_OFFSET, static_cast<GLuint>(index), &offset);
            glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, static_cast<GLuint>(index), &buffer);
        }
        out << "  idx#" << index << " id=" << static_cast<GLuint>(buffer) << " offset=" << static_cast<GLuint>(offset)
            << " stride=" << static_cast<GLuint>(stride) << " divisor=" << static_cast<GLuint>(divisor) << std::endl;
    }
    out << "---------------------" << std::endl;

    if (compatibility)
        glPopAttrib();
    // The active unit belongs to the caller whatever the attribute stack keeps.
    glActiveTexture(static_cast<GLenum>(previous_unit));
}

void dump_gl_state()
{
    dump_state(std::cout);
}

} // namespace vesk::gl
