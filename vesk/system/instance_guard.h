#pragma once

#include <string>

// The single-instance guard: one lock file per guard name, held with flock(2) for the life of the
// process. The kernel drops the lock when the process ends, however it ends, so a crashed instance
// never blocks the next one; the lock file itself stays and is reused.
//
// For the server's main: call system_tools::acquire_single_instance with the program's guard name
// once, early in start-up; false means another instance runs (or the lock file cannot be made: the
// log says which), and start-up stops there. The guard is then held until the process exits, and
// a restarted program (see process_restart.h) takes it again once the old process has ended.
//
// Lock files live in $XDG_RUNTIME_DIR (per user, like the design's session-wide mutex), else /tmp,
// named "vesk-<name>.lock" with every character other than letters, digits, '-', '_', '.', '{' and '}'
// replaced by '_'. The lock file's descriptor is closed on exec, so helper programs never inherit it.
// Threads: one guard object per thread; the process-wide guard is taken from the main thread.
namespace vesk::system {

class instance_guard {
public:
    // Guards whose lock files go to lock_directory ("" = the default folder above).
    explicit instance_guard(std::string lock_directory = {});
    ~instance_guard();  // releases the guard
    instance_guard(const instance_guard&) = delete;
    instance_guard& operator=(const instance_guard&) = delete;

    // True when this object now holds the guard `name`: no other process, and no other guard object
    // of this process, holds it. Holding a guard already, it first releases that one.
    bool acquire(const std::string& name);
    void release();
    bool held() const { return fd_ >= 0; }
    std::string lock_file_path(const std::string& name) const;

    static std::string default_lock_directory();

private:
    std::string directory_;
    int fd_ = -1;
};

namespace system_tools {

// The process's own guard: true when this process is the first to hold the guard `name`; it stays held
// until the process ends. An empty name gives false. A second call in the same process gives false.
bool acquire_single_instance(const std::string& name);

} // namespace system_tools
} // namespace vesk::system
