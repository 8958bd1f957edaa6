#pragma once

#include <cstdint>
#include <string>

namespace sorvel {

// The state a server last reported about itself: loads, temperatures, frame rate, sync, current task and
// status. Every `sorvel_data` holds one; the model measures the local one and fills the others from the
// servers' state messages. It is not part of the record's saved form.
// A server never heard from shows this default: zeros, no task (-1), an empty version, time stamp 0.
// Threads: a value; its owner's lock guards it.
struct computer_data {
    // Status bits.
    static constexpr uint32_t status_ui_shown = 1;
    static constexpr uint32_t status_not_fullscreen = 2;
    static constexpr uint32_t status_vsync_off = 4;
    static constexpr uint32_t status_raid_problem = 8;

    std::string host_name;
    int64_t time = 0;                  // millisecond clock when measured here or received
    double cpu_usage = 0.0;            // percent; -1 when the system times cannot be read
    double memory_usage = 0.0;         // percent
    uint32_t process_memory_usage = 0; // KiB
    double vram_usage = 0.0;           // percent; -1 when unknown
    double disk_usage = 0.0;           // fraction 0 to 1; negative when unknown
    double disk_bw = 0.0;              // MB/s; negative when unknown
    double gpu_usage = 0.0;            // percent
    double gpu_temperature = 0.0;      // degrees Celsius; negative when unknown
    double house_sync_rate = 0.0;      // Hz
    bool gsync = false;
    double net = 0.0;   // percent of the cluster adapter
    double fps = 0.0;   // frames of the product model per second
    double task = -1.0; // progress of the current media task in percent; -1 without one
    uint32_t status = 0;
    bool master = false;
    std::string version;

    bool operator==(const computer_data&) const = default;
};

} // namespace sorvel
