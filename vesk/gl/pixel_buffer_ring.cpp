#include "vesk/gl/pixel_buffer_ring.h"

#include "vesk/monitoring/profile_scope.h"

#include <GL/glew.h>

namespace vesk::gl {

std::shared_ptr<gl_pbo> gl_pbo::create(int32_t size, uint32_t usage, uint32_t target, const void* data)
{
    return std::make_shared<gl_pbo>(size, usage, target, data);
}

void* gl_pbo::map_current(const std::shared_ptr<gl_pbo>& ring, uint32_t access)
{
    return ring ? ring->map(access) : nullptr;
}

gl_pbo::gl_pbo(int32_t size, uint32_t usage, uint32_t target, const void* data)
    : size_(size), target_(target), usage_(usage)
{
    glGenBuffers(2, buffers_);
    for (const GLuint name : buffers_) {
        glBindBuffer(target_, name);
        glBufferData(target_, size_, data, usage_);
        glBindBuffer(target_, 0);
    }
}

gl_pbo::~gl_pbo()
{
    unmap();
    glDeleteBuffers(2, buffers_);
}

void* gl_pbo::map(uint32_t access)
{
    monitoring::profile_scope scope("gl_pbo:: map");
    if (mapped_ != nullptr)
        return mapped_;
    glBindBuffer(target_, buffers_[current_]);
    if (target_ != GL_PIXEL_PACK_BUFFER) {
        monitoring::profile_scope orphan_scope("gl_pbo::orphaning");
        glBufferData(target_, size_, nullptr, usage_);
    }
    mapped_ = glMapBuffer(target_, access);
    mapped_index_ = current_;
    glBindBuffer(target_, 0);
    return mapped_;
}

void gl_pbo::unmap()
{
    if (mapped_ == nullptr)
        return;
    // The buffer that was mapped, even when next() moved on meanwhile.
    glBindBuffer(target_, buffers_[mapped_index_]);
    glUnmapBuffer(target_);
    mapped_ = nullptr;
    glBindBuffer(target_, 0);
}

void gl_pbo::bind()
{
    glBindBuffer(target_, buffers_[current_]);
}

void gl_pbo::unbind()
{
    glBindBuffer(target_, 0);
}

void gl_pbo::next()
{
    current_ = (current_ + 1) % 2;
}

} // namespace vesk::gl
