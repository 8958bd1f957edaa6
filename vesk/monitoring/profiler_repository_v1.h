#pragma once

#include "vesk/monitoring/repository_version.h"

namespace vesk::monitoring {

// Profile repository version 1, current while the menu setting "Use Profiler V2 (WIP)" is off. For now it keeps
// the thread names and the chain of open sections per thread; timing statistics come later.
// Threads: any thread.
class profiler_repository_v1 : public repository_version {
public:
    profiler_repository_v1() = default;

    void set_enabled(bool on) override;
    uint32_t begin_profile(const std::string& name) override;
    void end_profile(const std::string& name) override;
    void set_thread_name(uint32_t thread_id, const std::string& name) override;
};

} // namespace vesk::monitoring
