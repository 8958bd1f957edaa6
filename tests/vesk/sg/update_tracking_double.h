#pragma once

// A Corvax device installed in the tracking hub for one test: it runs, holds the trackers, reconstructed
// points, cameras and settings the test gives, and leaves the hub empty again when it goes out of scope.
// The device's own setters take its mutex, as the camera-tracking receiver's would.

#include "vesk/sg/tracking_hub.h"

#include <memory>
#include <vector>

namespace vesk::sg::test_scene {

class tracking_double {
public:
    tracking_double() : device_(std::make_shared<varnix_corvax_device>())
    {
        device_->set_running(true);
        varnix_interface::instance().set_active_device(device_);
    }
    ~tracking_double() { varnix_interface::instance().set_active_device(nullptr); }
    tracking_double(const tracking_double&) = delete;
    tracking_double& operator=(const tracking_double&) = delete;

    varnix_corvax_device& device() { return *device_; }

private:
    std::shared_ptr<varnix_corvax_device> device_;
};

} // namespace vesk::sg::test_scene
