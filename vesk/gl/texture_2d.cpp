#include "vesk/gl/texture_2d.h"

#include "vesk/gl/engine.h"
#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/gl_vertex_layouts.h"
#include "vesk/gl/texture_quad.h"
#include "vesk/gl/texture_statistics.h"
#include "vesk/monitoring/profile_scope.h"

#include <GL/glew.h>

#include <algorithm>

namespace vesk::gl {

texture_2d::texture_2d(bool managed) : texture(GL_TEXTURE_2D, managed) {}

void texture_2d::put_data(int32_t width, int32_t height, const void* data, uint32_t format, int32_t internal_format,
                          uint32_t data_type, bool)
{
    monitoring::profile_scope scope("texture_2d::put_data");
    allocate(width, height, 1, format, internal_format, data_type, data, false);
    texture_statistics::add_write(texture_statistics::megabytes(width, height, 1, format, data_type));
}

void texture_2d::draw(float x, float y, float width, float height, bool ortho, bool, bool transposed)
{
    if (!storage_ || !storage_->valid_)
        return;
    const float x2 = x + width;
    const float y2 = y + height;
    const float positions[8] = {x, y, x, y2, x2, y, x2, y2};
    float texcoords[8] = {};
    if (flipped_ && transposed) {
        const float t[8] = {1, 1, 1, 0, 0, 1, 0, 0};
        std::copy(t, t + 8, texcoords);
    } else if (flipped_) {
        const float t[8] = {0, 1, 0, 0, 1, 1, 1, 0};
        std::copy(t, t + 8, texcoords);
    } else if (transposed) {
        const float t[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        std::copy(t, t + 8, texcoords);
    } else {
        const float t[8] = {0, 0, 0, 1, 1, 0, 1, 1};
        std::copy(t, t + 8, texcoords);
    }
    if (ortho)
        engine::instance()->push_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    // One streamed client-memory array for every 2D draw, sized once.
    static gl_vertex_array<gl_vertex_t2f_v2f> quad(false);
    if (quad.vertex_count() != 4)
        quad.resize(4, GL_STREAM_DRAW);
    texture_quad::enable_target(target_);
    bind();
    if (gl_vertex_t2f_v2f* vertices = quad.map_buffer()) {
        for (int i = 0; i < 4; ++i)
            vertices[i] =
                gl_vertex_t2f_v2f{texcoords[2 * i], texcoords[2 * i + 1], positions[2 * i], positions[2 * i + 1]};
        quad.unmap_buffer();
        quad.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glBindTexture(target_, 0);
    texture_quad::disable_target(target_);
    if (ortho)
        engine::instance()->pop_ortho();
}

void texture_2d::load_texture_matrix(bool identity)
{
    glMatrixMode(GL_TEXTURE);
    if (identity)
        glLoadIdentity();
    glScalef(1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

void texture_2d::reset_texture_matrix()
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace vesk::gl
