#include "platform/nvidia/nvapi_wrapper.h"

#include "vesk/core/log_manager.h"
#include "vesk/timing/clock/date_time.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform::nvidia {

namespace nvapi_wrapper_detail {

void log(int32_t level, const std::string& text)
{
    vesk::log_manager::instance()->log(text, level, "nvapi", vesk::timing::date_time::now());
}

// printf-style formatting of the messages with one text argument.
std::string format(const char* pattern, const std::string& argument)
{
    const int size = std::snprintf(nullptr, 0, pattern, argument.c_str());
    if (size <= 0)
        return pattern;
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, argument.c_str());
    text.resize(static_cast<size_t>(size));
    return text;
}

const char* state_name(bool enabled)
{
    return enabled ? "enabled" : "disabled";
}

// NvAPI keeps names in a fixed array of 2048 UTF-16 units; a name that does not fit is sent empty.
constexpr size_t unicode_string_length = 2048;

} // namespace nvapi_wrapper_detail

nvapi_wrapper::nvapi_wrapper()
{
    // The G-Sync poll runs from here on, also when NvAPI turns out to be unusable.
    if (gsync_.is_enabled())
        gsync_.start_timer();
    if (nvapi_driver::initialize() != nvapi_ok) {
        nvapi_wrapper_detail::log(2, "nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize failed.");
    } else if (nvapi_driver::drs_create_session(session_) != nvapi_ok) {
        session_ = nullptr;
        nvapi_wrapper_detail::log(2, "nvapi_wrapper::nvapi_wrapper : NvAPI_DRS_CreateSession failed.");
    } else {
        ready_.store(true);
    }
    monitor_timer_.set_callback([this] { poll(); });
    monitor_timer_.start_timer();
}

nvapi_wrapper::~nvapi_wrapper()
{
    monitor_timer_.stop_timer();
    if (nvapi_driver::drs_destroy_session(session_) != nvapi_ok)
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::~nvapi_wrapper : NvAPI_DRS_DestroySession failed.");
    session_ = nullptr;
    gsync_.stop_timer();
}

void nvapi_wrapper::poll()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const bool ready = ready_.load();

    int32_t temperature = -1;
    std::vector<nvapi_physical_gpu> gpus;
    if (ready && nvapi_driver::enum_physical_gpus(gpus) == nvapi_ok) {
        for (const auto gpu : gpus) {
            std::vector<int32_t> sensors;
            if (nvapi_driver::gpu_get_thermal_settings(gpu, sensors) != nvapi_ok)
                continue;
            for (const auto t : sensors)
                temperature = std::max(temperature, t);
        }
    }
    gpu_temperature_.store(temperature);

    double load = -1.0;
    if (ready && nvapi_driver::enum_physical_gpus(gpus) == nvapi_ok) {
        load = 0.0;
        for (const auto gpu : gpus) {
            int32_t utilisation = 0;
            if (nvapi_driver::gpu_get_dynamic_pstates_info_ex(gpu, utilisation) == nvapi_ok)
                load = std::max(load, static_cast<double>(utilisation));
        }
    }
    gpu_load_.store(load);
}

bool nvapi_wrapper::ensure_global_profile(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool failed = false;
    const std::string current = get_global_profiles();
    if (current != name) {
        nvapi_wrapper_detail::log(1, nvapi_wrapper_detail::format("Wrong NVIDIA profile '%s'. Overriding...", current));
        if (!set_global_profile(name)) {
            nvapi_wrapper_detail::log(2, "nvapi_wrapper::set_global_profile() failed.");
            failed = true;
        }
    }
    const std::string now = get_global_profiles();
    const std::string line = nvapi_wrapper_detail::format("Using NVIDIA profile '%s'.", now);
    if (now != name) {
        nvapi_wrapper_detail::log(1, line);
        return false;
    }
    nvapi_wrapper_detail::log(0, line);
    return !failed;
}

bool nvapi_wrapper::enable_triple_buffering(bool enable)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool failed = false;
    const bool current = is_triple_buffering_enabled();
    if (enable != current) {
        nvapi_wrapper_detail::log(1, nvapi_wrapper_detail::format("Triple buffering is %s. Overriding...",
                                                                  nvapi_wrapper_detail::state_name(current)));
        if (set_driver_setting(ogl_triple_buffer_id, enable ? 1u : 0u) != nvapi_ok) {
            nvapi_wrapper_detail::log(2, "nvapi_wrapper::enable_triple_buffering() failed.");
            failed = true;
        }
    }
    const bool now = is_triple_buffering_enabled();
    const std::string line =
        nvapi_wrapper_detail::format("Triple buffering is %s.", nvapi_wrapper_detail::state_name(now));
    if (now != enable) {
        nvapi_wrapper_detail::log(1, line);
        return false;
    }
    nvapi_wrapper_detail::log(0, line);
    return !failed;
}

