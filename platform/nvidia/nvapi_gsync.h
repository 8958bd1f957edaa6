#pragma once

// The G-Sync (frame lock and house sync) board controller, polled once per second.
//
// Implements: the periodic poll, polling on and off, and the published results read by the render
// threads and the status display.
// Not available: there is no G-Sync board here (nvapi_driver finds none), so the poll logs
// "No nVidia GSync Devices found." once per process and every result stays false or 0.
// Simulated device: none; a missing board is the only state this stand-in has.
//
// Threads: the poll runs on the timer's own thread (and on demand from the main thread); set_enabled
// from the main thread; the getters from any thread (under the state mutex).

#include "vesk/threading/timer.h"

#include <mutex>

namespace platform::nvidia {

class nvapi_gsync : public vesk::timer {
public:
    static constexpr int32_t poll_period_ms = 1000;

    // Polling is on at construction; the owner starts the timer.
    nvapi_gsync();
    ~nvapi_gsync() override;

    // The periodic poll: enumerates the sync devices and publishes what it found.
    void update();
    // Polling on or off: starts or stops the timer when the value changes (never under the state mutex,
    // since a running poll may be waiting for it).
    void set_enabled(bool on);

    bool is_enabled();
    bool has_sync_device();
    bool is_synchronized();
    bool is_house_sync_source();
    double get_house_sync_rate();
    double get_refresh_rate();

protected:
    void on_timer() override { update(); }

private:
    std::mutex device_mutex_;
    std::mutex state_mutex_;
    bool enabled_ = true;
    bool has_sync_device_ = false;
    bool synchronized_ = false;
    bool house_sync_source_ = false;
    bool has_house_sync_ = false;
    double house_sync_rate_ = 0.0;
    double refresh_rate_ = 0.0;
};

} // namespace platform::nvidia
