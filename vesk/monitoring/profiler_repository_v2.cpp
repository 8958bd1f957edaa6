#include "vesk/monitoring/profiler_repository_v2.h"

namespace vesk::monitoring {

void profiler_repository_v2::set_enabled(bool on)
{
    enabled_.store(on);
}

uint32_t profiler_repository_v2::begin_profile(const std::string& name)
{
    if (!is_enabled())
        return 0;
    push_section(name);
    return 0;
}

void profiler_repository_v2::end_profile(const std::string& name)
{
    if (is_enabled())
        pop_section(name);
}

void profiler_repository_v2::set_thread_name(uint32_t thread_id, const std::string& name)
{
    store_thread_name(thread_id, name);
}

} // namespace vesk::monitoring
