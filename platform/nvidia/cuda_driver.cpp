#include "platform/nvidia/cuda_driver.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace platform::nvidia {

struct cu_context_record {
    cu_device device = -1;
    uint64_t generation = 0;
};

struct cuda_array_record {
    uint32_t gl_name = 0;
};

struct cuda_graphics_resource_record {
    uint32_t gl_name = 0;
    bool is_image = false;
    bool mapped = false;
    cuda_array_record array;
};

namespace cuda_driver_detail {

struct simulated_device_state {
    simulated_cuda_device description;
    cu_context_record* primary_context = nullptr;
    int32_t references = 0;
};

struct driver_state {
    std::mutex mutex;
    bool simulating = false;
    uint64_t generation = 1;
    std::vector<simulated_device_state> devices;
    // Context records are never freed: a thread may still hold one from an earlier simulation, and its
    // generation tells that it is stale.
    std::deque<std::unique_ptr<cu_context_record>> context_records;
    std::map<cuda_graphics_resource_record*, std::unique_ptr<cuda_graphics_resource_record>> resources;
    std::set<cuda_surface_object> surfaces;
    cuda_surface_object next_surface = 1;
    cuda_simulation_counters counters;
};

driver_state& state()
{
    static driver_state instance;
    return instance;
}

thread_local std::vector<cu_context> context_stack;
thread_local int32_t current_device = 0;
thread_local cuda_error last_error = cuda_success;

cuda_error note(cuda_error result)
{
    if (result != cuda_success)
        last_error = result;
    return result;
}

cuda_graphics_resource_record* find_resource(driver_state& s, cuda_graphics_resource resource)
{
    auto it = s.resources.find(resource);
    return it == s.resources.end() ? nullptr : it->second.get();
}

} // namespace cuda_driver_detail

cu_result cuda_driver::init(uint32_t flags)
{
    return flags == 0 ? cu_success : cu_error_invalid_value;
}

const char* cuda_driver::get_error_string(int32_t result)
{
    switch (result) {
    case 0: return "no error";
    case 1: return "invalid argument";
    case 3: return "initialization error";
    case 100: return "no CUDA-capable device is detected";
    case 101: return "invalid device ordinal";
    case 201: return "invalid device context";
    case 208: return "resource already mapped";
    case 211: return "resource not mapped";
    case 400: return "invalid resource handle";
    default: return nullptr;
    }
}

cu_result cuda_driver::device_get(cu_device& device, int32_t ordinal)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cu_error_no_device;
    if (ordinal < 0 || static_cast<size_t>(ordinal) >= s.devices.size())
        return cu_error_invalid_device;
    device = ordinal;
    return cu_success;
}

cu_result cuda_driver::device_primary_ctx_retain(cu_context& context, cu_device device)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cu_error_no_device;
    if (device < 0 || static_cast<size_t>(device) >= s.devices.size())
        return cu_error_invalid_device;
    auto& d = s.devices[static_cast<size_t>(device)];
    if (d.primary_context == nullptr) {
        s.context_records.push_back(std::make_unique<cu_context_record>(cu_context_record{device, s.generation}));
        d.primary_context = s.context_records.back().get();
    }
    ++d.references;
    ++s.counters.primary_context_retains;
    context = d.primary_context;
    return cu_success;
}

cu_result cuda_driver::device_primary_ctx_release(cu_device device)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cu_error_no_device;
    if (device < 0 || static_cast<size_t>(device) >= s.devices.size())
        return cu_error_invalid_device;
    auto& d = s.devices[static_cast<size_t>(device)];
    if (d.references <= 0)
        return cu_error_invalid_context;
    --d.references;
    ++s.counters.primary_context_releases;
    return cu_success;
}

cu_result cuda_driver::ctx_get_current(cu_context& context)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto& stack = cuda_driver_detail::context_stack;
    while (!stack.empty() && stack.back()->generation != s.generation)
        stack.pop_back();
    context = stack.empty() ? nullptr : stack.back();
    return cu_success;
}

