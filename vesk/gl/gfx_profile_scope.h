#pragma once

// The graphics form of the profiler scope: it times its block only while the menu setting "GFX Profilers"
// (59) is on and the profiler records; when the setting is off it costs one test of the setting.
//
// Threads: build and destroy it on the same thread.

#include "vesk/core/config_singleton.h"
#include "vesk/monitoring/profile_scope.h"

#include <optional>

namespace vesk::gl {

inline constexpr int gfx_profilers_setting = 59;

class gfx_profile_scope {
public:
    explicit gfx_profile_scope(const char* name)
    {
        if (config_singleton::get_menu_setting(gfx_profilers_setting))
            scope_.emplace(name);
    }
    gfx_profile_scope(const gfx_profile_scope&) = delete;
    gfx_profile_scope& operator=(const gfx_profile_scope&) = delete;

private:
    std::optional<monitoring::profile_scope> scope_;
};

} // namespace vesk::gl