bool nvapi_wrapper::is_triple_buffering_enabled()
{
    uint32_t value = 0;
    return get_driver_setting(ogl_triple_buffer_id, value) == nvapi_ok && value == 1;
}

std::string nvapi_wrapper::get_global_profiles()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (nvapi_driver::drs_load_settings(session_) != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::get_global_profiles : NvAPI_DRS_LoadSettings failed.");
        return {};
    }
    nvapi_drs_profile profile = nullptr;
    if (nvapi_driver::drs_get_current_global_profile(session_, profile) != nvapi_ok)
        return {};
    std::string name;
    const auto status = nvapi_driver::drs_get_profile_name(session_, profile, name);
    if (status == nvapi_end_enumeration)
        return {};
    if (status != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::get_global_profiles : NvAPI_DRS_EnumProfiles failed.");
        return {};
    }
    return name;
}

bool nvapi_wrapper::set_global_profile(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (nvapi_driver::drs_load_settings(session_) != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_global_profile : NvAPI_DRS_LoadSettings failed.");
        return false;
    }
    const std::string sent = name.size() < nvapi_wrapper_detail::unicode_string_length ? name : std::string();
    if (nvapi_driver::drs_set_current_global_profile(session_, sent) != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_global_profile : NvAPI_DRS_SetCurrentGlobalProfile failed (" +
                                         name + ")");
        return false;
    }
    if (nvapi_driver::drs_save_settings(session_) != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_global_profile : NvAPI_DRS_SaveSettings failed.");
        return false;
    }
    return true;
}

int32_t nvapi_wrapper::get_driver_setting(uint32_t id, uint32_t& value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto status = nvapi_driver::drs_load_settings(session_);
    if (status != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_driver_setting : NvAPI_DRS_LoadSettings failed.");
        return report_error(status);
    }
    nvapi_drs_profile profile = nullptr;
    status = nvapi_driver::drs_get_current_global_profile(session_, profile);
    if (status != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_driver_setting : NvAPI_DRS_GetCurrentGlobalProfile failed.");
        return report_error(status);
    }
    status = nvapi_driver::drs_get_setting(session_, profile, id, value);
    if (status == nvapi_setting_not_found)
        return status;
    if (status != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_driver_setting : NvAPI_DRS_GetSetting failed.");
        return report_error(status);
    }
    return nvapi_ok;
}

int32_t nvapi_wrapper::set_driver_setting(uint32_t id, uint32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto status = nvapi_driver::drs_load_settings(session_);
    if (status != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_driver_setting : NvAPI_DRS_LoadSettings failed.");
        return status;
    }
    nvapi_drs_profile profile = nullptr;
    status = nvapi_driver::drs_get_current_global_profile(session_, profile);
    if (status != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_driver_setting : NvAPI_DRS_GetCurrentGlobalProfile failed.");
        return status;
    }
    status = nvapi_driver::drs_set_setting(session_, profile, id, value);
    if (status != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_driver_setting : NvAPI_DRS_SetSetting failed.");
        return status;
    }
    status = nvapi_driver::drs_save_settings(session_);
    if (status != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::set_driver_setting : NvAPI_DRS_SaveSettings failed.");
        return status;
    }
    return nvapi_ok;
}

int32_t nvapi_wrapper::report_error(int32_t status)
{
    if (status != nvapi_ok) {
        std::string message;
        nvapi_driver::get_error_message(static_cast<nvapi_status>(status), message);
        nvapi_wrapper_detail::log(1, "nvapi_wrapper - error : " + message);
    }
    return status;
}

std::string nvapi_wrapper::get_driver_version()
{
    uint32_t version = 0;
    std::string branch;
    if (nvapi_driver::sys_get_driver_and_branch_version(version, branch) != nvapi_ok) {
        nvapi_wrapper_detail::log(1, "nvapi_wrapper::get_driver_version : NvAPI_SYS_GetDriverAndBranchVersion failed.");
        return {};
    }
    return branch + " - " + std::to_string(version);
}

} // namespace platform::nvidia
