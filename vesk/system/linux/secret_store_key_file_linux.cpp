// The secret store's key file on Linux: a 0600 file in the user's configuration folder, made without ever
// replacing one that exists.

#include "vesk/system/secret_store_key_file.h"

#include "vesk/core/log_stream.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vesk::system::secret_store_key_file {

namespace {

std::string key_file_error(const std::string& what, int error_number)
{
    return what + " (" + std::strerror(error_number) + ")";
}

// Makes every missing folder of path's parent, new ones with mode 0700.
bool key_file_make_folders(const std::string& file_path, std::string& error)
{
    const size_t slash = file_path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string folder = file_path.substr(0, slash);
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = key_file_error("cannot make the folder " + part, errno);
            return false;
        }
        if (at == std::string::npos)
            break;
    }
    return true;
}

bool key_file_read(const std::string& path, unsigned char* key, size_t size, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = key_file_error("cannot open it", errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "it is not a regular file";
        return false;
    }
    if (static_cast<size_t>(info.st_size) != size) {
        ::close(fd);
        error = "it holds " + std::to_string(info.st_size) + " bytes instead of " + std::to_string(size);
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        log_warning << log_module("system") << "The secret key file " << path
                    << " can be read by other users; make it private with: chmod 600 " << path << log_end();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, key + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error_number = got < 0 ? errno : EIO;
            ::close(fd);
            error = key_file_error("cannot read it", error_number);
            return false;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return true;
}

bool key_file_create(const std::string& path, size_t size, const std::function<void(unsigned char*, size_t)>& make_key,
                     std::string& error)
{
    if (!key_file_make_folders(path, error))
        return false;
    std::string temporary = path + ".new-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = key_file_error("cannot make a new key file beside it", errno);
        return false;
    }
    ::fchmod(fd, 0600);
    std::vector<unsigned char> bytes(size);
    make_key(bytes.data(), bytes.size());
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t put = ::write(fd, bytes.data() + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error = key_file_error("cannot write the new key file", put < 0 ? errno : EIO);
            ok = false;
            break;
        }
        done += static_cast<size_t>(put);
    }
    sodium_memzero(bytes.data(), bytes.size());
    if (ok && ::fsync(fd) != 0) {
        error = key_file_error("cannot flush the new key file", errno);
        ok = false;
    }
    ::close(fd);
    // link() refuses an existing target: a key made meanwhile by another program is kept, never replaced.
    if (ok && ::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        error = key_file_error("cannot put the new key file in place", errno);
        ok = false;
    }
    ::unlink(temporary.c_str());
    return ok;
}

} // namespace

std::string default_path()
{
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home != nullptr && config_home[0] == '/')
        return std::string(config_home) + "/vesk/secret.key";
    const char* home = std::getenv("HOME");
    const std::string base = home != nullptr && home[0] == '/' ? std::string(home) : std::string("/tmp");
    return base + "/.config/vesk/secret.key";
}

bool load_or_create(const std::string& path, unsigned char* key, size_t size,
                    const std::function<void(unsigned char*, size_t)>& make_key, std::string& error)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error = key_file_error("cannot look at it", errno);
            return false;
        }
        if (!key_file_create(path, size, make_key, error))
            return false;
        log_info << log_module("system") << "Made the secret key file " << path
                 << ". Copy it to the same place on every server of the cluster." << log_end();
    }
    return key_file_read(path, key, size, error);
}

} // namespace vesk::system::secret_store_key_file
