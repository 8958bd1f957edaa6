#pragma once

#include "vesk/gl/texture.h"

namespace vesk::gl {

// A GL_TEXTURE_3D handle (kind 2). Its storages are never pooled: a released name waits for the main
// thread's deletion. It is not drawn (draw does nothing).
// Threads: as texture.
class texture_3d : public texture {
public:
    explicit texture_3d(bool managed = true);
    texture_3d(const texture_3d&) = default;
    texture_3d& operator=(const texture_3d&) = default;
    ~texture_3d() override = default;

    int32_t type() const override { return kind_3d; }
    bool is_type(int32_t kind) const override { return kind == kind_3d; }
    // One slice: the full form with depth 1, first slice 0 and one slice (the flag is ignored).
    void put_data(int32_t width, int32_t height, const void* data, uint32_t format, int32_t internal_format,
                  uint32_t data_type, bool force_upload = false) override;
    // The whole volume: first slice 0, depth slices.
    void put_data(int32_t width, int32_t height, int32_t depth, const void* data, uint32_t format,
                  int32_t internal_format, uint32_t data_type);
    // Specifies the storage when its shape differs (glTexImage3D without pixels), then, when data is given,
    // uploads slice_count slices starting at first_slice. Linear filtering, clamped to the edge.
    void put_data(int32_t width, int32_t height, int32_t depth, int32_t first_slice, int32_t slice_count,
                  const void* data, uint32_t format, int32_t internal_format, uint32_t data_type);
    // The storage alone: first slice 0, one slice, no pixels, GL_RGB, GL_UNSIGNED_BYTE.
    void allocate(int32_t width, int32_t height, int32_t depth, int32_t internal_format);
    using texture::allocate;

    void draw(float, float, float, float, bool = false, bool = false, bool = false) override {}
    // GL_TEXTURE matrix: optional identity, then a scale of (width, height, depth).
    void load_texture_matrix(bool identity) override;
    void reset_texture_matrix() override;
};

} // namespace vesk::gl
