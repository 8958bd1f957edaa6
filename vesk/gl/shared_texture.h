#pragma once

#include <cstdint>
#include <memory>

namespace vesk::gl {

// One GL texture storage, shared by every copy of the texture handles that refer to it (they hold it
// through a std::shared_ptr). When the last holder goes, destroy() gives the GL name back:
//   - not valid_ (no name) or external_ (someone else's name): nothing is done to GL;
//   - not managed_: glDeleteTextures at once, on the releasing thread (which must have a sharing context
//     current);
//   - managed_, recyclable_, recycling on, target neither 1D nor 3D: into the texture manager's pool;
//   - any other managed_ storage: its name goes to the texture manager's deletion list, which the main
//     thread empties once per frame; with recycling off the pool is emptied as well.
//
// Threads: any thread with a GL context current may drop the last reference; the fields are written by
// the thread that fills the handle (two threads never fill one storage at the same time).
class shared_texture {
public:
    shared_texture() = default;
    shared_texture(uint32_t target, bool managed) : managed_(managed), target_(target) {}
    // Not copyable: two records with one name would release it twice. The pool takes over a released
    // storage through duplicate().
    shared_texture(const shared_texture&) = delete;
    shared_texture& operator=(const shared_texture&) = delete;
    virtual ~shared_texture();

    // A new record with every field of this one (flags, target, format, name, sizes).
    std::shared_ptr<shared_texture> duplicate() const;

    // The release rule above; afterwards name, width and height are 0 and valid_ is false (depth and
    // internal format stay). On a storage without a name it only clears those fields.
    void destroy();

    // Storage bytes counted by the pools: bits_per_texel / 8 (integer division) x depth x height x width.
    int64_t byte_size() const;

    // Bits per texel of an internal format: 8 per component for the legacy counts 1 to 4, the unsized
    // formats, and the sum of the component sizes of the sized formats in use. Any other value is
    // reported ("0") and counts 128.
    static int32_t bits_per_texel(int32_t internal_format);

    bool valid_ = false;     // a GL name exists
    bool external_ = false;  // the name was made elsewhere: never deleted nor pooled
    bool recyclable_ = true; // may go back into the pool when released
    bool managed_ = false;   // lives under the texture manager (pool, deferred deletion)
    uint32_t target_ = 0;
    int32_t internal_format_ = 0x1907; // GL_RGB
    uint32_t id_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t depth_ = 0;
};

} // namespace vesk::gl
