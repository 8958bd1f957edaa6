#include "vesk/gl/cuda/cuda_manager.h"

#include "vesk/core/log_stream.h"
#include "vesk/gl/cuda/cuda_error.h"
#include "vesk/gl/gl_context.h"
#include "vesk/threading/thread.h"

#include <atomic>
#include <string>

namespace vesk::gl::cuda {

using platform::nvidia::cuda_driver;

namespace cuda_manager_detail {

// Set by the first manager of the run that finds no device: later ones stay quiet about it.
std::atomic<bool> no_device_reported{false};

} // namespace cuda_manager_detail

void cuda_manager::attach_to_gl_contexts()
{
    gl_context::set_lifecycle_hooks([] { cuda_manager::instance(); }, [] { cuda_manager::destroy(); });
}

cuda_manager::cuda_manager()
{
    contexts_.max_load_factor(1.0f);
    contexts_.rehash(8);
    const bool reported_before = cuda_manager_detail::no_device_reported.load();
    if (!init()) {
        int32_t count = -1;
        const bool no_device = cuda_driver::get_device_count(count) == 0 && count == 0;
        if (!no_device || !reported_before)
            log_warning << log_module("cuda") << "This computer doesn't have a valid cuda device." << log_end();
    }
}

cuda_manager::~cuda_manager()
{
    std::lock_guard<std::mutex> lock(contexts_mutex_);
    // Without a retained context there is nothing to release, and no device to look up.
    cu_device device = 0;
    if (!contexts_.empty() && get_device(device)) {
        while (!contexts_.empty()) {
            cuda_driver::device_primary_ctx_release(device);
            contexts_.erase(contexts_.begin());
        }
    }
    cuda_driver::device_reset();
    cuda_driver::get_last_error();
    contexts_.clear();
}

void cuda_manager::log_failure(const std::string& what, int32_t status)
{
    log_error << log_module("cuda") << what << ". Cuda error was : " << cuda_error_text(status) << ". (" << status
              << ")" << log_end();
}

bool cuda_manager::init()
{
    has_device_ = false;
    device_ = -1;
    properties_ = platform::nvidia::cuda_device_properties{};
    if (const auto status = cuda_driver::init(0); status != 0) {
        log_failure("Failed to initialise cuda", status);
        return false;
    }
    int32_t count = 0;
    if (const auto status = cuda_driver::get_device_count(count); status != 0) {
        log_failure("Failed to obtain a device count", status);
        return false;
    }
    if (count <= 0) {
        if (!cuda_manager_detail::no_device_reported.exchange(true))
            log_error << log_module("cuda") << "There are no cuda device on this system." << log_end();
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        platform::nvidia::cuda_device_properties p;
        if (cuda_driver::get_device_properties(p, i) != 0)
            continue;
        log_debug << log_module("cuda") << "Cuda device " << i << " properties :" << log_end();
        log_debug << log_module("cuda") << "Name : " << p.name << log_end();
        log_debug << log_module("cuda") << "Version : " << p.major << "." << p.minor << log_end();
        log_debug << log_module("cuda") << "Global Mem : " << (p.total_global_memory >> 20) << "Mb" << log_end();
        log_debug << log_module("cuda") << "Shared Mem : " << (p.shared_memory_per_block >> 10) << "Kb" << log_end();
        log_debug << log_module("cuda") << "Max Threads Per Block : " << p.max_threads_per_block << log_end();
        log_debug << log_module("cuda") << "Max Threads Dim : " << p.max_threads_dim[0] << "," << p.max_threads_dim[1]
                  << "," << p.max_threads_dim[2] << log_end();
        log_debug << log_module("cuda") << "Max Grid Size : " << p.max_grid_size[0] << "," << p.max_grid_size[1] << ","
                  << p.max_grid_size[2] << log_end();
        log_debug << log_module("cuda") << "TCC device : " << (p.tcc_driver ? "True" : "False") << log_end();
        // Device 0 is taken whatever it is; a later one only when it is not TCC and of a higher capability.
        const bool higher =
            p.major > properties_.major || (p.major == properties_.major && p.minor > properties_.minor);
        if (device_ < 0 || (!p.tcc_driver && higher)) {
            device_ = i;
            properties_ = p;
        }
    }
    if (device_ < 0) {
        log_failure("Failed to obtain the properties of any cuda device", cuda_driver::get_last_error());
        return false;
    }
    if (properties_.tcc_driver) {
        log_error << log_module("cuda") << "Unsupported device property 'tccDriver'" << log_end();
        return false;
    }
    has_device_ = true;
    push_context();
    return true;
}

int32_t cuda_manager::push_context()
{
    if (!has_device_)
        return platform::nvidia::cuda_error_no_device;
    cu_context current = nullptr;
    if (cuda_driver::ctx_get_current(current) == 0 && current != nullptr)
        return 0;
    const uint32_t thread_id = threading::get_current_thread_id();
    if (const auto status = cuda_driver::set_device(device_); status != 0) {
        cuda_driver::get_last_error();
        log_failure("Failed to set cuda device(" + std::to_string(device_) +
                        ") for thread : " + std::to_string(thread_id),
                    status);
        return status;
    }
    cu_context context = nullptr;
    if (!retain_primary_context(context))
        return 0;
    if (const auto status = cuda_driver::ctx_push_current(context); status != 0) {
        log_failure("Failed to push context for thread : " + std::to_string(thread_id), status);
        return status;
    }
    return 0;
}

bool cuda_manager::retain_primary_context(cu_context& context)
{
    if (!has_device_)
        return false;
    std::lock_guard<std::mutex> lock(contexts_mutex_);
    const uint32_t thread_id = threading::get_current_thread_id();
    if (auto it = contexts_.find(thread_id); it != contexts_.end()) {
        context = it->second;
        return true;
    }
    cu_device device = 0;
    if (!get_device(device))
        return false;
    if (const auto status = cuda_driver::device_primary_ctx_retain(context, device); status != 0) {
        log_failure("Failed to retain primary cuda context for thread : " + std::to_string(thread_id), status);
        return false;
    }
    contexts_.emplace(thread_id, context);
    return true;
}

bool cuda_manager::get_device(cu_device& device)
{
    if (device_ < 0)
        return false;
    if (const auto status = cuda_driver::device_get(device, device_); status != 0) {
        log_failure("Failed to obtain valid cuda device for id : " + std::to_string(device_), status);
        return false;
    }
    return true;
}

bool cuda_manager::get_memory_info(uint64_t& free_bytes, uint64_t& total_bytes)
{
    free_bytes = 0;
    total_bytes = 0;
    if (!has_device_)
        return false;
    if (const auto status = cuda_driver::mem_get_info(free_bytes, total_bytes); status != 0) {
        cuda_driver::get_last_error();
        free_bytes = 0;
        total_bytes = 0;
        log_error << log_module("cuda") << "\nFailed to obtain memory information. Error: " << status << log_end();
        return false;
    }
    return true;
}

size_t cuda_manager::context_count()
{
    std::lock_guard<std::mutex> lock(contexts_mutex_);
    return contexts_.size();
}

} // namespace vesk::gl::cuda