cu_result cuda_driver::ctx_push_current(cu_context context)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cu_error_no_device;
    if (context == nullptr || context->generation != s.generation)
        return cu_error_invalid_context;
    cuda_driver_detail::context_stack.push_back(context);
    ++s.counters.context_pushes;
    return cu_success;
}

cuda_error cuda_driver::get_device_count(int32_t& count)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    count = static_cast<int32_t>(s.devices.size());
    return cuda_success;
}

cuda_error cuda_driver::get_device_properties(cuda_device_properties& properties, int32_t device)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    if (device < 0 || static_cast<size_t>(device) >= s.devices.size())
        return cuda_driver_detail::note(cuda_error_invalid_device);
    properties = s.devices[static_cast<size_t>(device)].description.properties;
    return cuda_success;
}

cuda_error cuda_driver::set_device(int32_t device)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    if (device < 0 || static_cast<size_t>(device) >= s.devices.size())
        return cuda_driver_detail::note(cuda_error_invalid_device);
    cuda_driver_detail::current_device = device;
    return cuda_success;
}

cuda_error cuda_driver::mem_get_info(uint64_t& free_bytes, uint64_t& total_bytes)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    free_bytes = 0;
    total_bytes = 0;
    const auto device = static_cast<size_t>(cuda_driver_detail::current_device);
    if (device >= s.devices.size())
        return cuda_driver_detail::note(cuda_error_no_device);
    free_bytes = s.devices[device].description.free_memory;
    total_bytes = s.devices[device].description.properties.total_global_memory;
    return cuda_success;
}

cuda_error cuda_driver::device_reset()
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    // The reset destroys the primary contexts and every resource: contexts threads still hold go stale.
    ++s.generation;
    for (auto& d : s.devices) {
        d.primary_context = nullptr;
        d.references = 0;
    }
    s.resources.clear();
    s.surfaces.clear();
    s.counters.live_resources = 0;
    s.counters.live_surfaces = 0;
    ++s.counters.device_resets;
    return cuda_success;
}

cuda_error cuda_driver::get_last_error()
{
    return std::exchange(cuda_driver_detail::last_error, cuda_success);
}

namespace cuda_driver_detail {

cuda_error register_resource(cuda_graphics_resource& resource, uint32_t gl_name, bool is_image)
{
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return note(cuda_error_no_device);
    if (gl_name == 0)
        return note(cuda_error_invalid_value);
    auto record = std::make_unique<cuda_graphics_resource_record>();
    record->gl_name = gl_name;
    record->is_image = is_image;
    record->array.gl_name = gl_name;
    resource = record.get();
    s.resources.emplace(record.get(), std::move(record));
    ++s.counters.registrations;
    ++s.counters.live_resources;
    return cuda_success;
}

} // namespace cuda_driver_detail

cuda_error cuda_driver::graphics_gl_register_image(cuda_graphics_resource& resource, uint32_t gl_name, uint32_t,
                                                   uint32_t)
{
    return cuda_driver_detail::register_resource(resource, gl_name, true);
}

cuda_error cuda_driver::graphics_gl_register_buffer(cuda_graphics_resource& resource, uint32_t gl_buffer, uint32_t)
{
    return cuda_driver_detail::register_resource(resource, gl_buffer, false);
}

cuda_error cuda_driver::graphics_map_resources(int32_t count, cuda_graphics_resource* resources)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    if (count <= 0 || resources == nullptr)
        return cuda_driver_detail::note(cuda_error_invalid_value);
    for (int32_t i = 0; i < count; ++i) {
        auto* record = cuda_driver_detail::find_resource(s, resources[i]);
        if (record == nullptr)
            return cuda_driver_detail::note(cuda_error_invalid_resource_handle);
        if (record->mapped)
            return cuda_driver_detail::note(cuda_error_already_mapped);
    }
    for (int32_t i = 0; i < count; ++i)
        cuda_driver_detail::find_resource(s, resources[i])->mapped = true;
    return cuda_success;
}

