#include "vesk/system/linux/shared_memory_file_impl.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/system/shared_memory_file.h"
#include "vesk/timing/clock/clocks.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::system {

namespace shared_memory_detail {

constexpr mode_t owner_only = 0600;

uint64_t page_size()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

uint64_t round_to_pages(uint64_t size)
{
    const uint64_t page = page_size();
    return (size + page - 1) / page * page;
}

// The bytes a mapping of this object may touch without a fault: its size up to whole pages.
bool mappable_size(int handle, uint64_t& size)
{
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        return false;
    size = round_to_pages(static_cast<uint64_t>(info.st_size));
    return true;
}

int open_object(const std::string& name, int open_flags)
{
    return ::shm_open(shared_memory_file_impl::object_name(name).c_str(), open_flags | O_CLOEXEC, owner_only);
}

} // namespace shared_memory_detail

namespace smd = shared_memory_detail;

std::string shared_memory_file_impl::object_name(const std::string& name)
{
    std::string object = "/";
    for (const char c : name)
        object += (c == '/' || c == '\\') ? '_' : c;
    return object;
}

shared_memory_file_impl::~shared_memory_file_impl()
{
    reset();
    remove_created();
}

void shared_memory_file_impl::remove_created()
{
    if (created_name_.empty())
        return;
    ::shm_unlink(object_name(created_name_).c_str());
    ::shm_unlink(object_name(mutex_name(created_name_)).c_str());
    created_name_.clear();
}

void shared_memory_file_impl::reset()
{
    if (mapping_ >= 0)
        ::close(mapping_);
    if (mutex_ >= 0)
        ::close(mutex_);
    mapping_ = mutex_ = -1;
    size_ = 0;
    flags_ = 0;
    name_.clear();
}

bool shared_memory_file_impl::open(const std::string& name, int32_t flags, uint64_t size)
{
    if ((mapping_ >= 0 && (name != name_ || flags != flags_ || size != size_)) || (flags & shm_create) != 0)
        return open_create(name, flags, size);

    const int access = (flags & shm_write) != 0 ? O_RDWR : O_RDONLY;
    const int mapping = smd::open_object(name, access);
    if (mapping < 0) {
        system_log_error("open() : OpenFileMapping failed with error : " + std::to_string(errno) + " (" +
                         std::strerror(errno) + ") for the shared memory '" + name + "'");
        return false;
    }
    if (mapping_ >= 0)
        ::close(mapping_);
    if (mutex_ >= 0)
        ::close(mutex_);
    mapping_ = mapping;
    if (size == 0 && !smd::mappable_size(mapping_, size))
        size = 0;
    name_ = name;
    size_ = size;
    flags_ = flags;
    mutex_ = smd::open_object(mutex_name(name), O_RDONLY);
    return true;
}

bool shared_memory_file_impl::open_create(const std::string& name, int32_t flags, uint64_t size)
{
    if ((flags & shm_file_backed) != 0) {
        system_log_error("File backed shared memory is not implemented. Sorry.");
        return false;
    }
    reset();
    if (created_name_ != name)
        remove_created();
    if (size == 0)
        size = default_size_;

    // The creator sizes the segment, so it opens it for writing even when it only maps it to read.
    int access = O_RDWR;
    int mapping = smd::open_object(name, access | O_CREAT);
    if (mapping < 0 && errno == EACCES && (flags & shm_write) == 0) {
        access = O_RDONLY;
        mapping = smd::open_object(name, access);
    }
    int error_number = mapping < 0 ? errno : 0;
    if (mapping >= 0) {
        // A segment of that name that exists already is reused; it only ever grows, so a process
        // that maps it at its old size keeps valid memory.
        struct stat info {};
        if (::fstat(mapping, &info) != 0) {
            error_number = errno;
        } else if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid() && ::fchmod(mapping, 0600) != 0) {
            error_number = errno; // a segment left open to others by an older run is closed to them
        } else if (static_cast<uint64_t>(info.st_size) < size) {
            if (access != O_RDWR) {
                error_number = EACCES; // a read-only creator cannot size the segment
            } else if (::ftruncate(mapping, static_cast<off_t>(size)) != 0) {
                error_number = errno;
            }
        }
        if (error_number != 0) {
            ::close(mapping);
            mapping = -1;
        }
    }
    if (mapping < 0) {
        system_log_error("open_create() : CreateFileMappig failed with error : " + std::to_string(error_number) + " (" +
                         std::strerror(error_number) + ") for the shared memory '" + name + "'");
        return false;
    }
    mapping_ = mapping;
    flags_ = flags;
    name_ = name;
    size_ = size;
    created_name_ = name;
    mutex_ = smd::open_object(mutex_name(name), O_RDWR | O_CREAT);
    if (mutex_ >= 0)
        ::fchmod(mutex_, 0600);
    if (mutex_ < 0)
        system_log_error("open_create( ) : CreateMutex failed with error : " + std::to_string(errno) + " (" +
                         std::strerror(errno) + ") for the lock '" + mutex_name(name) + "'");
    return true;
}

