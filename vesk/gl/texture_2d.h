#pragma once

#include "vesk/gl/texture.h"

namespace vesk::gl {

// A GL_TEXTURE_2D handle (kind 1); normalised texture coordinates.
// Threads: as texture.
class texture_2d : public texture {
public:
    explicit texture_2d(bool managed = true);
    texture_2d(const texture_2d&) = default;
    texture_2d& operator=(const texture_2d&) = default;
    ~texture_2d() override = default;

    int32_t type() const override { return kind_2d; }
    bool is_type(int32_t kind) const override { return kind == kind_2d; }
    // Upload through texture::allocate (depth 1; force_upload is ignored); scope "texture_2d::put_data".
    void put_data(int32_t width, int32_t height, const void* data, uint32_t format, int32_t internal_format,
                  uint32_t data_type, bool force_upload = false) override;
    // Draws a quad over (x, y, width, height) with coordinates 0 to 1 (immediate is ignored).
    void draw(float x, float y, float width, float height, bool ortho = false, bool immediate = false,
              bool transposed = false) override;
    // GL_TEXTURE matrix: optional identity, then a scale of (1, 1, 1).
    void load_texture_matrix(bool identity) override;
    void reset_texture_matrix() override;
};

} // namespace vesk::gl
