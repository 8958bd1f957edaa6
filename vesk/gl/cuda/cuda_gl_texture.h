#pragma once

#include "platform/nvidia/cuda_driver.h"
#include "vesk/core/noncopyable.h"

#include <cstdint>

namespace vesk::gl {
class texture;
}

namespace vesk::gl::cuda {

// A GL texture seen by CUDA: registered with the run time, mapped for a kernel as a CUDA array or a
// surface object. The usual frame: register_texture, create_surface, kernel launch, unmap. A texture
// whose storage got a new GL name is registered again by the next register_texture.
//
// Without a CUDA device registration fails (reported once per run) and every map and surface request
// answers false, so callers never launch on a null array.
//
// Threads: the thread whose GL context is current and which holds the CUDA context that shares it
// (cuda_manager::push_context); a resource is mapped and unmapped by the same thread.
class cuda_gl_texture : private noncopyable {
public:
    using cuda_array = platform::nvidia::cuda_array;
    using cuda_surface_object = platform::nvidia::cuda_surface_object;

    cuda_gl_texture() = default;
    explicit cuda_gl_texture(const texture& tex);
    ~cuda_gl_texture();

    // Registers a valid texture (check "tex.is_valid()"); nothing when its name is registered already.
    // True when the texture is registered afterwards.
    bool register_texture(const texture& tex);
    // The registration itself, for a GL texture name and target.
    bool register_name(uint32_t gl_name, uint32_t target);

    // Maps the resource and gives its array; false (array null) when nothing is registered or the mapping
    // failed. An already mapped resource counts as mapped.
    bool map(cuda_array& array);
    bool try_map(cuda_array& array) { return map(array); }
    // Maps and makes a surface object on the array; false (surface untouched) when that fails.
    bool create_surface(cuda_surface_object& surface);
    // Destroys the surface object and unmaps; an unmapped resource is not an error.
    void unmap();
    // Unmaps and unregisters.
    void unregister();

    bool is_registered() const { return resource_ != nullptr; }
    uint32_t gl_name() const { return gl_name_; }

private:
    platform::nvidia::cuda_graphics_resource resource_ = nullptr;
    cuda_surface_object surface_ = 0;
    uint32_t gl_name_ = 0;
};

} // namespace vesk::gl::cuda
