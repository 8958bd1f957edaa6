#include "vesk/monitoring/linux/monitoring_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vesk::monitoring {

namespace monitoring_file_detail {

std::string error_text(const char* what, const std::string& path)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(errno);
}

bool write_all(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace monitoring_file_detail

exclusive_file::~exclusive_file()
{
    close();
}

exclusive_file::create_result exclusive_file::create(const std::string& path)
{
    close();
    error_.clear();
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor_ >= 0)
        return create_result::created;
    const bool exists = errno == EEXIST;
    error_ = monitoring_file_detail::error_text("cannot create", path);
    return exists ? create_result::exists : create_result::failed;
}

bool exclusive_file::write(std::string_view text)
{
    if (descriptor_ < 0) {
        error_ = "the file is not open";
        return false;
    }
    if (!monitoring_file_detail::write_all(descriptor_, text)) {
        error_ = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool exclusive_file::close()
{
    if (descriptor_ < 0)
        return true;
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    if (result != 0) {
        error_ = std::string("cannot close: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool write_file_replacing(const std::string& path, std::string_view contents, std::string& error)
{
    std::string temporary = path + ".tmp.XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        error = monitoring_file_detail::error_text("cannot create a temporary file beside", path);
        return false;
    }
    (void)::fchmod(descriptor, 0644);
    bool ok = monitoring_file_detail::write_all(descriptor, contents);
    if (!ok)
        error = monitoring_file_detail::error_text("cannot write", temporary);
    if (ok && ::fsync(descriptor) != 0) {
        error = monitoring_file_detail::error_text("cannot sync", temporary);
        ok = false;
    }
    if (::close(descriptor) != 0 && ok) {
        error = monitoring_file_detail::error_text("cannot close", temporary);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = monitoring_file_detail::error_text("cannot rename the temporary file to", path);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename is durable once the folder itself is synced.
    const int folder = ::open(monitoring_file_detail::folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace vesk::monitoring
