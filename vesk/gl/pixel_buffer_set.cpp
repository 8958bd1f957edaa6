#include "vesk/gl/pixel_buffer_set.h"

#include "vesk/core/assert.h"

#include <GL/glew.h>

namespace vesk::gl {

pbo_buffers::pbo_buffers(int32_t size, int32_t count)
    : size_(size), buffer_ids_(static_cast<size_t>(count > 0 ? count : 0), 0u)
{
}

pbo_buffers::~pbo_buffers()
{
    if (valid_ && !buffer_ids_.empty())
        glDeleteBuffers(static_cast<GLsizei>(buffer_ids_.size()), buffer_ids_.data());
}

uint32_t pbo_buffers::buffer_id(int32_t buffer_idx) const
{
    if (!VESK_ASSERT(valid_ && buffer_idx >= 0 && buffer_idx < static_cast<int32_t>(buffer_ids_.size())))
        return 0;
    return buffer_ids_[static_cast<size_t>(buffer_idx)];
}

void pbo_buffers::create()
{
    if (buffer_ids_.empty())
        return;
    glGenBuffers(static_cast<GLsizei>(buffer_ids_.size()), buffer_ids_.data());
    for (const uint32_t name : buffer_ids_) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, name);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, size_, nullptr, GL_STREAM_DRAW);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    valid_ = true;
}

} // namespace vesk::gl
