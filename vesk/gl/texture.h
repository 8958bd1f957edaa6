#pragma once

#include "vesk/gl/shared_texture.h"

#include <cstdint>
#include <memory>

namespace vesk::gl {

// A texture handle: a GL target and a shared reference to one storage (shared_texture). Handles are
// small values: copying one shares the storage, and the storage is given back (pooled, queued for
// deletion on the main thread, or deleted) when its last handle goes. The kinds are texture_2d,
// texture_3d and texture_rectangle.
//
// Virtual operations, in slot order: destructor, type, is_type, put_data, draw, load_texture_matrix,
// reset_texture_matrix.
//
// Threads: any thread with a GL context current that shares objects with the main thread's context.
// Copying and dropping handles is safe from any thread; two threads must not fill one handle at once.
class texture {
public:
    // Kind ids answered by type().
    static constexpr int32_t kind_2d = 1;
    static constexpr int32_t kind_3d = 2;
    static constexpr int32_t kind_rectangle = 4;

    texture(const texture& other);
    texture& operator=(const texture& other);
    virtual ~texture();

    virtual int32_t type() const = 0;
    virtual bool is_type(int32_t kind) const;
    // Uploads pixels (data may be null: then only the storage is specified, or with force_upload the pixels
    // come from the bound pixel-unpack buffer at the offset passed as data).
    virtual void put_data(int32_t width, int32_t height, const void* data, uint32_t format, int32_t internal_format,
                          uint32_t data_type, bool force_upload) = 0;
    // Draws the texture as a quad over (x, y, width, height); with ortho in a unit orthographic projection.
    virtual void draw(float x, float y, float width, float height, bool ortho, bool immediate, bool transposed) = 0;
    virtual void load_texture_matrix(bool identity);
    virtual void reset_texture_matrix();

    // Binds the texture to its target, giving the storage a GL name first when it has none. Does not
    // enable the target. Without storage: "texture::bind :: invalid texture." and nothing is bound.
    void bind();
    // Binds 0 to the target and disables it.
    void unbind();
    void enable();

    // The one routine through which 2D and rectangle storages are created, re-used and filled. A storage
    // of the same width, height, depth and internal format is kept and only receives pixels
    // (glTexSubImage2D) when data is given or force_upload is set; otherwise a managed handle first takes
    // a pooled storage of exactly that shape (while "Tex Cache Recycler" is on) and treats it the same
    // way, and else the storage is specified anew (glTexImage2D; null data only specifies it). Linear
    // filtering, clamped to the edge; the target is left unbound and disabled. Non-positive sizes are
    // reported and change nothing.
    void allocate(int32_t width_p, int32_t height_p, int32_t depth, uint32_t format, int32_t internal_format,
                  uint32_t data_type, const void* data, bool force_upload);
    // The handle's own put_data with no data, GL_RGB and GL_UNSIGNED_BYTE.
    void allocate(int32_t width, int32_t height, int32_t internal_format);

    // A fresh empty storage with the same target and managed flag; the old one goes with its last holder.
    void reset();

    // The GL name of a valid storage; 0 (and the report "valid_") when the storage has none.
    uint32_t get_id() const;
    int32_t width() const;
    int32_t height() const;
    int32_t depth() const;
    bool is_valid() const;
    // GL_BGRA without storage.
    int32_t get_internal_format() const;
    uint32_t get_target() const { return target_; }
    // Storage bytes (0 without storage).
    int64_t byte_size() const;
    // Write into the storage without any GL call (decoders whose rows are padded).
    void override_width(int32_t width);
    void override_height(int32_t height);
    void override_internal_format(int32_t internal_format);
    void set_recyclable(bool recyclable);

    bool has_alpha() const;
    bool is_fixed_point_format() const;

    bool is_flipped() const { return flipped_; }
    void set_flipped(bool flipped) { flipped_ = flipped; }
    // Set by every allocation or upload, cleared by reset.
    bool is_allocated() const { return allocated_; }

    const std::shared_ptr<shared_texture>& storage() const { return storage_; }

    // GL_RGBA16F while the menu setting "RGBA 16-bit FP timeline" is on, else GL_RGBA.
    static int32_t default_internal_format();

protected:
    texture(uint32_t target, bool managed);
    // Wraps a name made elsewhere: the storage is valid, external, recyclable and managed.
    texture(uint32_t target, int32_t internal_format, uint32_t name, int32_t width, int32_t height, int32_t depth);

    // Replaces the storage; under the texture manager's lock while the handle is in its list.
    void replace_storage(std::shared_ptr<shared_texture> storage);
    void swap_handle(texture& other);
    void mark_allocated() { allocated_ = true; }

    bool flipped_ = false;
    uint32_t target_ = 0;
    std::shared_ptr<shared_texture> storage_;
    bool allocated_ = false;

private:
    friend class tex_manager;
    // In the texture manager's list of registered handles (written under its lock).
    bool registered_ = false;
};

} // namespace vesk::gl
