#include "platform/nvidia/nvapi_driver.h"

#include <memory>
#include <mutex>
#include <set>

namespace platform::nvidia {

struct nvapi_drs_session_record {
    uint64_t id = 0;
};

// The one profile the stand-in knows: the global one.
struct nvapi_drs_profile_record {
    uint64_t id = 0;
};

namespace nvapi_driver_detail {

struct driver_state {
    std::mutex mutex;
    nvapi_simulation simulation;
    nvapi_requests requests;
    bool initialised = false;
    std::set<nvapi_drs_session> sessions;
    std::vector<std::unique_ptr<nvapi_drs_session_record>> session_records;
    nvapi_drs_profile_record global_profile;
    uint64_t next_id = 1;
};

driver_state& state()
{
    static driver_state instance;
    return instance;
}

// The session check every DRS call starts with.
nvapi_status check_session(const driver_state& s, nvapi_drs_session session)
{
    if (!s.initialised)
        return nvapi_api_not_initialized;
    if (session == nullptr || s.sessions.count(session) == 0)
        return nvapi_invalid_handle;
    return nvapi_ok;
}

void start_afresh(driver_state& s, const nvapi_simulation& simulation)
{
    s.simulation = simulation;
    s.requests = nvapi_requests{};
    s.initialised = false;
    s.sessions.clear();
    s.session_records.clear();
}

} // namespace nvapi_driver_detail

nvapi_status nvapi_driver::initialize()
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.simulation.library_present)
        return nvapi_library_not_found;
    s.initialised = true;
    return nvapi_ok;
}

nvapi_status nvapi_driver::get_error_message(nvapi_status status, std::string& message)
{
    switch (status) {
    case nvapi_ok: message = "NVAPI_OK"; break;
    case nvapi_error: message = "NVAPI_ERROR"; break;
    case nvapi_library_not_found: message = "NVAPI_LIBRARY_NOT_FOUND (no NVIDIA driver on this system)"; break;
    case nvapi_api_not_initialized: message = "NVAPI_API_NOT_INITIALIZED"; break;
    case nvapi_invalid_argument: message = "NVAPI_INVALID_ARGUMENT"; break;
    case nvapi_nvidia_device_not_found: message = "NVAPI_NVIDIA_DEVICE_NOT_FOUND (no NVIDIA GPU on this system)"; break;
    case nvapi_end_enumeration: message = "NVAPI_END_ENUMERATION"; break;
    case nvapi_invalid_handle: message = "NVAPI_INVALID_HANDLE"; break;
    case nvapi_not_supported:
        message = "NVAPI_NOT_SUPPORTED (not available: this system has no NVIDIA driver settings; the request "
                  "was recorded, not applied)";
        break;
    case nvapi_setting_not_found: message = "NVAPI_SETTING_NOT_FOUND"; break;
    case nvapi_profile_not_found: message = "NVAPI_PROFILE_NOT_FOUND"; break;
    default:
        message = "NVAPI_ERROR (" + std::to_string(static_cast<int32_t>(status)) + ")";
        return nvapi_invalid_argument;
    }
    return nvapi_ok;
}

nvapi_status nvapi_driver::drs_create_session(nvapi_drs_session& session)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.initialised)
        return nvapi_api_not_initialized;
    s.session_records.push_back(std::make_unique<nvapi_drs_session_record>(nvapi_drs_session_record{s.next_id++}));
    session = s.session_records.back().get();
    s.sessions.insert(session);
    return nvapi_ok;
}

nvapi_status nvapi_driver::drs_destroy_session(nvapi_drs_session session)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto status = nvapi_driver_detail::check_session(s, session); status != nvapi_ok)
        return status;
    s.sessions.erase(session);
    return nvapi_ok;
}

nvapi_status nvapi_driver::drs_load_settings(nvapi_drs_session session)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return nvapi_driver_detail::check_session(s, session);
}

nvapi_status nvapi_driver::drs_save_settings(nvapi_drs_session session)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto status = nvapi_driver_detail::check_session(s, session); status != nvapi_ok)
        return status;
    if (!s.simulation.applies_writes)
        return nvapi_not_supported;
    ++s.requests.saves;
    return nvapi_ok;
}

nvapi_status nvapi_driver::drs_get_current_global_profile(nvapi_drs_session session, nvapi_drs_profile& profile)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto status = nvapi_driver_detail::check_session(s, session); status != nvapi_ok)
        return status;
    profile = &s.global_profile;
    return nvapi_ok;
}

