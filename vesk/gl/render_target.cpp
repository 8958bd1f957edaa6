#include "vesk/gl/render_target.h"

#include "vesk/core/assert.h"

#include <GL/glew.h>

namespace vesk::gl {

texture_render_target::texture_render_target() : framebuffer_(0, true), checker_texture_(true) {}

void texture_render_target::render_texture_into(texture& source, const texture& destination)
{
    if (!VESK_ASSERT(destination.is_valid()))
        return;
    if (!checker_texture_.is_valid() || checker_texture_.width() != 2) {
        const uint8_t texels[12] = {255, 255, 255, 208, 208, 208, 208, 208, 208, 255, 255, 255};
        checker_texture_.put_data(2, 2, texels, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
        checker_texture_.bind();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    const int32_t width = destination.width();
    const int32_t height = destination.height();
    framebuffer_.bind();
    framebuffer_.attach(destination, 0);
    framebuffer_.push_viewport(0, 0, width, height);

    // The 2 x 2 pattern repeats every checker_size pixels.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glScalef(static_cast<float>(width) / static_cast<float>(checker_size_),
             static_cast<float>(height) / static_cast<float>(checker_size_), 1.0f);
    glMatrixMode(GL_MODELVIEW);
    checker_texture_.draw(0.0f, 0.0f, 1.0f, 1.0f, true);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    const GLboolean blend_was_enabled = glIsEnabled(GL_BLEND);
    GLint blend_source = GL_ONE;
    GLint blend_destination = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC, &blend_source);
    glGetIntegerv(GL_BLEND_DST, &blend_destination);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    source.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    glBlendFunc(static_cast<GLenum>(blend_source), static_cast<GLenum>(blend_destination));
    if (!blend_was_enabled)
        glDisable(GL_BLEND);

    framebuffer_.pop_viewport();
    framebuffer_.unbind();
}

} // namespace vesk::gl
