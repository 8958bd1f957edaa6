#pragma once

// Shared by the CUDA tests: log line counting and simulated devices.

#include "platform/nvidia/cuda_driver.h"
#include "vesk/core/log_manager.h"

#include <string>
#include <vector>

namespace vesk::test::cuda {

inline int count_logged(const std::string& text, int level = -1)
{
    int count = 0;
    for (const auto& e : log_manager::instance()->messages())
        if (e.text.find(text) != std::string::npos && (level < 0 || e.level == level))
            ++count;
    return count;
}

inline platform::nvidia::simulated_cuda_device device(const char* name, int major, int minor, bool tcc)
{
    platform::nvidia::simulated_cuda_device d;
    d.properties.name = name;
    d.properties.major = major;
    d.properties.minor = minor;
    d.properties.tcc_driver = tcc;
    d.properties.total_global_memory = 8ull << 30;
    d.free_memory = 6ull << 30;
    return d;
}

} // namespace vesk::test::cuda
