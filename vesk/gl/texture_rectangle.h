#pragma once

#include "vesk/gl/texture.h"

namespace vesk::gl {

// A GL_TEXTURE_RECTANGLE handle (kind 4), the image currency of the program: texel coordinates, managed
// storages by default.
// Threads: as texture.
class texture_rectangle : public texture {
public:
    texture_rectangle() : texture_rectangle(true) {}
    explicit texture_rectangle(bool managed);
    // Wraps a GL name made elsewhere: a managed handle whose storage is valid and external, so it is never
    // deleted nor pooled.
    texture_rectangle(int32_t internal_format, uint32_t name, int32_t width, int32_t height, int32_t depth);
    texture_rectangle(const texture_rectangle&) = default;
    texture_rectangle& operator=(const texture_rectangle&) = default;
    ~texture_rectangle() override = default;

    int32_t type() const override { return kind_rectangle; }
    bool is_type(int32_t kind) const override { return kind == kind_rectangle; }
    // Upload through texture::allocate (depth 1); scope "texture_rectangle::put_data". With force_upload
    // and null data, the pixels come from the bound pixel-unpack buffer at offset 0.
    void put_data(int32_t width, int32_t height, const void* data, uint32_t format, int32_t internal_format,
                  uint32_t data_type, bool force_upload = false) override;
    // Draws a quad over (x, y, width, height) with texel coordinates. immediate emits four
    // glTexCoord2i/glVertex2f pairs into a primitive the caller has opened; otherwise a triangle strip from
    // client arrays, or from a vertex array object per context while vertex_array_draw is set.
    void draw(float x, float y, float width, float height, bool ortho = false, bool immediate = false,
              bool transposed = false) override;
    // One draw through the vertex-array-object path (attribute 0 positions, attribute 1 texel coordinates),
    // for callers that draw with a GLSL program.
    void draw_with_vertex_array(float x, float y, float width, float height, bool ortho = false,
                                bool transposed = false);
    // GL_TEXTURE matrix: optional identity; flipped: translate (0, height, 0) then scale (width, -height, 1);
    // otherwise scale (width, height, 1).
    void load_texture_matrix(bool identity) override;
    void reset_texture_matrix() override;

    // Nothing when the storage is valid with this size and internal format; otherwise put_data with no
    // pixels.
    void ensure_size(int32_t width, int32_t height, int32_t internal_format);
    // glTexParameteri on whatever texture of the rectangle target is bound.
    void set_parameter(uint32_t name, int32_t value);
    // Allocates (keeping a storage of the same shape) and copies a region of the current read framebuffer
    // into the texture; scope "texture_rectangle::read_gl_buffer".
    void read_gl_buffer(int32_t x, int32_t y, int32_t width, int32_t height, int32_t internal_format, uint32_t format,
                        uint32_t data_type);
    // Copies source into this texture through a temporary framebuffer (allocated at the source's size and
    // internal format when needed); scope "texture_rectangle::cpy_from_tex". Blending and depth test are
    // the caller's.
    void cpy_from_tex(texture& source);
    // Exchanges every field with other.
    void swap(texture_rectangle& other);

    bool vertex_array_draw() const { return vertex_array_draw_; }

private:
    bool vertex_array_draw_ = false;
};

// texture::reset on each of the two handles that is valid.
void release_texture_pair(texture_rectangle* pair);

} // namespace vesk::gl