uint64_t shared_memory_file_impl::read(const void* source, uint64_t element_size, uint64_t count)
{
    if (mapping_ < 0 || (flags_ & shm_write) == 0)
        return 0;
    // The product cannot overflow into a small copy: anything past the segment is cut anyway.
    uint64_t n = size_;
    if (element_size == 0 || count == 0)
        n = 0;
    else if (count <= size_ / element_size)
        n = std::min(size_, element_size * count);
    if (n == 0)
        return 0;

    int32_t access = 0;
    if ((flags_ & shm_read) != 0)
        access |= PROT_READ;
    if ((flags_ & shm_write) != 0)
        access |= PROT_WRITE | PROT_READ;
    mapped_view view(mapping_, access, n, mutex_, lock_timeout_ms_, name_);
    if (view.buffer() == nullptr || source == nullptr) {
        std::ostringstream text;
        text << "shared_memory_file_impl::read failed. view.buffer() : " << view.buffer() << " buf : " << source;
        system_log_error(text.str());
        return 0;
    }
    std::memcpy(view.buffer(), source, n);
    return n;
}

mapped_view::mapped_view(int mapping, int32_t access, uint64_t count, int mutex, uint64_t lock_timeout_ms,
                         const std::string& name)
    : count_(count), mutex_(mutex)
{
    if (mutex_ >= 0) {
        // The other process may hold the lock for a while; wait, bounded, then give up and say so.
        const uint64_t start_ms = timing::get_milliseconds64();
        while (!(locked_ = ::flock(mutex_, LOCK_EX | LOCK_NB) == 0)) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error_ = static_cast<uint32_t>(errno);
                system_log_error("Locking the shared memory '" + name +
                                 "' failed with error : " + std::to_string(error_) + " (" + std::strerror(errno) + ")");
                return;
            }
            if (timing::get_milliseconds64() - start_ms >= lock_timeout_ms) {
                error_ = static_cast<uint32_t>(ETIMEDOUT);
                system_log_error("The shared memory '" + name + "' stayed locked by another process for " +
                                 std::to_string(lock_timeout_ms) +
                                 " ms; the data is not written. Check that the reading program still runs.");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Touching memory past the end of the object would fault: refuse views larger than it.
    uint64_t mappable = 0;
    int error_number = 0;
    if (!smd::mappable_size(mapping, mappable))
        error_number = errno;
    else if (count > mappable)
        error_number = EINVAL;
    if (error_number == 0) {
        void* address = ::mmap(nullptr, count, access, MAP_SHARED, mapping, 0);
        if (address == MAP_FAILED)
            error_number = errno;
        else
            address_ = address;
    }
    if (error_number != 0) {
        error_ = static_cast<uint32_t>(error_number);
        system_log_error("MapViewOfFile failed with error : " + std::to_string(error_) + " (" +
                         std::strerror(error_number) + ") for the shared memory '" + name + "'");
    }
}

mapped_view::~mapped_view()
{
    if (address_ != nullptr)
        ::munmap(address_, count_);
    address_ = nullptr;
    if (locked_)
        ::flock(mutex_, LOCK_UN);
}

} // namespace vesk::system
