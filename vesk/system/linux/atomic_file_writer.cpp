#include "vesk/system/atomic_file_writer.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::system {

namespace atomic_file_writer_detail {
std::atomic<uint64_t> next_temporary_id{0};
}

atomic_file_writer::atomic_file_writer(std::string target_path) : target_path_(std::move(target_path)) {}

atomic_file_writer::~atomic_file_writer()
{
    discard();
}

void atomic_file_writer::fail(const std::string& what, int error_number)
{
    error_ = what + ": " + std::strerror(error_number);
}

bool atomic_file_writer::open()
{
    discard();
    error_.clear();
    const std::filesystem::path target(target_path_);
    if (target_path_.empty() || !target.has_filename()) {
        error_ = "no file name given";
        return false;
    }
    const std::filesystem::path folder = target.parent_path();
    const std::string name = target.filename().string();

    // Keep the permissions of a file being replaced; a new file gets the default ones (umask).
    mode_t mode = 0666;
    bool keep_mode = false;
    struct stat existing {};
    if (::stat(target_path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
        keep_mode = true;
    }

    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const uint64_t id = atomic_file_writer_detail::next_temporary_id.fetch_add(1);
        const std::string candidate =
            (folder / ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(id))).string();
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary_path_ = candidate;
        } else if (errno != EEXIST) {
            fail("cannot create a file in the folder of " + target_path_, errno);
            return false;
        }
    }
    if (fd < 0) {
        error_ = "cannot create a temporary file beside " + target_path_;
        return false;
    }
    if (keep_mode)
        (void)::fchmod(fd, mode);
    else if (new_file_mode_ != 0)
        (void)::fchmod(fd, static_cast<mode_t>(new_file_mode_));
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        fail("cannot open " + temporary_path_, errno);
        ::close(fd);
        ::unlink(temporary_path_.c_str());
        temporary_path_.clear();
        return false;
    }
    return true;
}

bool atomic_file_writer::commit()
{
    if (file_ == nullptr) {
        if (error_.empty())
            error_ = "nothing was written";
        return false;
    }
    std::FILE* file = file_;
    file_ = nullptr;
    bool ok = true;
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        fail("cannot write " + target_path_, errno != 0 ? errno : EIO);
        ok = false;
    } else if (::fsync(::fileno(file)) != 0) {
        fail("cannot flush " + target_path_ + " to the disk", errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        fail("cannot close " + target_path_, errno);
        ok = false;
    }
    if (ok && ::rename(temporary_path_.c_str(), target_path_.c_str()) != 0) {
        fail("cannot replace " + target_path_, errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary_path_.c_str());
        temporary_path_.clear();
        return false;
    }
    temporary_path_.clear();

    // The rename itself is durable only once the folder is synced.
    std::filesystem::path folder = std::filesystem::path(target_path_).parent_path();
    if (folder.empty())
        folder = ".";
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        (void)::fsync(folder_fd);
        ::close(folder_fd);
    }
    return true;
}

void atomic_file_writer::discard()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_path_.empty()) {
        ::unlink(temporary_path_.c_str());
        temporary_path_.clear();
    }
}

} // namespace vesk::system
