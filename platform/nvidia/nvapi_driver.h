#pragma once

// Stand-in for NvAPI: the NVIDIA driver's settings store (DRS sessions, the global profile, DWORD
// settings), the driver version, the GPUs' thermal and utilisation queries and the G-Sync board
// enumeration, with NvAPI's published status codes.
//
// Not available: Linux has no NVIDIA driver profile, no GPU to query and no G-Sync board. By default the
// library initialises and opens sessions, but the global profile has no name and holds no setting, the
// GPU and G-Sync enumerations find no device (NVAPI_NVIDIA_DEVICE_NOT_FOUND) and the driver version is
// unknown. Requests to change the global profile or a setting are recorded (requests()) and answered
// NVAPI_NOT_SUPPORTED: nothing is ever applied, and nothing outside this process changes.
//
// Simulated driver: tests switch it on with nvapi_driver::simulate (a global profile and its settings,
// GPUs with sensor temperatures and loads, a driver version, or a missing library) and back to the
// default with nvapi_driver::reset. Only a simulation that sets applies_writes takes writes, and then
// only into its own memory.
//
// Threads: every call from any thread (one lock inside).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::nvidia {

enum nvapi_status : int32_t {
    nvapi_ok = 0,
    nvapi_error = -1,
    nvapi_library_not_found = -2,
    nvapi_api_not_initialized = -4,
    nvapi_invalid_argument = -5,
    nvapi_nvidia_device_not_found = -6,
    nvapi_end_enumeration = -7,
    nvapi_invalid_handle = -8,
    nvapi_not_supported = -104,
    nvapi_setting_not_found = -160,
    nvapi_profile_not_found = -163,
};

// The driver setting OGL_TRIPLE_BUFFER: a DWORD, 1 when enabled.
inline constexpr uint32_t ogl_triple_buffer_id = 0x20FDD1F9;

struct nvapi_drs_session_record;
using nvapi_drs_session = nvapi_drs_session_record*;
struct nvapi_drs_profile_record;
using nvapi_drs_profile = nvapi_drs_profile_record*;
using nvapi_physical_gpu = int32_t;
using nvapi_gsync_device = int32_t;

struct simulated_gpu {
    std::vector<int32_t> sensor_temperatures; // current temperature of each sensor, degrees Celsius
    bool answers_thermal = true;
    int32_t graphics_utilisation = 0; // percent, domain 0
    bool answers_utilisation = true;
};

struct nvapi_simulation {
    bool library_present = true;
    bool has_global_profile = false; // false: the global profile has no name (no driver profile)
    std::string global_profile;
    std::map<uint32_t, uint32_t> global_settings;
    bool applies_writes = false; // true: profile and setting changes go into this simulation's memory
    std::vector<simulated_gpu> gpus;
    bool has_driver_version = false;
    uint32_t driver_version = 0;
    std::string branch;
};

// What was asked of the settings store since the last simulate or reset.
struct nvapi_requests {
    bool has_global_profile = false;
    std::string global_profile;
    std::map<uint32_t, uint32_t> settings;
    int32_t saves = 0; // successful NvAPI_DRS_SaveSettings
};

class nvapi_driver {
public:
    static nvapi_status initialize();
    // NvAPI_GetErrorMessage: the status's name and what it means here.
    static nvapi_status get_error_message(nvapi_status status, std::string& message);

    static nvapi_status drs_create_session(nvapi_drs_session& session);
    static nvapi_status drs_destroy_session(nvapi_drs_session session);
    static nvapi_status drs_load_settings(nvapi_drs_session session);
    static nvapi_status drs_save_settings(nvapi_drs_session session);
    static nvapi_status drs_get_current_global_profile(nvapi_drs_session session, nvapi_drs_profile& profile);
    // NvAPI_DRS_GetProfileInfo, of which only the name is read (UTF-8 here).
    static nvapi_status drs_get_profile_name(nvapi_drs_session session, nvapi_drs_profile profile, std::string& name);
    static nvapi_status drs_set_current_global_profile(nvapi_drs_session session, const std::string& name);
    static nvapi_status drs_get_setting(nvapi_drs_session session, nvapi_drs_profile profile, uint32_t id,
                                        uint32_t& value);
    static nvapi_status drs_set_setting(nvapi_drs_session session, nvapi_drs_profile profile, uint32_t id,
                                        uint32_t value);

    static nvapi_status sys_get_driver_and_branch_version(uint32_t& version, std::string& branch);
    static nvapi_status enum_physical_gpus(std::vector<nvapi_physical_gpu>& gpus);
    // NvAPI_GPU_GetThermalSettings over all sensors: their current temperatures.
    static nvapi_status gpu_get_thermal_settings(nvapi_physical_gpu gpu, std::vector<int32_t>& temperatures);
    // NvAPI_GPU_GetDynamicPstatesInfoEx: the utilisation of domain 0 (the graphics engine), percent.
    static nvapi_status gpu_get_dynamic_pstates_info_ex(nvapi_physical_gpu gpu, int32_t& graphics_utilisation);
    static nvapi_status gsync_enum_sync_devices(std::vector<nvapi_gsync_device>& devices);

    // Simulation (tests): both start afresh (not initialised, no session, no request recorded).
    static void simulate(const nvapi_simulation& simulation);
    static void reset();
    static nvapi_requests requests();
    // The simulation's current global profile name and settings (what a write changed, if it applies).
    static nvapi_simulation current();
};

} // namespace platform::nvidia
