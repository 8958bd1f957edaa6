#include "platform/nvidia/nvapi_gsync.h"

#include "platform/nvidia/nvapi_driver.h"
#include "vesk/core/assert.h"

#include <vector>

namespace platform::nvidia {

nvapi_gsync::nvapi_gsync() : vesk::timer(poll_period_ms) {}

nvapi_gsync::~nvapi_gsync()
{
    stop_timer();
}

void nvapi_gsync::update()
{
    std::lock_guard<std::mutex> lock(device_mutex_);
    std::vector<nvapi_gsync_device> devices;
    const auto status = nvapi_driver::gsync_enum_sync_devices(devices);
    if (status == nvapi_nvidia_device_not_found) {
        VESK_LOG_ONCE(0, "nv_sync", "No nVidia GSync Devices found.");
        return;
    }
    if (status != nvapi_ok)
        return;
    // A board was found: with no topology reader in this stand-in, publish only that it exists.
    std::lock_guard<std::mutex> state_lock(state_mutex_);
    has_sync_device_ = !devices.empty();
}

void nvapi_gsync::set_enabled(bool on)
{
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (on == enabled_)
            return;
        enabled_ = on;
    }
    if (on)
        start_timer();
    else
        stop_timer();
}

bool nvapi_gsync::is_enabled()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return enabled_;
}

bool nvapi_gsync::has_sync_device()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return has_sync_device_;
}

bool nvapi_gsync::is_synchronized()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return synchronized_;
}

bool nvapi_gsync::is_house_sync_source()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return house_sync_source_;
}

double nvapi_gsync::get_house_sync_rate()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return has_house_sync_ ? house_sync_rate_ : 0.0;
}

double nvapi_gsync::get_refresh_rate()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return refresh_rate_;
}

} // namespace platform::nvidia
