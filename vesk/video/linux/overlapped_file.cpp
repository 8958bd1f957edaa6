#include "vesk/video/linux/overlapped_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vesk::video {

namespace {

// Reads until `length` bytes are in, the end of the file or an error: the bytes read, or -1 with `error` set. An
// error after some bytes came in ends the read short, as the end of the file does: the caller sees a short read.
int64_t read_fully(int handle, void* destination, uint64_t position, uint64_t length, int& error)
{
    auto* bytes = static_cast<unsigned char*>(destination);
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(handle, bytes + done, static_cast<size_t>(length - done), static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && done == 0) {
            error = errno;
            return -1;
        }
        if (n <= 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

} // namespace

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
    wait();
    stop_reader();
    if (handle_ < 0)
        return;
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
    auto* bytes = static_cast<unsigned char*>(destination);
    requests_.clear();
    for (uint64_t i = 0; i < count; ++i)
        requests_.push_back({{bytes + i * chunk, position + i * chunk, std::min(chunk, length - i * chunk)}});
    return post();
}

bool overlapped_file::issue_pieces(const piece* pieces, size_t count)
{
    if (handle_ < 0) {
        last_error_ = EBADF;
        return false;
    }
    if (in_flight_ > 0)
        wait();
    requests_.clear();
    for (size_t i = 0; i < count; ++i)
        requests_.push_back({pieces[i]});
    return post();
}

bool overlapped_file::post()
{
    if (requests_.empty())
        return false;
    if (!reader_.joinable()) {
        try {
            reader_ = std::thread([this, handle = handle_] { run_reader(handle); });
        } catch (const std::system_error& e) {
            last_error_ = e.code().value();
            return false;
        }
    }
    {
        std::lock_guard lock(mutex_);
        done_ = 0;
        posted_ = requests_.size();
    }
    wake_.notify_one();
    in_flight_ = requests_.size();
    return true;
}

void overlapped_file::run_reader(int handle)
{
    pthread_setname_np(pthread_self(), "overlapped read");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || done_ < posted_; });
        // Requests posted before the stop are still read: their owner waits for them.
        if (done_ == posted_)
            return;
        request& r = requests_[done_];
        lock.unlock();
        r.got = read_fully(handle, r.where.destination, r.where.position, r.where.length, r.error);
        lock.lock();
        if (++done_ == posted_)
            finished_.notify_one();
    }
}

int64_t overlapped_file::wait()
{
    if (in_flight_ == 0)
        return 0;
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_ == posted_; });
    }
    in_flight_ = 0;
    int64_t total = 0;
    bool failed = false;
    for (const request& r : requests_) {
        if (r.got < 0) {
            last_error_ = r.error;
            failed = true;
        } else {
            total += r.got;
        }
    }
    return failed ? -1 : total;
}

void overlapped_file::stop_reader()
{
    if (!reader_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    reader_.join();
    stopping_ = false;
}

int64_t overlapped_file::read_at(void* destination, uint64_t position, uint64_t length)
{
    if (handle_ < 0) {
        last_error_ = EBADF;
        return -1;
    }
    if (in_flight_ > 0)
        wait();
    int error = 0;
    const int64_t got = read_fully(handle_, destination, position, length, error);
    if (got < 0)
        last_error_ = error;
    return got;
}

} // namespace vesk::video
