#pragma once

#include "vesk/core/singleton.h"
#include "vesk/monitoring/profiler_repository_v1.h"
#include "vesk/monitoring/profiler_repository_v2.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vesk::monitoring {

// The profiler front end: the one entry point of every named profiling section. Both repositories live as
// long as the front end; begins, ends and thread names go to the one that is current, chosen by the menu
// setting "Use Profiler V2 (WIP)" at creation and whenever it is switched.
// Threads: any thread may call every operation. The begin and end path takes no lock: with profiling off it
// costs one atomic load and one flag read, and builds no name.
class monitoring_singleton : public singleton<monitoring_singleton> {
    friend class singleton<monitoring_singleton>;

public:
    // The menu setting "Use Profiler V2 (WIP)": on selects version 2, off version 1.
    static constexpr int profiler_v2_menu_setting = 58;
    // The menu setting "GFX Profilers": the graphics form of profile_scope times only while it is on.
    static constexpr int gfx_profilers_menu_setting = 59;

    // The front end once created, without the creation check of instance(): what profile scopes use on
    // their hot path. Null before the first instance() and after destroy().
    static monitoring_singleton* existing() { return existing_.load(std::memory_order_acquire); }

    bool is_enabled() const { return current_.load(std::memory_order_acquire)->is_enabled(); }

    // Sections on the calling thread, sent to the current repository while it is enabled (the name is
    // turned into a std::string only then). begin_profile answers version 2's signature, else 0.
    uint32_t begin_profile(const std::string& name);
    uint32_t begin_profile(const char* name);
    void end_profile(const std::string& name);
    void end_profile(const char* name);

    // Records an operating-system thread's name in the current repository (thread starts call it).
    void set_thread_name(uint32_t thread_id, const std::string& name);

    // Switch the current repository; the one left is disabled. Each returns the previous one.
    repository_version* use_repository_v1();
    repository_version* use_repository_v2();

    repository_version* current_repository() const { return current_.load(std::memory_order_acquire); }
    const std::shared_ptr<profiler_repository_v1>& repository_v1() const { return repository_v1_; }
    const std::shared_ptr<profiler_repository_v2>& repository_v2() const { return repository_v2_; }

private:
    monitoring_singleton();
    ~monitoring_singleton();

    static inline std::atomic<monitoring_singleton*> existing_{nullptr};

    // Version 2 is made first; the destructor releases version 1 first.
    std::shared_ptr<profiler_repository_v2> repository_v2_;
    std::shared_ptr<profiler_repository_v1> repository_v1_;
    std::atomic<repository_version*> current_{nullptr};
};

} // namespace vesk::monitoring
