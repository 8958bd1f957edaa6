#include "vesk/gl/cuda/cuda_gl_buffer.h"

#include "vesk/gl/cuda/cuda_error.h"
#include "vesk/gl/gl_vbo.h"

namespace vesk::gl::cuda {

using platform::nvidia::cuda_driver;

cuda_gl_buffer::cuda_gl_buffer(const std::shared_ptr<gl_vbo>& buffer) : cuda_gl_buffer(buffer ? buffer->name() : 0u) {}

cuda_gl_buffer::cuda_gl_buffer(uint32_t gl_buffer)
{
    if (gl_buffer == 0)
        return;
    platform::nvidia::cuda_graphics_resource resource = nullptr;
    const auto result = cuda_driver::graphics_gl_register_buffer(resource, gl_buffer,
                                                                 platform::nvidia::cuda_graphics_register_flags_none);
    if (check_cuda_error(result, "cudaGraphicsGLRegisterBuffer"))
        resource_ = resource;
}

cuda_gl_buffer::~cuda_gl_buffer()
{
    unregister();
}

bool cuda_gl_buffer::map(cu_device_pointer& pointer)
{
    pointer = 0;
    if (resource_ == nullptr)
        return false;
    if (!check_cuda_error(cuda_driver::graphics_map_resources(1, &resource_), "cudaGraphicsMapResources",
                          platform::nvidia::cuda_error_already_mapped))
        return false;
    size_t size = 0;
    const auto result = cuda_driver::graphics_resource_get_mapped_pointer(pointer, size, resource_);
    if (!check_cuda_error(result, "cudaGraphicsResourceGetMappedPointer")) {
        pointer = 0;
        return false;
    }
    return true;
}

void cuda_gl_buffer::unmap()
{
    if (resource_ == nullptr)
        return;
    check_cuda_error(cuda_driver::graphics_unmap_resources(1, &resource_), "cudaGraphicsUnmapResources",
                     platform::nvidia::cuda_error_not_mapped);
}

void cuda_gl_buffer::unregister()
{
    if (resource_ == nullptr)
        return;
    unmap();
    check_cuda_error(cuda_driver::graphics_unregister_resource(resource_), "cudaGraphicsUregisterResource");
    resource_ = nullptr;
}

} // namespace vesk::gl::cuda
