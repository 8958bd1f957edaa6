#include "vesk/gl/cuda/cuda_gl_texture.h"

#include "vesk/core/assert.h"
#include "vesk/gl/cuda/cuda_error.h"
#include "vesk/gl/texture.h"

namespace vesk::gl::cuda {

using platform::nvidia::cuda_driver;

cuda_gl_texture::cuda_gl_texture(const texture& tex)
{
    register_texture(tex);
}

cuda_gl_texture::~cuda_gl_texture()
{
    unregister();
}

bool cuda_gl_texture::register_texture(const texture& tex)
{
    if (!VESK_ASSERT(tex.is_valid()))
        return false;
    return register_name(tex.get_id(), tex.get_target());
}

bool cuda_gl_texture::register_name(uint32_t gl_name, uint32_t target)
{
    if (resource_ != nullptr && gl_name == gl_name_)
        return true;
    if (resource_ != nullptr)
        unregister();
    platform::nvidia::cuda_graphics_resource resource = nullptr;
    const auto result = cuda_driver::graphics_gl_register_image(
        resource, gl_name, target, platform::nvidia::cuda_graphics_register_flags_surface_load_store);
    gl_name_ = gl_name;
    if (!check_cuda_error(result, "cudaGraphicsGLRegisterImage"))
        return false;
    resource_ = resource;
    return true;
}

bool cuda_gl_texture::map(cuda_array& array)
{
    array = nullptr;
    if (resource_ == nullptr)
        return false;
    if (!check_cuda_error(cuda_driver::graphics_map_resources(1, &resource_), "cudaGraphicsMapResources",
                          platform::nvidia::cuda_error_already_mapped))
        return false;
    const auto result = cuda_driver::graphics_sub_resource_get_mapped_array(array, resource_, 0, 0);
    if (!check_cuda_error(result, "cudaGraphisSubResourceGetMappedArray")) {
        array = nullptr;
        return false;
    }
    return true;
}

bool cuda_gl_texture::create_surface(cuda_surface_object& surface)
{
    cuda_array array = nullptr;
    if (!map(array))
        return false;
    if (surface_ != 0) {
        // A second surface without an unmap between: the first one goes, so none is lost.
        check_cuda_error(cuda_driver::destroy_surface_object(surface_), "cudaDestroySurfaceObject");
        surface_ = 0;
    }
    cuda_surface_object created = 0;
    if (!check_cuda_error(cuda_driver::create_surface_object(created, array), "cudaCreateSurfaceObject"))
        return false;
    surface_ = created;
    surface = created;
    return true;
}

void cuda_gl_texture::unmap()
{
    if (resource_ == nullptr)
        return;
    if (surface_ != 0) {
        check_cuda_error(cuda_driver::destroy_surface_object(surface_), "cudaDestroySurfaceObject");
        surface_ = 0;
    }
    check_cuda_error(cuda_driver::graphics_unmap_resources(1, &resource_), "cudaGraphicsUnmapResources",
                     platform::nvidia::cuda_error_not_mapped);
}

void cuda_gl_texture::unregister()
{
    if (resource_ == nullptr)
        return;
    unmap();
    check_cuda_error(cuda_driver::graphics_unregister_resource(resource_), "cudaGraphicsUnregisterResource");
    resource_ = nullptr;
}

} // namespace vesk::gl::cuda
