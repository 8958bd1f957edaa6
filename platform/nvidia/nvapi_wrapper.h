#pragma once

// The NVIDIA driver services the server relies on: the expected global driver profile and OpenGL triple
// buffering, the driver version, and the GPUs' temperature and load polled once per second; it owns
// the G-Sync controller.
//
// Implements: the profile and triple-buffering checks with their log lines, the settings reads and
// writes through the driver-settings session, the monitor poll.
// Not available: on this system nvapi_driver has no driver profile and no GPU. The checks therefore
// report the expected profile and triple buffering as not applied (ensure_global_profile and
// enable_triple_buffering return false); the requested values are recorded by nvapi_driver, and nothing
// machine-wide is ever changed. Temperature and load read -1 after the first poll.
// Simulated driver: nvapi_driver::simulate, before the wrapper is made.
//
// Threads: the settings calls from the main thread (start-up); the poll on the monitor timer's thread;
// the getters from any thread (atomic values).

#include "platform/nvidia/nvapi_driver.h"
#include "platform/nvidia/nvapi_gsync.h"
#include "vesk/core/singleton.h"
#include "vesk/threading/timer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform::nvidia {

// The global driver profile every server expects.
inline constexpr const char* expected_profile_name = "Workstation App - Dynamic Streaming";

class nvapi_wrapper : public vesk::singleton<nvapi_wrapper> {
    friend class vesk::singleton<nvapi_wrapper>;

public:
    static constexpr int32_t poll_period_ms = 1000;

    // Asks for the named global profile: true when it is the current one afterwards.
    bool ensure_global_profile(const std::string& name);
    // Asks for triple buffering on or off: true when the driver's state matches afterwards.
    bool enable_triple_buffering(bool enable);
    bool is_triple_buffering_enabled();

    // The current global profile's name; empty on failure.
    std::string get_global_profiles();
    bool set_global_profile(const std::string& name);
    // NvAPI status (0 = OK); NVAPI_SETTING_NOT_FOUND is returned without a log line.
    int32_t get_driver_setting(uint32_t id, uint32_t& value);
    int32_t set_driver_setting(uint32_t id, uint32_t value);
    // Logs a non-zero status with NvAPI's message; returns it.
    int32_t report_error(int32_t status);
    // branch + " - " + version; empty on failure.
    std::string get_driver_version();

    // Degrees Celsius and percent of the last poll: 0 before the first, -1 when unknown.
    int32_t get_gpu_temperature() const { return gpu_temperature_.load(); }
    double get_gpu_load() const { return gpu_load_.load(); }
    bool is_ready() const { return ready_.load(); }

    // The monitor timer's callback; also callable directly.
    void poll();

    nvapi_gsync& gsync() { return gsync_; }

private:
    nvapi_wrapper();
    ~nvapi_wrapper();

    // Recursive: ensure_global_profile holds it around get_global_profiles and set_global_profile, and
    // enable_triple_buffering around get_driver_setting and set_driver_setting, which take it too.
    std::recursive_mutex mutex_;
    vesk::timer monitor_timer_{poll_period_ms};
    nvapi_drs_session session_ = nullptr;
    nvapi_gsync gsync_;
    std::atomic<bool> ready_{false};
    std::atomic<int32_t> gpu_temperature_{0};
    std::atomic<double> gpu_load_{0.0};
};

} // namespace platform::nvidia
