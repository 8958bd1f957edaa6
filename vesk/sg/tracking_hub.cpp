#include "vesk/sg/tracking_hub.h"

namespace vesk::sg {

bool varnix_corvax_device::is_running() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

std::vector<corvax_tracker> varnix_corvax_device::get_trackers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return trackers_;
}

std::vector<math::vector<3, double>> varnix_corvax_device::get_tracked_positions() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tracked_positions_;
}

std::vector<corvax_camera> varnix_corvax_device::get_cameras() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cameras_;
}

corvax_settings varnix_corvax_device::get_settings() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

bool varnix_corvax_device::get_tracker_position(int32_t tracker_id, math::vector<3, double>& out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    bool found = false;
    for (const corvax_tracker& tracker : trackers_)
        if (tracker.id == tracker_id) {
            out = tracker.position;
            found = true;
        }
    return found;
}

corvax_camera varnix_corvax_device::get_camera(int32_t camera_id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const corvax_camera& camera : cameras_)
        if (camera.id == camera_id)
            return camera;
    return corvax_camera{};
}

bool varnix_corvax_device::get_camera_latency_samples(int camera_id, std::vector<double>& samples) const
{
    const corvax_camera camera = get_camera(camera_id);
    if (camera.id < 0)
        return false;
    samples = camera.latency_samples;
    return true;
}

void varnix_corvax_device::set_running(bool running)
{
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = running;
}

void varnix_corvax_device::set_trackers(std::vector<corvax_tracker> trackers)
{
    std::lock_guard<std::mutex> lock(mutex_);
    trackers_ = std::move(trackers);
}

void varnix_corvax_device::set_tracked_positions(std::vector<math::vector<3, double>> positions)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tracked_positions_ = std::move(positions);
}

void varnix_corvax_device::set_cameras(std::vector<corvax_camera> cameras)
{
    std::lock_guard<std::mutex> lock(mutex_);
    cameras_ = std::move(cameras);
}

void varnix_corvax_device::set_settings(const corvax_settings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
}

varnix_interface& varnix_interface::instance()
{
    static varnix_interface hub;
    return hub;
}

std::shared_ptr<varnix_corvax_device> varnix_interface::get_active_device() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return device_;
}

std::shared_ptr<varnix_corvax_device> varnix_interface::get_running_corvax_device() const
{
    std::shared_ptr<varnix_corvax_device> device = get_active_device();
    if (device == nullptr || device->get_device_type() != corvax_device_type || !device->is_running())
        return nullptr;
    return device;
}

void varnix_interface::set_active_device(std::shared_ptr<varnix_corvax_device> device)
{
    std::lock_guard<std::mutex> lock(mutex_);
    device_ = std::move(device);
}

} // namespace vesk::sg
