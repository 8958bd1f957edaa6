#include "vesk/gl/texture_rectangle.h"
#include "vesk/gl/draw_sink.h"

#include "vesk/core/assert.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/texture_quad.h"
#include "vesk/gl/texture_statistics.h"
#include "vesk/monitoring/profile_scope.h"

#include <GL/glew.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace vesk::gl {

namespace texture_rectangle_detail {

// The vertex array object and its two buffers of the vertex-array draw path. GL does not share vertex
// array objects between contexts, so each context has its own, made at its first such draw.
struct quad_objects {
    GLuint vertex_array = 0;
    GLuint buffers[2] = {0, 0};
};

std::mutex& quad_objects_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<context_handle, quad_objects>& quad_objects_by_context()
{
    static auto* objects = new std::map<context_handle, quad_objects>(); // lives until the process ends
    return *objects;
}

quad_objects current_quad_objects()
{
    const context_handle context = gl_context::current_native_context();
    std::lock_guard<std::mutex> lock(quad_objects_mutex());
    quad_objects& objects = quad_objects_by_context()[context];
    // A context made later at the address of a deleted one does not know the old names.
    if (objects.vertex_array == 0 || !glIsVertexArray(objects.vertex_array)) {
        glCreateVertexArrays(1, &objects.vertex_array);
        VESK_ASSERT(glGetError() == 0);
        glCreateBuffers(2, objects.buffers);
        VESK_ASSERT(glGetError() == 0);
        for (GLuint index = 0; index < 2; ++index) {
            glVertexArrayVertexBuffer(objects.vertex_array, index, objects.buffers[index], 0, 8);
            VESK_ASSERT(glGetError() == 0);
            glVertexArrayAttribFormat(objects.vertex_array, index, 2, GL_FLOAT, GL_FALSE, 0);
            VESK_ASSERT(glGetError() == 0);
            glVertexArrayAttribBinding(objects.vertex_array, index, index);
            VESK_ASSERT(glGetError() == 0);
            glEnableVertexArrayAttrib(objects.vertex_array, index);
            VESK_ASSERT(glGetError() == 0);
        }
    }
    return objects;
}

void draw_vertex_array_strip(const float positions[8], const float texcoords[8])
{
    const quad_objects objects = current_quad_objects();
    glNamedBufferData(objects.buffers[0], 32, positions, GL_DYNAMIC_DRAW);
    VESK_ASSERT(glGetError() == 0);
    glNamedBufferData(objects.buffers[1], 32, texcoords, GL_DYNAMIC_DRAW);
    VESK_ASSERT(glGetError() == 0);
    GLint previous = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
    glBindVertexArray(objects.vertex_array);
    VESK_ASSERT(glGetError() == 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    VESK_ASSERT(glGetError() == 0);
    glBindVertexArray(static_cast<GLuint>(previous));
    VESK_ASSERT(glGetError() == 0);
}

} // namespace texture_rectangle_detail

texture_rectangle::texture_rectangle(bool managed) : texture(GL_TEXTURE_RECTANGLE, managed) {}

texture_rectangle::texture_rectangle(int32_t internal_format, uint32_t name, int32_t width, int32_t height,
                                     int32_t depth)
    : texture(GL_TEXTURE_RECTANGLE, internal_format, name, width, height, depth)
{
}

void texture_rectangle::put_data(int32_t width, int32_t height, const void* data, uint32_t format,
                                 int32_t internal_format, uint32_t data_type, bool force_upload)
{
    monitoring::profile_scope scope("texture_rectangle::put_data");
    allocate(width, height, 1, format, internal_format, data_type, data, force_upload);
    texture_statistics::add_write(texture_statistics::megabytes(width, height, 1, format, data_type));
}

void texture_rectangle::draw(float x, float y, float quad_width, float quad_height, bool ortho, bool immediate,
                             bool transposed)
{
    if (!storage_ || !storage_->valid_)
        return;
    VESK_ASSERT(width() > 0 && height() > 0);
    const float w = static_cast<float>(storage_->width_);
    const float h = static_cast<float>(storage_->height_);
    const float x2 = x + quad_width;
    const float y2 = y + quad_height;
    if (immediate) {
        // Inside the caller's glBegin/glEnd only vertex data is allowed: the caller has enabled and bound
        // the texture (and set any projection) before opening the primitive.
        const GLint wi = storage_->width_;
        const GLint hi = storage_->height_;
        if (flipped_) {
            glTexCoord2i(0, hi), glVertex2f(x, y);
            glTexCoord2i(0, 0), glVertex2f(x, y2);
            glTexCoord2i(wi, 0), glVertex2f(x2, y2);
            glTexCoord2i(wi, hi), glVertex2f(x2, y);
        } else if (transposed) {
            glTexCoord2i(0, 0), glVertex2f(x2, y);
            glTexCoord2i(0, hi), glVertex2f(x, y);
            glTexCoord2i(wi, hi), glVertex2f(x, y2);
            glTexCoord2i(wi, 0), glVertex2f(x2, y2);
        } else {
            glTexCoord2i(0, 0), glVertex2f(x, y);
            glTexCoord2i(0, hi), glVertex2f(x, y2);
            glTexCoord2i(wi, hi), glVertex2f(x2, y2);
            glTexCoord2i(wi, 0), glVertex2f(x2, y);
        }
        return;
    }
    const float texcoords[8] = {0, 0, 0, h, w, 0, w, h};
    float positions[8];
    {
        if (flipped_ && transposed) {
            const float p[8] = {x2, y2, x, y2, x2, y, x, y};
            std::copy(p, p + 8, positions);
        } else if (flipped_) {
            const float p[8] = {x, y2, x, y, x2, y2, x2, y};
            std::copy(p, p + 8, positions);
        } else if (transposed) {
            const float p[8] = {x, y, x2, y, x, y2, x2, y2};
            std::copy(p, p + 8, positions);
        } else {
            const float p[8] = {x, y, x, y2, x2, y, x2, y2};
            std::copy(p, p + 8, positions);
        }
    }
    // A plain quad of a rectangle texture joins the batch of a collecting caller.
    if (draw_sink* sink = draw_sink::current()) {
        if (!ortho && !vertex_array_draw_ && target_ == GL_TEXTURE_RECTANGLE) {
            float strip[16];
            for (int i = 0; i < 4; ++i) {
                strip[4 * i] = positions[2 * i];
                strip[4 * i + 1] = positions[2 * i + 1];
                strip[4 * i + 2] = texcoords[2 * i];
                strip[4 * i + 3] = texcoords[2 * i + 1];
            }
            if (sink->take_strip(get_id(), strip, 4))
                return;
        } else {
            sink->flush();
        }
    }
    if (ortho)
        engine::instance()->push_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    texture_quad::enable_target(target_);
    bind();
    {
        if (vertex_array_draw_)
            texture_rectangle_detail::draw_vertex_array_strip(positions, texcoords);
        else
            texture_quad::draw_client_strip(positions, texcoords);
    }
    glBindTexture(target_, 0);
    texture_quad::disable_target(target_);
    if (ortho)
        engine::instance()->pop_ortho();
}

void texture_rectangle::draw_with_vertex_array(float x, float y, float width, float height, bool ortho, bool transposed)
{
    vertex_array_draw_ = true;
    draw(x, y, width, height, ortho, false, transposed);
    vertex_array_draw_ = false;
}

void texture_rectangle::load_texture_matrix(bool identity)
{
    glMatrixMode(GL_TEXTURE);
    if (identity)
        glLoadIdentity();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    if (flipped_) {
        glTranslatef(0.0f, h, 0.0f);
        glScalef(w, -h, 1.0f);
    } else {
        glScalef(w, h, 1.0f);
    }
    glMatrixMode(GL_MODELVIEW);
}

void texture_rectangle::reset_texture_matrix()
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

void texture_rectangle::ensure_size(int32_t width, int32_t height, int32_t internal_format)
{
    if (is_valid() && this->width() == width && this->height() == height && get_internal_format() == internal_format)
        return;
    put_data(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
}

void texture_rectangle::set_parameter(uint32_t name, int32_t value)
{
    glTexParameteri(target_, name, value);
}

void texture_rectangle::read_gl_buffer(int32_t x, int32_t y, int32_t width, int32_t height, int32_t internal_format,
                                       uint32_t format, uint32_t data_type)
{
    monitoring::profile_scope scope("texture_rectangle::read_gl_buffer");
    allocate(width, height, 1, format, internal_format, data_type, nullptr, false);
    if (!storage_ || !storage_->valid_)
        return;
    texture_quad::enable_target(target_);
    bind();
    glCopyTexSubImage2D(target_, 0, 0, 0, x, y, storage_->width_, storage_->height_);
    glBindTexture(target_, 0);
    texture_quad::disable_target(target_);
    texture_statistics::add_copy(texture_statistics::megabytes(width, height, 1, format, data_type));
}

void texture_rectangle::cpy_from_tex(texture& source)
{
    monitoring::profile_scope scope("texture_rectangle::cpy_from_tex");
    if (!source.is_valid())
        return;
    framebuffer copy_framebuffer(0, true);
    const int32_t source_format = source.get_internal_format();
    if (!is_valid() || width() != source.width() || height() != source.height() ||
        get_internal_format() != source_format)
        put_data(source.width(), source.height(), nullptr, GL_RGB, source_format, GL_UNSIGNED_BYTE, false);
    copy_framebuffer.bind();
    copy_framebuffer.for_current_context()->attach_texture(*this, 0, 0);
    copy_framebuffer.push_viewport(0, 0, source.width(), source.height());
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    source.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    copy_framebuffer.pop_viewport();
    copy_framebuffer.unbind();
}

void texture_rectangle::swap(texture_rectangle& other)
{
    swap_handle(other);
    std::swap(vertex_array_draw_, other.vertex_array_draw_);
}

void release_texture_pair(texture_rectangle* pair)
{
    if (pair == nullptr)
        return;
    for (int i = 0; i < 2; ++i)
        if (pair[i].is_valid())
            pair[i].reset();
}

} // namespace vesk::gl
