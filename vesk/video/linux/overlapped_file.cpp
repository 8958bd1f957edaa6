#include "vesk/video/linux/overlapped_file.h"

#include <aio.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::video {

overlapped_file::overlapped_file() = default;

overlapped_file::~overlapped_file()
{
    close();
}

bool overlapped_file::open(const std::string& path, bool unbuffered)
{
    close();
    path_ = path;
    direct_ = false;
    int handle = -1;
    if (unbuffered) {
        handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
        if (handle >= 0)
            direct_ = true;
        else if (errno != EINVAL) {
            last_error_ = errno;
            return false;
        }
    }
    if (handle < 0)
        handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        last_error_ = errno;
        return false;
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        last_error_ = errno != 0 ? errno : EISDIR;
        ::close(handle);
        direct_ = false;
        return false;
    }
    size_ = static_cast<uint64_t>(info.st_size);
    handle_ = handle;
    if (!direct_)
        ::posix_fadvise(handle_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void overlapped_file::close()
{
    if (handle_ < 0)
        return;
    wait();
    ::close(handle_);
    handle_ = -1;
    direct_ = false;
    size_ = 0;
}

bool overlapped_file::issue(void* destination, uint64_t position, uint64_t length, uint64_t chunk)
{
    if (handle_ < 0) {
        last_error_ = EBADF;
        return false;
    }
    if (in_flight_ > 0)
        wait();
    if (chunk == 0 || chunk > length)
        chunk = length;
    const uint64_t count = length == 0 ? 0 : (length + chunk - 1) / chunk;
    while (requests_.size() < count)
        requests_.push_back(std::make_unique<aiocb>());
    auto* bytes = static_cast<unsigned char*>(destination);
    for (uint64_t i = 0; i < count; ++i) {
        aiocb& r = *requests_[i];
        std::memset(&r, 0, sizeof(r));
        r.aio_fildes = handle_;
        r.aio_offset = static_cast<off_t>(position + i * chunk);
        r.aio_buf = bytes + i * chunk;
        r.aio_nbytes = static_cast<size_t>(std::min(chunk, length - i * chunk));
        r.aio_sigevent.sigev_notify = SIGEV_NONE;
        if (::aio_read(&r) != 0) {
            last_error_ = errno;
            return false;
        }
        ++in_flight_;
    }
    return count > 0;
}

bool overlapped_file::issue_pieces(const piece* pieces, size_t count)
{
    if (handle_ < 0) {
        last_error_ = EBADF;
        return false;
    }
    if (in_flight_ > 0)
        wait();
    while (requests_.size() < count)
        requests_.push_back(std::make_unique<aiocb>());
    for (size_t i = 0; i < count; ++i) {
        aiocb& r = *requests_[i];
        std::memset(&r, 0, sizeof(r));
        r.aio_fildes = handle_;
        r.aio_offset = static_cast<off_t>(pieces[i].position);
        r.aio_buf = pieces[i].destination;
        r.aio_nbytes = static_cast<size_t>(pieces[i].length);
        r.aio_sigevent.sigev_notify = SIGEV_NONE;
        if (::aio_read(&r) != 0) {
            last_error_ = errno;
            return false;
        }
        ++in_flight_;
    }
    return count > 0;
}

int64_t overlapped_file::wait()
{
    if (in_flight_ == 0)
        return 0;
    int64_t total = 0;
    bool failed = false;
    for (size_t i = 0; i < in_flight_; ++i) {
        aiocb& r = *requests_[i];
        const aiocb* list[1] = {&r};
        int error = 0;
        while ((error = ::aio_error(&r)) == EINPROGRESS)
            ::aio_suspend(list, 1, nullptr);
        const ssize_t got = ::aio_return(&r);
        if (error != 0 || got < 0) {
            last_error_ = error != 0 ? error : EIO;
            failed = true;
        } else {
            total += got;
        }
    }
    in_flight_ = 0;
    return failed ? -1 : total;
}

int64_t overlapped_file::read_at(void* destination, uint64_t position, uint64_t length)
{
    if (!issue(destination, position, length, 0)) {
        wait();
        return -1;
    }
    return wait();
}

} // namespace vesk::video
