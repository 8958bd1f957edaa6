#pragma once

#include <string>

// The single-instance guard: one lock file per guard name, held with flock(2) for the life of the
// process. The kernel drops the lock when the process ends, however it ends, so a crashed instance
// never blocks the next one; the lock file itself stays and is reused.
//
// For the server's main: call system_tools::acquire_single_instance with the program's guard name
// once, early in start-up, before anything is written; false means another instance runs, or, with a
// reason in the error text, that the lock could not be tried at all (a permission problem, which is not
// "already running"), and start-up stops there. The guard is then held until the process exits, and a
// restarted program (see process_restart.h) takes it again once the old process has ended.
//
// Lock files live in $XDG_RUNTIME_DIR (per user, like the design's session-wide mutex). Without it they
// live in /tmp/vesk-<uid>, a folder of this user only: created 0700, and used only while it is a real
// folder owned by this user that no one else may enter. A shared /tmp with fixed names would let any local
// user create the lock first and block everyone's server. Lock files are named "vesk-<name>.lock" with
// every character other than letters, digits, '-', '_', '.', '{' and '}' replaced by '_'. The lock file's
// descriptor is closed on exec, so helper programs never inherit it.
// Threads: one guard object per thread; the process-wide guard is taken from the main thread.
namespace vesk::system {

class instance_guard {
public:
    // Guards whose lock files go to lock_directory ("" = the default folder above).
    explicit instance_guard(std::string lock_directory = {});
    ~instance_guard(); // releases the guard
    instance_guard(const instance_guard&) = delete;
    instance_guard& operator=(const instance_guard&) = delete;

    // True when this object now holds the guard `name`: no other process, and no other guard object
    // of this process, holds it. Holding a guard already, it first releases that one. False with an
    // empty error() when another holder has it; false with error() saying what failed and what to do
    // when the lock could not be tried (folder or file not usable, permissions).
    bool acquire(const std::string& name);
    const std::string& error() const { return error_; }
    void release();
    bool held() const { return fd_ >= 0; }
    std::string lock_file_path(const std::string& name) const;

    // $XDG_RUNTIME_DIR when it names an existing folder, else the per-user folder below.
    static std::string default_lock_directory();
    // "/tmp/vesk-<uid>" for the effective user.
    static std::string private_lock_directory();

private:
    // Creates the per-user folder when missing and checks that it is this user's own; false with error_.
    bool check_private_folder();

    std::string directory_;
    bool private_folder_ = false;
    std::string error_;
    int fd_ = -1;
};

namespace system_tools {

// The process's own guard: true when this process is the first to hold the guard `name`; it stays held
// until the process ends. An empty name gives false. A second call in the same process gives false.
// When the lock could not be tried at all, *error (when given) says why; it stays empty when another
// process holds the guard.
bool acquire_single_instance(const std::string& name, std::string* error = nullptr);

} // namespace system_tools
} // namespace vesk::system
