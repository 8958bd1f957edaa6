// The GL steps the scene's drawing files share (gl_support.h).

#include "vesk/sg/gl_support.h"

#include <GL/glew.h>

namespace vesk::sg {

void multiply_gl_matrix(const math::matrix<3, 4, double>& m)
{
    const double gl_matrix[16] = {m(0, 0), m(1, 0), m(2, 0), 0.0, m(0, 1), m(1, 1), m(2, 1), 0.0,
                                  m(0, 2), m(1, 2), m(2, 2), 0.0, m(0, 3), m(1, 3), m(2, 3), 1.0};
    glMultMatrixd(gl_matrix);
}

rectangle_texture_level rectangle_texture_size(uint32_t name)
{
    rectangle_texture_level level;
    if (name == 0 || !glIsTexture(name))
        return level;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &previous);
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    GLint width = 0;
    GLint height = 0;
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_RECTANGLE, static_cast<GLuint>(previous));
    level.width = width;
    level.height = height;
    level.internal_format = format;
    return level;
}

} // namespace vesk::sg
