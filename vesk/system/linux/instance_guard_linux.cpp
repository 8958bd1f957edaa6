// The single-instance guard on Linux: flock on a lock file.
#include "vesk/system/instance_guard.h"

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
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::system {

instance_guard::instance_guard(std::string lock_directory) : directory_(std::move(lock_directory))
{
    if (directory_.empty()) {
        directory_ = default_lock_directory();
        private_folder_ = directory_ == private_lock_directory();
    }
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
    return private_lock_directory();
}

std::string instance_guard::private_lock_directory()
{
    return "/tmp/vesk-" + std::to_string(::geteuid());
}

bool instance_guard::check_private_folder()
{
    const std::string& folder = directory_;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error_ = "the lock folder " + folder + " cannot be created (" + std::strerror(errno) +
                 "): check the permissions of /tmp, or set XDG_RUNTIME_DIR to a folder of your own";
        return false;
    }
    // Someone else may have made it first: use it only when it is a real folder of this user alone.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        error_ = "the lock folder " + folder + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error_ = "the lock folder " + folder + " is not a folder: remove it, or set XDG_RUNTIME_DIR";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error_ = "the lock folder " + folder + " belongs to user id " + std::to_string(info.st_uid) +
                 ", not to this user (" + std::to_string(::geteuid()) + "): remove it, or set XDG_RUNTIME_DIR";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        error_ = "the lock folder " + folder + " is open to other users: make it private (chmod 700) or remove it";
        return false;
    }
    return true;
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
    error_.clear();
    if (name.empty()) {
        error_ = "no guard name given";
        return false;
    }
    if (private_folder_ && !check_private_folder()) {
        return false;
    }
    const std::string path = lock_file_path(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = "the lock file " + path + " cannot be opened (" + std::strerror(errno) +
                 "): check the permissions of " + directory_;
        return false;
    }
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            error_ = "the lock file " + path + " cannot be locked (" + std::strerror(error) + ")";
        }
        return false; // another instance holds it (error_ empty), or the lock cannot work here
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

bool acquire_single_instance(const std::string& name, std::string* error)
{
    static std::mutex mutex;
    // Never destroyed: the guards are held until the process ends.
    static auto* held = new std::vector<std::unique_ptr<instance_guard>>();
    std::lock_guard<std::mutex> lock(mutex);
    auto guard = std::make_unique<instance_guard>();
    if (!guard->acquire(name)) {
        if (error != nullptr)
            *error = guard->error();
        return false;
    }
    held->push_back(std::move(guard));
    return true;
}

} // namespace system_tools
} // namespace vesk::system
