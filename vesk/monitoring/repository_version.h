#pragma once

#include "vesk/core/noncopyable.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::monitoring {

// What the profiler front end calls on the repository that is current. Two versions exist side by
// side for the whole run; exactly one is current at a time.
// Threads: every operation from any thread; each repository serialises its data with its own mutex.
class repository_version : private noncopyable {
public:
    virtual ~repository_version() = default;

    virtual void set_enabled(bool on) = 0;
    bool is_enabled() const { return enabled_.load(std::memory_order_relaxed); }

    // Opens and closes a named section on the calling thread; an end that does not name the calling
    // thread's innermost open section changes nothing.
    virtual uint32_t begin_profile(const std::string& name) = 0;
    virtual void end_profile(const std::string& name) = 0;

    // Records the name of an operating-system thread, replacing an earlier name of the same id.
    virtual void set_thread_name(uint32_t thread_id, const std::string& name) = 0;

    // The recorded thread names (the monitoring views and the tests read them back).
    std::string thread_name(uint32_t thread_id) const;
    std::map<uint32_t, std::string> thread_names() const;

    // The names of the sections open on a thread, outermost first.
    std::vector<std::string> open_sections(uint32_t thread_id) const;

protected:
    repository_version() = default;

    void store_thread_name(uint32_t thread_id, const std::string& name);
    // The calling thread's chain of open sections: a begin nests inside the innermost open section,
    // an end closes it only when it carries the same name.
    void push_section(const std::string& name);
    bool pop_section(const std::string& name);

    mutable std::recursive_mutex mutex_;
    int panel_id_ = 0;
    std::atomic<bool> enabled_{false};

private:
    // Thread names have their own lock so that naming a thread never waits for a profile operation.
    mutable std::mutex names_mutex_;
    std::map<uint32_t, std::string> thread_names_;
    std::map<uint32_t, std::vector<std::string>> open_sections_;
};

} // namespace vesk::monitoring
