// The single-instance guard on Linux: flock on a lock file.
#include "vesk/system/instance_guard.h"

#include "vesk/core/log_stream.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesk::system {

instance_guard::instance_guard(std::string lock_directory) : directory_(std::move(lock_directory))
{
    if (directory_.empty())
        directory_ = default_lock_directory();
}

instance_guard::~instance_guard()
{
    release();
}

std::string instance_guard::default_lock_directory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && system_tools::directory_exists(runtime))
        return runtime;
    return "/tmp";
}

std::string instance_guard::lock_file_path(const std::string& name) const
{
    std::string safe;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.' || c == '{' || c == '}';
        safe += allowed ? c : '_';
    }
    return path_text::make_path(directory_, "vesk-" + safe + ".lock");
}

bool instance_guard::acquire(const std::string& name)
{
    release();
    if (name.empty())
        return false;
    const std::string path = lock_file_path(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        log_error << log_module("system") << "single-instance lock file " << path << " cannot be opened ("
                  << std::strerror(errno) << "): check the permissions of " << directory_ << log_end();
        return false;
    }
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        ::close(fd);
        return false;  // another instance holds it
    }
    // The holder's process id, for whoever wonders which process holds the guard.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.c_str(), pid.size(), 0) < 0) {
        // The lock is what counts; the id is only a note.
    }
    fd_ = fd;
    return true;
}

void instance_guard::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

namespace system_tools {

bool acquire_single_instance(const std::string& name)
{
    static std::mutex mutex;
    // Never destroyed: the guards are held until the process ends.
    static auto* held = new std::vector<std::unique_ptr<instance_guard>>();
    std::lock_guard<std::mutex> lock(mutex);
    auto guard = std::make_unique<instance_guard>();
    if (!guard->acquire(name))
        return false;
    held->push_back(std::move(guard));
    return true;
}

} // namespace system_tools
} // namespace vesk::system
