#pragma once

#include "platform/nvidia/cuda_driver.h"
#include "vesk/core/singleton.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace vesk::gl::cuda {

// Initialises CUDA, chooses the device and gives every thread that needs CUDA the device's primary
// context, retained once per thread and pushed as the thread's current context. The first GL context
// makes the manager; the last GL context to go destroys it, so CUDA never outlives the GL objects it
// shares.
//
// Without a usable device (no device, or only a TCC one) the manager still exists: the failure is logged
// by init ("There are no cuda device on this system." only by the first manager of the run), and every
// later operation fails quietly (push_context answers 100, the others false), so that callers take their
// CPU path without filling the log.
//
// Threads: instance() from any thread (made under the singleton's lock); push_context,
// retain_primary_context, get_context, get_device and get_memory_info from any thread (the thread map
// under its own mutex); destruction on the thread that destroys the last GL context.
class cuda_manager : public singleton<cuda_manager> {
    friend class singleton<cuda_manager>;

public:
    using cu_context = platform::nvidia::cu_context;
    using cu_device = platform::nvidia::cu_device;

    // Ties the manager's life to the GL contexts: every context initialisation makes it (once), and the
    // last context to go destroys it. The start-up calls this once, before it makes the first context.
    static void attach_to_gl_contexts();

    // Run once by the construction: chooses the device and pushes its context on the calling thread.
    bool init();
    // Makes the device's primary context current on the calling thread; 0 on success or when one is
    // current already, else the failing CUDA status.
    int32_t push_context();
    // The calling thread's retained primary context, retained on its first call.
    bool retain_primary_context(cu_context& context);
    // The same as retain_primary_context, under the name the GL context code uses.
    bool get_context(cu_context& context) { return retain_primary_context(context); }
    bool get_device(cu_device& device);
    // Free and total device memory in bytes; both 0 on failure.
    bool get_memory_info(uint64_t& free_bytes, uint64_t& total_bytes);

    // True when init chose a usable device.
    bool has_device() const { return has_device_; }
    int32_t device() const { return device_; }
    const platform::nvidia::cuda_device_properties& properties() const { return properties_; }
    // Threads that hold a retained context.
    size_t context_count();

private:
    cuda_manager();
    ~cuda_manager();

    // what + ". Cuda error was : " + the text + ". (" + status + ")", at ERROR level, module "cuda".
    static void log_failure(const std::string& what, int32_t status);

    int32_t device_ = -1;
    platform::nvidia::cuda_device_properties properties_;
    std::unordered_map<uint32_t, cu_context> contexts_;
    std::mutex contexts_mutex_;
    bool has_device_ = false;
};

} // namespace vesk::gl::cuda