cuda_error cuda_driver::graphics_unmap_resources(int32_t count, cuda_graphics_resource* resources)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    if (count <= 0 || resources == nullptr)
        return cuda_driver_detail::note(cuda_error_invalid_value);
    for (int32_t i = 0; i < count; ++i) {
        auto* record = cuda_driver_detail::find_resource(s, resources[i]);
        if (record == nullptr)
            return cuda_driver_detail::note(cuda_error_invalid_resource_handle);
        if (!record->mapped)
            return cuda_driver_detail::note(cuda_error_not_mapped);
    }
    for (int32_t i = 0; i < count; ++i)
        cuda_driver_detail::find_resource(s, resources[i])->mapped = false;
    return cuda_success;
}

cuda_error cuda_driver::graphics_sub_resource_get_mapped_array(cuda_array& array, cuda_graphics_resource resource,
                                                               uint32_t array_index, uint32_t mip_level)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    auto* record = cuda_driver_detail::find_resource(s, resource);
    if (record == nullptr || !record->is_image)
        return cuda_driver_detail::note(cuda_error_invalid_resource_handle);
    if (!record->mapped)
        return cuda_driver_detail::note(cuda_error_not_mapped);
    if (array_index != 0 || mip_level != 0)
        return cuda_driver_detail::note(cuda_error_invalid_value);
    array = &record->array;
    return cuda_success;
}

cuda_error cuda_driver::graphics_resource_get_mapped_pointer(cu_device_pointer& pointer, size_t& size,
                                                             cuda_graphics_resource resource)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    auto* record = cuda_driver_detail::find_resource(s, resource);
    if (record == nullptr || record->is_image)
        return cuda_driver_detail::note(cuda_error_invalid_resource_handle);
    if (!record->mapped)
        return cuda_driver_detail::note(cuda_error_not_mapped);
    // An opaque address: the buffer's name in the upper half, so that no two buffers share one.
    pointer = (static_cast<cu_device_pointer>(record->gl_name) << 32) | 0x1000u;
    size = 0;
    return cuda_success;
}

cuda_error cuda_driver::graphics_unregister_resource(cuda_graphics_resource resource)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    auto it = s.resources.find(resource);
    if (it == s.resources.end())
        return cuda_driver_detail::note(cuda_error_invalid_resource_handle);
    s.resources.erase(it);
    ++s.counters.unregistrations;
    --s.counters.live_resources;
    return cuda_success;
}

cuda_error cuda_driver::create_surface_object(cuda_surface_object& surface, cuda_array array)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    if (array == nullptr)
        return cuda_driver_detail::note(cuda_error_invalid_value);
    surface = s.next_surface++;
    s.surfaces.insert(surface);
    ++s.counters.live_surfaces;
    return cuda_success;
}

cuda_error cuda_driver::destroy_surface_object(cuda_surface_object surface)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.devices.empty())
        return cuda_driver_detail::note(cuda_error_no_device);
    if (s.surfaces.erase(surface) == 0)
        return cuda_driver_detail::note(cuda_error_invalid_value);
    --s.counters.live_surfaces;
    return cuda_success;
}

void cuda_driver::simulate_devices(std::vector<simulated_cuda_device> devices)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.generation;
    s.simulating = !devices.empty();
    s.devices.clear();
    for (auto& d : devices)
        s.devices.push_back(cuda_driver_detail::simulated_device_state{std::move(d), nullptr, 0});
    s.resources.clear();
    s.surfaces.clear();
    s.counters = cuda_simulation_counters{};
    cuda_driver_detail::current_device = 0;
}

void cuda_driver::stop_simulation()
{
    simulate_devices({});
}

bool cuda_driver::is_simulating()
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.simulating;
}

cuda_simulation_counters cuda_driver::counters()
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.counters;
}

int32_t cuda_driver::primary_context_references(cu_device device)
{
    auto& s = cuda_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (device < 0 || static_cast<size_t>(device) >= s.devices.size())
        return 0;
    return s.devices[static_cast<size_t>(device)].references;
}

} // namespace platform::nvidia
