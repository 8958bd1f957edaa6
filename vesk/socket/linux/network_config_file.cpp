#include "vesk/socket/linux/network_config_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vesk::socket::platform {

namespace network_config_file_detail {

std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string reason(const char* step, const std::string& path)
{
    return std::string(step) + " \"" + path + "\" failed: " + std::strerror(errno);
}

} // namespace network_config_file_detail

bool network_config_write_atomically(const std::string& path, const std::string& text, std::string& error)
{
    using network_config_file_detail::reason;
    const std::string folder = network_config_file_detail::folder_of(path);
    std::string temporary = path + ".tmpXXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = reason("creating a temporary file beside", path);
        return false;
    }
    temporary.assign(name.data());
    bool ok = true;
    if (::fchmod(fd, 0644) != 0) {
        error = reason("setting the mode of", temporary);
        ok = false;
    }
    size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = reason("writing", temporary);
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) {
        error = reason("flushing", temporary);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = reason("closing", temporary);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = reason("renaming the temporary file to", path);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        (void)::fsync(folder_fd);
        ::close(folder_fd);
    }
    return true;
}

} // namespace vesk::socket::platform
