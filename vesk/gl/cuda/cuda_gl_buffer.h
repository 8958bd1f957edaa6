#pragma once

#include "platform/nvidia/cuda_driver.h"
#include "vesk/core/noncopyable.h"

#include <cstdint>
#include <memory>

namespace vesk::gl {
class gl_vbo;
}

namespace vesk::gl::cuda {

// A GL vertex buffer seen by CUDA as a device pointer while mapped. Registered at construction when a
// buffer is given; unregistered by the destructor.
//
// Without a CUDA device registration fails (reported once per run) and map answers false with a null
// pointer.
//
// Threads: as cuda_gl_texture: the thread with the GL context current and the CUDA context pushed.
class cuda_gl_buffer : private noncopyable {
public:
    using cu_device_pointer = platform::nvidia::cu_device_pointer;

    // The shared pointer is not kept: the buffer's life is its owner's business.
    explicit cuda_gl_buffer(const std::shared_ptr<gl_vbo>& buffer);
    // A GL buffer name made elsewhere; 0 registers nothing.
    explicit cuda_gl_buffer(uint32_t gl_buffer);
    ~cuda_gl_buffer();

    // Maps the buffer and gives its device pointer; false (pointer 0) when nothing is registered or the
    // mapping failed. An already mapped buffer counts as mapped.
    bool map(cu_device_pointer& pointer);
    // Unmaps; an unmapped buffer is not an error.
    void unmap();
    void unregister();

    bool is_registered() const { return resource_ != nullptr; }

private:
    platform::nvidia::cuda_graphics_resource resource_ = nullptr;
};

} // namespace vesk::gl::cuda
