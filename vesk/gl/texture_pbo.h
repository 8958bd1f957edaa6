#pragma once

#include "vesk/core/thread_annotations.h"
#include "vesk/gl/pixel_buffer_set.h"
#include "vesk/gl/texture_rectangle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::gl {

// The upload ring of the media decoders: one rectangle texture per pixel buffer. A decoder writes a
// frame straight into a mapped pixel-unpack buffer (get_write_buffer ... release_write_buffer); later a GL
// thread uploads it from that buffer into the texture of the same slot (put_data) and draws
// current_texture(). With "Tex PBO Optimize" on the ring has three buffers mapped without orphaning,
// otherwise two, each orphaned before mapping. The buffer sets come from and return to the texture
// manager's pool. Refusals are reported on the ERROR level under "texture_pbo" and do nothing further.
//
// Threads: every operation takes the object's mutex, so the file-reading thread and the GL
// thread may share it; the GL calls (init, map, unmap, upload, destroy) need a GL context current.
class texture_pbo {
public:
    texture_pbo();
    ~texture_pbo();
    texture_pbo(const texture_pbo&) = delete;
    texture_pbo& operator=(const texture_pbo&) = delete;

    // Takes a buffer set of buffer_size bytes per buffer and sizes the textures; false for a size of 0
    // or less (nothing is made).
    bool init(int32_t width, int32_t height, int32_t buffer_size, int32_t internal_format);
    // Moves to the next slot and maps its buffer for writing; the same pointer again while one is out;
    // null without a buffer set or when the GL refuses the mapping.
    void* get_write_buffer();
    // The byte offset of the frame's first pixel inside the buffer, for the next upload.
    void set_upload_offset(uint32_t offset);
    // Unmaps the buffer handed out; its frame may now be uploaded.
    void release_write_buffer();
    // Uploads the last released frame into the current slot's texture (again at every call until the next
    // release). The third argument is not used.
    void put_data(int32_t width, int32_t height, const void* unused, uint32_t format, int32_t internal_format,
                  uint32_t data_type);
    // The current slot's texture; valid until the next init or destroy (the caller copies it).
    texture_rectangle* current_texture();
    // A buffer set exists and each of its names is non-zero.
    bool is_ready();
    bool is_write_buffer_locked();
    // Gives the buffer set back and empties the textures; refused while a write buffer is out.
    void destroy();

    int32_t current_buffer();

private:
    bool is_ready_locked() const VESK_REQUIRES(mutex_);
    void destroy_locked() VESK_REQUIRES(mutex_);
    bool is_valid() const VESK_REQUIRES(mutex_) { return is_ready_locked(); }

    std::vector<texture_rectangle> textures_ VESK_GUARDED_BY(mutex_);
    annotated_mutex mutex_;
    std::shared_ptr<pbo_buffers> pbo_buffers_ VESK_GUARDED_BY(mutex_);
    int32_t current_buffer_ VESK_GUARDED_BY(mutex_) = 0;
    void* write_buffer_ VESK_GUARDED_BY(mutex_) = nullptr;
    uint32_t upload_offset_ VESK_GUARDED_BY(mutex_) = 0;
    bool write_buffer_locked_ VESK_GUARDED_BY(mutex_) = false;
    bool has_new_data_ VESK_GUARDED_BY(mutex_) = false;
};

} // namespace vesk::gl
