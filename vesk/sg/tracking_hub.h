#pragma once

// The tracking hub as the scene sees it (`varnix_interface`) and its Corvax camera-tracking device
// (`varnix_corvax_device`). Camera tracking itself is not part of this build: the hub holds no device
// unless one is installed (by the camera-tracking stand-in or by a test double), so every reader takes its
// "no device" path. What the scene reads of a device:
//   is_running ................ the device's state flag (the per-frame update and the drawing ask it)
//   get_trackers .............. the trackers: id and world position
//   get_tracked_positions ..... the reconstructed 3D points
//   get_cameras ............... the tracking cameras: id, a calibration-core projection model, latency samples
//   get_settings .............. the reconstruction settings (rec_* bounds and limits, retro_active_balls)
//   get_tracker_position ...... one tracker's position by id
// Every getter hands out a copy taken under the device's mutex; the setters (used by whoever feeds the
// device) take the same mutex, so a render thread never reads a list while the device thread writes it.
//
// Threads: any. The hub's device slot is guarded by the hub's own mutex; devices are shared handles, so a
// reader keeps the device alive while it copies from it.

#include "vesk/calibration/projection_model.h"
#include "vesk/math/vector/vector.h"
#include "vesk/sg/camera_interop_utils.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::sg {

// Device type of a Corvax device (the hub reports other types for other tracking systems).
inline constexpr int corvax_device_type = 3;

struct corvax_tracker {
    int32_t id = -1;
    math::vector<3, double> position{{0.0, 0.0, 0.0}};
};

struct corvax_camera {
    int32_t id = -1;
    calibration::projection_model model;
    std::vector<double> latency_samples; // seconds
};

struct corvax_settings {
    double rec_min_ray_count = 2.0;
    double rec_min_angle = 5.0; // degrees
    double rec_min_ray_length = -1.0;
    double rec_max_ray_length = -1.0;
    double rec_bb_min_x = -5.0;
    double rec_bb_max_x = 5.0;
    double rec_bb_min_y = 0.0;
    double rec_bb_max_y = 5.0;
    double rec_bb_min_z = -5.0;
    double rec_bb_max_z = 5.0;
    bool retro_active_balls = false;
};

class varnix_corvax_device : public camera_latency_source {
public:
    varnix_corvax_device() = default;
    varnix_corvax_device(const varnix_corvax_device&) = delete;
    varnix_corvax_device& operator=(const varnix_corvax_device&) = delete;

    int get_device_type() const { return corvax_device_type; }

    bool is_running() const;
    std::vector<corvax_tracker> get_trackers() const;
    std::vector<math::vector<3, double>> get_tracked_positions() const;
    std::vector<corvax_camera> get_cameras() const;
    corvax_settings get_settings() const;
    // False when no tracker has the id; otherwise its position (the last tracker with the id wins).
    bool get_tracker_position(int32_t tracker_id, math::vector<3, double>& out) const;
    // A copy of the camera with the id; id -1 when none.
    corvax_camera get_camera(int32_t camera_id) const;
    bool get_camera_latency_samples(int camera_id, std::vector<double>& samples) const override;

    void set_running(bool running);
    void set_trackers(std::vector<corvax_tracker> trackers);
    void set_tracked_positions(std::vector<math::vector<3, double>> positions);
    void set_cameras(std::vector<corvax_camera> cameras);
    void set_settings(const corvax_settings& settings);

private:
    mutable std::mutex mutex_;
    bool running_ = false;
    std::vector<corvax_tracker> trackers_;
    std::vector<math::vector<3, double>> tracked_positions_;
    std::vector<corvax_camera> cameras_;
    corvax_settings settings_;
};

class varnix_interface {
public:
    static varnix_interface& instance();

    // The active device, null when none (the hub of this build starts without one).
    std::shared_ptr<varnix_corvax_device> get_active_device() const;
    // The active device when it is a Corvax device that runs; else null.
    std::shared_ptr<varnix_corvax_device> get_running_corvax_device() const;
    // Installs (or, with null, removes) the active device.
    void set_active_device(std::shared_ptr<varnix_corvax_device> device);

private:
    varnix_interface() = default;
    mutable std::mutex mutex_;
    std::shared_ptr<varnix_corvax_device> device_;
};

} // namespace vesk::sg
