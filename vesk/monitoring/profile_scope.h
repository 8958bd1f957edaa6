#pragma once

#include "vesk/monitoring/monitoring_singleton.h"

#include <string>

namespace vesk::monitoring {

// Times the enclosing block as a named section on the calling thread. Whether the section is timed is
// decided once, at construction: a scope built while profiling is off ends nothing, even if profiling
// was switched on meanwhile. Threads: build and destroy it on the same thread.
class profile_scope {
public:
    explicit profile_scope(const char* name)
    {
        monitoring_singleton* front = monitoring_singleton::instance();
        active_ = front->is_enabled();
        if (active_) {
            name_ = name;
            front->begin_profile(name_);
        }
    }
    ~profile_scope()
    {
        if (active_)
            monitoring_singleton::instance()->end_profile(name_);
    }
    profile_scope(const profile_scope&) = delete;
    profile_scope& operator=(const profile_scope&) = delete;

    bool active() const { return active_; }

private:
    std::string name_;
    bool active_ = false;
};

} // namespace vesk::monitoring
