#pragma once

#include <cstdint>
#include <memory>

namespace vesk::gl {

// A ring of two GL buffers for asynchronous transfers, most often read-back: each frame is read into the
// current buffer (bind, read_pixels at offset 0, unbind), next() moves on, and map_current gives the
// frame read one call earlier without waiting for the read just issued. Unpack buffers are orphaned
// before each mapping; pack buffers never are.
//
// A read-back ring also knows which of its buffers hold a read: a new ring holds nothing, so before its
// second read the buffer next() comes back to was never filled and must not be handed on. The reader marks
// each read (mark_filled, before next()) and asks is_current_filled before it maps.
//
// Threads: no lock; used by one GL thread.
class gl_pbo {
public:
    // Two buffers of size bytes on target with the given usage (and initial data, or null).
    static std::shared_ptr<gl_pbo> create(int32_t size, uint32_t usage, uint32_t target, const void* data);
    // Maps the current buffer of a shared ring (null for an empty pointer).
    static void* map_current(const std::shared_ptr<gl_pbo>& ring, uint32_t access);

    gl_pbo(int32_t size, uint32_t usage, uint32_t target, const void* data);
    ~gl_pbo();
    gl_pbo(const gl_pbo&) = delete;
    gl_pbo& operator=(const gl_pbo&) = delete;

    // Scope "gl_pbo:: map": maps the current buffer and returns the pointer (the same one while mapped;
    // null when the GL refuses). The buffer is not left bound.
    void* map(uint32_t access);
    void unmap();
    void bind();
    void unbind();
    void next();
    // The current buffer now holds a read (call after the read, before next()).
    void mark_filled() { filled_[current_] = true; }
    // True once the current buffer has been marked filled.
    bool is_current_filled() const { return filled_[current_]; }
    int32_t size() const { return size_; }
    uint32_t target() const { return target_; }
    uint32_t current_buffer() const { return buffers_[current_]; }
    bool is_mapped() const { return mapped_ != nullptr; }

private:
    uint32_t buffers_[2] = {0, 0};
    bool filled_[2] = {false, false};
    int32_t current_ = 0;
    int32_t size_ = 0;
    uint32_t target_ = 0;
    uint32_t usage_ = 0;
    void* mapped_ = nullptr;
    int32_t mapped_index_ = 0;
};

} // namespace vesk::gl