nvapi_status nvapi_driver::drs_get_profile_name(nvapi_drs_session session, nvapi_drs_profile profile, std::string& name)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto status = nvapi_driver_detail::check_session(s, session); status != nvapi_ok)
        return status;
    if (profile != &s.global_profile)
        return nvapi_invalid_handle;
    name = s.simulation.has_global_profile ? s.simulation.global_profile : std::string();
    return nvapi_ok;
}

nvapi_status nvapi_driver::drs_set_current_global_profile(nvapi_drs_session session, const std::string& name)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto status = nvapi_driver_detail::check_session(s, session); status != nvapi_ok)
        return status;
    if (name.empty())
        return nvapi_profile_not_found;
    s.requests.has_global_profile = true;
    s.requests.global_profile = name;
    if (!s.simulation.applies_writes)
        return nvapi_not_supported;
    s.simulation.has_global_profile = true;
    s.simulation.global_profile = name;
    return nvapi_ok;
}

nvapi_status nvapi_driver::drs_get_setting(nvapi_drs_session session, nvapi_drs_profile profile, uint32_t id,
                                           uint32_t& value)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto status = nvapi_driver_detail::check_session(s, session); status != nvapi_ok)
        return status;
    if (profile != &s.global_profile)
        return nvapi_invalid_handle;
    auto it = s.simulation.global_settings.find(id);
    if (it == s.simulation.global_settings.end())
        return nvapi_setting_not_found;
    value = it->second;
    return nvapi_ok;
}

nvapi_status nvapi_driver::drs_set_setting(nvapi_drs_session session, nvapi_drs_profile profile, uint32_t id,
                                           uint32_t value)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (const auto status = nvapi_driver_detail::check_session(s, session); status != nvapi_ok)
        return status;
    if (profile != &s.global_profile)
        return nvapi_invalid_handle;
    s.requests.settings[id] = value;
    if (!s.simulation.applies_writes)
        return nvapi_not_supported;
    s.simulation.global_settings[id] = value;
    return nvapi_ok;
}

nvapi_status nvapi_driver::sys_get_driver_and_branch_version(uint32_t& version, std::string& branch)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.initialised)
        return nvapi_api_not_initialized;
    if (!s.simulation.has_driver_version)
        return nvapi_nvidia_device_not_found;
    version = s.simulation.driver_version;
    branch = s.simulation.branch;
    return nvapi_ok;
}

nvapi_status nvapi_driver::enum_physical_gpus(std::vector<nvapi_physical_gpu>& gpus)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    gpus.clear();
    if (!s.initialised)
        return nvapi_api_not_initialized;
    if (s.simulation.gpus.empty())
        return nvapi_nvidia_device_not_found;
    for (size_t i = 0; i < s.simulation.gpus.size(); ++i)
        gpus.push_back(static_cast<nvapi_physical_gpu>(i));
    return nvapi_ok;
}

nvapi_status nvapi_driver::gpu_get_thermal_settings(nvapi_physical_gpu gpu, std::vector<int32_t>& temperatures)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    temperatures.clear();
    if (!s.initialised)
        return nvapi_api_not_initialized;
    if (gpu < 0 || static_cast<size_t>(gpu) >= s.simulation.gpus.size())
        return nvapi_invalid_handle;
    const auto& g = s.simulation.gpus[static_cast<size_t>(gpu)];
    if (!g.answers_thermal)
        return nvapi_not_supported;
    temperatures = g.sensor_temperatures;
    return nvapi_ok;
}

nvapi_status nvapi_driver::gpu_get_dynamic_pstates_info_ex(nvapi_physical_gpu gpu, int32_t& graphics_utilisation)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.initialised)
        return nvapi_api_not_initialized;
    if (gpu < 0 || static_cast<size_t>(gpu) >= s.simulation.gpus.size())
        return nvapi_invalid_handle;
    const auto& g = s.simulation.gpus[static_cast<size_t>(gpu)];
    if (!g.answers_utilisation)
        return nvapi_not_supported;
    graphics_utilisation = g.graphics_utilisation;
    return nvapi_ok;
}

nvapi_status nvapi_driver::gsync_enum_sync_devices(std::vector<nvapi_gsync_device>& devices)
{
    devices.clear();
    // No G-Sync board here, initialised or not (NvAPI answers the same before initialisation).
    return nvapi_nvidia_device_not_found;
}

void nvapi_driver::simulate(const nvapi_simulation& simulation)
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    nvapi_driver_detail::start_afresh(s, simulation);
}

void nvapi_driver::reset()
{
    simulate(nvapi_simulation{});
}

nvapi_requests nvapi_driver::requests()
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.requests;
}

nvapi_simulation nvapi_driver::current()
{
    auto& s = nvapi_driver_detail::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.simulation;
}

} // namespace platform::nvidia
