#pragma once

// The legacy NVIDIA control-panel library ("nvcpl.dll"), read only for the GPU temperature on
// Windows versions before 6.0.
//
// Implements: the library record with its six entry points and the temperature query.
// Not available: the library does not exist on Linux. The first use reports "Unable to load nvcpl.dll"
// on standard output (with the failed check "nvcpl_lib_ != 0"), every entry point stays null and
// get_temperature returns -1.
// Simulated device: none.
//
// Threads: instance() and get_temperature() from any thread (the record is made once, then only read).

#include <cstdint>

namespace platform::nvidia {

class nvcpl {
public:
    // NvCplGetThermalSettings: display index, out core, out ambient, out upper limit; true on success.
    using thermal_settings_function = bool (*)(uint32_t, int32_t*, int32_t*, int32_t*);

    static nvcpl& instance();

    // The larger of 0, the core and the ambient temperature of display 0; -1 when unknown.
    int32_t get_temperature() const;
    bool is_loaded() const { return nvcpl_lib_ != nullptr; }

private:
    nvcpl();
    void init_library();

    void* nvcpl_lib_ = nullptr;
    void* get_display_info_ = nullptr;
    thermal_settings_function get_thermal_settings_ = nullptr;
    void* dtcfgex_ = nullptr;
    void* refresh_connected_devices_ = nullptr;
    void* get_real_connected_devices_string_ = nullptr;
    void* get_physical_connector_info_ = nullptr;
};

} // namespace platform::nvidia
