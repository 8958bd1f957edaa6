#pragma once

#include <cstdint>
#include <vector>

namespace vesk::gl {

// One set of equally sized GL pixel buffers (the upload ring of a texture_pbo), shared through a
// std::shared_ptr and pooled by the texture manager between the closing of one medium and the opening
// of the next. Its destruction deletes the buffers (glDeleteBuffers) when they exist.
//
// Threads: made and dropped on a thread with a GL context current; the pool hands it from thread to
// thread under the texture manager's lock.
class pbo_buffers {
public:
    // size bytes per buffer, count names, all 0 until filled by the texture manager.
    pbo_buffers(int32_t size, int32_t count);
    ~pbo_buffers();
    pbo_buffers(const pbo_buffers&) = delete;
    pbo_buffers& operator=(const pbo_buffers&) = delete;

    // The name at an index; 0 (and the report) when the set is not valid or the index is out of range.
    uint32_t buffer_id(int32_t buffer_idx) const;
    int32_t size() const { return size_; }
    int32_t count() const { return static_cast<int32_t>(buffer_ids_.size()); }
    bool is_valid() const { return valid_; }
    // size x count.
    int64_t byte_size() const { return static_cast<int64_t>(size_) * count(); }

    // Generates the names, gives each size bytes of GL_STREAM_DRAW storage on the pixel-unpack target,
    // clears that binding and sets valid.
    void create();

private:
    int32_t size_ = 0;
    std::vector<uint32_t> buffer_ids_;
    bool valid_ = false;
};

} // namespace vesk::gl
