#pragma once

#include "vesk/core/config_singleton.h"
#include "vesk/monitoring/monitoring_singleton.h"

#include <string>

namespace vesk::monitoring {

// Times the enclosing block as a named section on the calling thread. Whether the section is timed is decided
// once, at construction: a scope built while profiling is off ends nothing, even if profiling was switched on
// meanwhile, and a scope built while it was on always hands its end to the front end.
//
// The graphics form (drawing and vertex-buffer helpers) times only while the menu setting "GFX Profilers" is
// on as well. With profiling off a scope costs an atomic load, a flag read and, for the graphics form, one
// more flag read; the name is not copied.
// Threads: build and destroy it on the same thread.
class profile_scope {
public:
    enum class kind { plain, graphics };

    explicit profile_scope(const char* name, kind form = kind::plain)
    {
        monitoring_singleton* front = monitoring_singleton::existing();
        if (front == nullptr)
            front = monitoring_singleton::instance();
        if (!front->is_enabled() || name == nullptr)
            return;
        if (form == kind::graphics &&
            !config_singleton::get_menu_setting(monitoring_singleton::gfx_profilers_menu_setting))
            return;
        active_ = true;
        name_ = name;
        front->begin_profile(name_);
    }
    ~profile_scope()
    {
        if (!active_)
            return;
        monitoring_singleton* front = monitoring_singleton::existing();
        if (front == nullptr)
            front = monitoring_singleton::instance();
        front->end_profile(name_);
    }
    profile_scope(const profile_scope&) = delete;
    profile_scope& operator=(const profile_scope&) = delete;

    bool active() const { return active_; }

private:
    std::string name_;
    bool active_ = false;
};

} // namespace vesk::monitoring
