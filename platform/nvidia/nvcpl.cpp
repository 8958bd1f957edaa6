#include "platform/nvidia/nvcpl.h"

#include "vesk/core/assert.h"

#include <algorithm>
#include <iostream>

namespace platform::nvidia {

nvcpl& nvcpl::instance()
{
    static nvcpl record;
    return record;
}

nvcpl::nvcpl()
{
    init_library();
}

void nvcpl::init_library()
{
    nvcpl_lib_ = nullptr;
    get_display_info_ = nullptr;
    get_thermal_settings_ = nullptr;
    dtcfgex_ = nullptr;
    refresh_connected_devices_ = nullptr;
    get_real_connected_devices_string_ = nullptr;
    get_physical_connector_info_ = nullptr;
    // There is no control-panel library to load on this system.
    VESK_ASSERT(nvcpl_lib_ != 0);
    std::cout << "Unable to load nvcpl.dll" << std::endl;
}

int32_t nvcpl::get_temperature() const
{
    if (get_thermal_settings_ == nullptr)
        return -1;
    int32_t core = 0;
    int32_t ambient = 0;
    int32_t upper_limit = 0;
    if (!get_thermal_settings_(0, &core, &ambient, &upper_limit))
        return -1;
    return std::max({0, core, ambient});
}

} // namespace platform::nvidia
