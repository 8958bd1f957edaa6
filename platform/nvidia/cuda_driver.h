#pragma once

// Stand-in for the CUDA driver and run time.
//
// Implements: the calls the engine makes of CUDA (initialisation, device count and properties, device
// handles, primary contexts retained per thread and pushed, device memory figures, device reset, the
// run time's last-error state) and the OpenGL interop calls (registering GL textures and buffers, mapping
// them, mapped arrays and pointers, surface objects), with CUDA's published result codes.
//
// Not available: there is no CUDA device on the machines this runs on, so by default the stand-in is an
// installed CUDA with no device: init succeeds, the device count is 0, and every call that needs a device
// answers "no CUDA-capable device is detected" (code 100). Nothing here runs kernels; code with a CPU path
// takes it.
//
// Simulated device: tests switch it on with cuda_driver::simulate_devices (a list of device descriptions)
// and off with cuda_driver::stop_simulation. Simulated devices have primary contexts that count their
// references, per-thread context stacks, memory figures, and interop registrations that track their mapped
// state (a second map answers 208, an unmap of an unmapped resource 211); a device reset ends the primary
// contexts and resources. Mapped arrays and pointers are opaque handles: they address no memory and must
// never be dereferenced.
//
// Threads: every call from any thread; the context stack is the calling thread's own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::nvidia {

// Driver API results (CUresult values).
enum cu_result : int32_t {
    cu_success = 0,
    cu_error_invalid_value = 1,
    cu_error_not_initialized = 3,
    cu_error_no_device = 100,
    cu_error_invalid_device = 101,
    cu_error_invalid_context = 201,
};

// Run-time results (cudaError_t values).
enum cuda_error : int32_t {
    cuda_success = 0,
    cuda_error_invalid_value = 1,
    cuda_error_no_device = 100,
    cuda_error_invalid_device = 101,
    cuda_error_already_mapped = 208,
    cuda_error_not_mapped = 211,
    cuda_error_invalid_resource_handle = 400,
};

// cudaGraphicsRegisterFlags.
inline constexpr uint32_t cuda_graphics_register_flags_none = 0;
inline constexpr uint32_t cuda_graphics_register_flags_surface_load_store = 4;

using cu_device = int32_t;
struct cu_context_record;
using cu_context = cu_context_record*;
struct cuda_graphics_resource_record;
using cuda_graphics_resource = cuda_graphics_resource_record*;
struct cuda_array_record;
using cuda_array = cuda_array_record*;
using cuda_surface_object = uint64_t;
using cu_device_pointer = uint64_t;

// What the engine reads of a device's properties.
struct cuda_device_properties {
    std::string name;
    int32_t major = 0;
    int32_t minor = 0;
    uint64_t total_global_memory = 0;
    uint64_t shared_memory_per_block = 0;
    int32_t max_threads_per_block = 0;
    int32_t max_threads_dim[3] = {0, 0, 0};
    int32_t max_grid_size[3] = {0, 0, 0};
    bool tcc_driver = false;
};

struct simulated_cuda_device {
    cuda_device_properties properties;
    uint64_t free_memory = 0;
};

// What a simulation has seen since it was switched on.
struct cuda_simulation_counters {
    int32_t primary_context_retains = 0;
    int32_t primary_context_releases = 0;
    int32_t context_pushes = 0;
    int32_t registrations = 0;
    int32_t unregistrations = 0;
    int32_t live_resources = 0;
    int32_t live_surfaces = 0;
    int32_t device_resets = 0;
};

class cuda_driver {
public:
    // Driver API.
    static cu_result init(uint32_t flags);
    // The description of a result; null for a code CUDA does not define.
    static const char* get_error_string(int32_t result);
    static cu_result device_get(cu_device& device, int32_t ordinal);
    static cu_result device_primary_ctx_retain(cu_context& context, cu_device device);
    static cu_result device_primary_ctx_release(cu_device device);
    static cu_result ctx_get_current(cu_context& context);
    static cu_result ctx_push_current(cu_context context);

    // Run time.
    static cuda_error get_device_count(int32_t& count);
    static cuda_error get_device_properties(cuda_device_properties& properties, int32_t device);
    static cuda_error set_device(int32_t device);
    static cuda_error mem_get_info(uint64_t& free_bytes, uint64_t& total_bytes);
    static cuda_error device_reset();
    // The calling thread's last run-time error, which the call clears.
    static cuda_error get_last_error();

    // OpenGL interop (run time, default stream).
    static cuda_error graphics_gl_register_image(cuda_graphics_resource& resource, uint32_t gl_name, uint32_t target,
                                                 uint32_t flags);
    static cuda_error graphics_gl_register_buffer(cuda_graphics_resource& resource, uint32_t gl_buffer, uint32_t flags);
    static cuda_error graphics_map_resources(int32_t count, cuda_graphics_resource* resources);
    static cuda_error graphics_unmap_resources(int32_t count, cuda_graphics_resource* resources);
    static cuda_error graphics_sub_resource_get_mapped_array(cuda_array& array, cuda_graphics_resource resource,
                                                             uint32_t array_index, uint32_t mip_level);
    static cuda_error graphics_resource_get_mapped_pointer(cu_device_pointer& pointer, size_t& size,
                                                           cuda_graphics_resource resource);
    static cuda_error graphics_unregister_resource(cuda_graphics_resource resource);
    static cuda_error create_surface_object(cuda_surface_object& surface, cuda_array array);
    static cuda_error destroy_surface_object(cuda_surface_object surface);

    // Simulation (tests). Switching devices on or off starts a fresh simulation: counters at 0, no
    // registrations, and contexts that threads still hold from before count as none.
    static void simulate_devices(std::vector<simulated_cuda_device> devices);
    static void stop_simulation();
    static bool is_simulating();
    static cuda_simulation_counters counters();
    // The references held on a simulated device's primary context; 0 for any other device.
    static int32_t primary_context_references(cu_device device);
};

} // namespace platform::nvidia
