#include "vesk/gl/quad_drawing.h"

#include <GL/glew.h>

namespace vesk::gl {

namespace quad_drawing_detail {

// Shared by both routines and rewritten on every call.
GLfloat positions[8];
GLfloat texture_coordinates[8];
const GLubyte indices[4] = {0, 1, 2, 3};

} // namespace quad_drawing_detail

void draw_quad(float x, float y, float width, float height, uint32_t primitive_mode, bool ortho, bool flip)
{
    using namespace quad_drawing_detail;
    if (ortho) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    const GLfloat quad[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
    GLfloat coordinates[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    if (flip) {
        coordinates[0] = coordinates[1] = 1;
        coordinates[4] = coordinates[5] = 0;
    }
    for (int i = 0; i < 8; ++i) {
        positions[i] = quad[i];
        texture_coordinates[i] = coordinates[i];
    }
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, texture_coordinates);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawElements(primitive_mode, 4, GL_UNSIGNED_BYTE, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (ortho) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}

void draw_segment(float x1, float y1, float x2, float y2)
{
    using namespace quad_drawing_detail;
    positions[0] = x1;
    positions[1] = y1;
    positions[2] = x2;
    positions[3] = y2;
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawElements(GL_LINES, 2, GL_UNSIGNED_BYTE, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace vesk::gl
