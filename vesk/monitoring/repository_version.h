#pragma once

#include "vesk/core/noncopyable.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::monitoring {

// What the profiler front end calls on the repository that is current. Two versions exist side by side
// for the whole run; exactly one is current at a time. The panel operations of the design (showing and
// building the repository's window) join this interface with the UI toolkit.
//
// Threads: every operation from any thread. Each repository serialises its profiles with its own
// mutex; the enabled flag is read without it. A section is ended on the thread that began it.
class repository_version : private noncopyable {
public:
    virtual ~repository_version() = default;

    // --- Required of every repository ----------------------------------------------------------------------
    virtual void set_enabled(bool on) = 0;
    // Enters the child of the calling thread's innermost open section that has this signature; true when
    // it was entered.
    virtual bool begin_profile(const uint32_t& signature) = 0;
    // Opens a section inside the calling thread's innermost open one; the signature of the section now
    // open, or 0 (version 1 always answers 0).
    virtual uint32_t begin_profile(const std::string& name) = 0;
    // Close the innermost open section when it has this signature or name; anything else changes nothing.
    virtual void end_profile(const uint32_t& signature) = 0;
    virtual void end_profile(const std::string& name) = 0;
    // Records an operating-system thread's name, replacing an earlier name of the same id.
    virtual void set_thread_name(uint32_t thread_id, const std::string& name) = 0;
    // Writes one INFO entry (module "thread") with the processor time of each thread of the process
    // since the previous call.
    virtual void get_thread_usage() = 0;
    // The names of the sections open on a thread, outermost first (the thread's root left out).
    virtual std::vector<std::string> open_sections(uint32_t thread_id) const = 0;

    // --- Optional ------------------------------------------------------------------------------------------
    // Starts a new statistics period (version 1's table refresh; version 2 rolls over on its own clock).
    virtual void reset_period() {}

    // --- Shared --------------------------------------------------------------------------------------------
    bool is_enabled() const { return enabled_.load(std::memory_order_relaxed); }
    std::string thread_name(uint32_t thread_id) const;
    std::map<uint32_t, std::string> thread_names() const;

protected:
    repository_version() = default;

    void store_thread_name(uint32_t thread_id, const std::string& name);
    // The thread-usage report; class_name starts each of its texts ("profiler_repository_v2").
    void report_thread_usage(const char* class_name);

    mutable std::mutex mutex_;
    int panel_id_ = 0;
    std::atomic<bool> enabled_{false};

private:
    struct thread_cpu_time {
        uint32_t thread_id;
        uint64_t cpu_time_100ns;
    };

    // Thread names have their own lock so that naming a thread never waits for a profile operation.
    mutable std::mutex names_mutex_;
    std::map<uint32_t, std::string> thread_names_;
    // The processor times seen by the previous report (under mutex_).
    std::vector<thread_cpu_time> thread_cpu_times_;
};

} // namespace vesk::monitoring
