#include "vesk/system/linux/file_stream_linux_impl.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::system {

namespace file_stream_detail {

void aligned_delete::operator()(unsigned char* bytes) const
{
    ::operator delete[](bytes, std::align_val_t(cluster_size));
}

aligned_bytes allocate_aligned(uint64_t size)
{
    void* memory = ::operator new[](static_cast<size_t>(size), std::align_val_t(cluster_size), std::nothrow);
    return aligned_bytes(static_cast<unsigned char*>(memory));
}

// The write in flight and the thread that performs it ("stream write"): started with the stream's first write,
// joined when the stream closes or goes, so no write and no thread outlives the stream.
struct async_write {
    // The request, set by the owner while the writer is idle.
    int handle = -1;
    const unsigned char* bytes = nullptr;
    uint64_t count = 0;  // bytes asked for
    uint64_t offset = 0; // where they go
    // The answer, set by the writer: what pwrite returned, and errno when that is -1.
    ssize_t result = 0;
    int error = 0;

    std::mutex mutex;
    std::condition_variable changed; // a write posted or done, or stop
    bool busy = false;               // guarded by mutex: a posted write is not done yet
    bool stopping = false;           // guarded by mutex
    std::thread writer;              // joined by stop, before anything it uses goes

    ~async_write() { stop(); }

    // Hands the write to the writer thread; false with `error_number` set when that thread cannot start.
    bool post(int file, const unsigned char* memory, uint64_t length, uint64_t at, int& error_number)
    {
        if (!writer.joinable()) {
            try {
                writer = std::thread([this] { run(); });
            } catch (const std::system_error& e) {
                error_number = e.code().value();
                return false;
            }
        }
        std::lock_guard lock(mutex);
        handle = file;
        bytes = memory;
        count = length;
        offset = at;
        result = 0;
        error = 0;
        busy = true;
        changed.notify_all();
        return true;
    }

    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !busy; });
    }

    // Finishes a posted write, then ends the thread.
    void stop()
    {
        if (!writer.joinable())
            return;
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        writer.join();
        stopping = false;
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "stream write");
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return busy || stopping; });
            if (!busy)
                return;
            lock.unlock();
            // One write, as the platform's asynchronous write does: the owner completes a short one.
            ssize_t n = 0;
            while ((n = ::pwrite(handle, bytes, static_cast<size_t>(count), static_cast<off_t>(offset))) < 0 &&
                   errno == EINTR) {
            }
            const int written_errno = n < 0 ? errno : 0;
            lock.lock();
            result = n;
            error = written_errno;
            busy = false;
            changed.notify_all();
        }
    }
};

void async_write_delete::operator()(async_write* request) const
{
    delete request;
}

// A transfer may use O_DIRECT only when its memory, offset and length are all on the cluster grid.
bool on_cluster_grid(const void* memory, uint64_t offset, uint64_t count)
{
    return reinterpret_cast<uintptr_t>(memory) % cluster_size == 0 && offset % cluster_size == 0 &&
           count % cluster_size == 0;
}

std::string error_text(int error_number)
{
    return std::to_string(error_number) + " (" + std::strerror(error_number) + ")";
}

// Opens with O_DIRECT when asked; a file system that refuses it gets the same open without it.
int open_with_fallback(const std::string& path, int open_flags, bool direct, bool& direct_granted)
{
    direct_granted = false;
    if (direct) {
        const int handle = ::open(path.c_str(), open_flags | O_DIRECT, 0666);
        if (handle >= 0) {
            direct_granted = true;
            return handle;
        }
        if (errno != EINVAL)
            return -1;
        log_debug << log_module("system.file_stream") << "direct I/O is not supported for " << path
                  << "; the file is read and written through the system cache" << log_end();
    }
    return ::open(path.c_str(), open_flags, 0666);
}

// Switches O_DIRECT on an open handle; false when the platform refuses.
bool switch_direct(int handle, bool on)
{
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0)
        return false;
    const int wanted = on ? (flags | O_DIRECT) : (flags & ~O_DIRECT);
    return wanted == flags || ::fcntl(handle, F_SETFL, wanted) == 0;
}

// Regular files only: a folder opens on Linux but every transfer on it fails.
bool is_regular_file(int handle, uint64_t& size)
{
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

} // namespace file_stream_detail

namespace fsd = file_stream_detail;

// ---------------------------------------------------------------------------------------------------
// ifile_stream

ifile_stream::~ifile_stream()
{
    if (handle_ >= 0)
        ::close(handle_);
}

void ifile_stream::open(const std::string& path, int32_t /*mode*/, uint32_t flags)
{
    if (handle_ >= 0)
        close();
    path_ = path;
    handle_ =
        fsd::open_with_fallback(path, O_RDONLY | O_CLOEXEC, (flags & file_flag_no_buffering) != 0, direct_requested_);
    uint64_t size = 0;
    if (handle_ >= 0 && !fsd::is_regular_file(handle_, size)) {
        ::close(handle_);
        handle_ = -1;
    }
    if (handle_ < 0) {
        is_open_ = false;
        direct_requested_ = direct_active_ = false;
        state_ = stream_state::fail;
        return;
    }
    direct_active_ = direct_requested_;
    file_size_ = size;
    overlapped_mode_ = (flags & file_flag_overlapped) != 0;
    position_ = 0;
    is_open_ = true;
    state_ = stream_state::good;
}

void ifile_stream::close()
{
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
    last_count_ = position_ = file_size_ = 0;
    is_open_ = false;
    direct_requested_ = direct_active_ = false;
}

void ifile_stream::clear()
{
    state_ = stream_state::good;
}

bool ifile_stream::seek(int64_t offset, int32_t origin)
{
    if (state_ != stream_state::good)
        return false;
    switch (origin) {
    case 0: position_ = static_cast<uint64_t>(offset); break;
    case 1: position_ += static_cast<uint64_t>(offset); break;
    case 2: position_ = file_size_ + static_cast<uint64_t>(offset); break;
    default: break;
    }
    return true;
}

void ifile_stream::set_direct(bool on)
{
    if (!direct_requested_ || on == direct_active_)
        return;
    if (fsd::switch_direct(handle_, on))
        direct_active_ = on;
}

void ifile_stream::read(void* destination, uint64_t count)
{
    if (position_ >= file_size_)
        state_ = stream_state::eof;
    if (!is_open_ || state_ == stream_state::eof)
        return;
    if (position_ + count > file_size_) {
        count = file_size_ - position_;
        state_ = stream_state::eof;
    }
    set_direct(fsd::on_cluster_grid(destination, position_, count));

    // pread may move less than asked (signals, large counts): read until done, the end or an error.
    auto* bytes = static_cast<unsigned char*>(destination);
    uint64_t done = 0;
    while (done < count) {
        const uint64_t piece = std::min<uint64_t>(count - done, 0x40000000);
        const ssize_t n = ::pread(handle_, bytes + done, piece, static_cast<off_t>(position_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EINVAL && direct_active_) {
            // A device with a larger sector than the grid: this read goes through the cache.
            set_direct(false);
            if (!direct_active_)
                continue;
        }
        if (n < 0) {
            const int error_number = errno;
            log_warning << log_module("system.file_stream") << "read_file error : " << error_number << " ("
                        << std::strerror(error_number) << ") reading " << path_ << log_end();
            // A failed read must not look like the previous, successful one.
            position_ += done;
            last_count_ = done;
            state_ = stream_state::fail;
            return;
        }
        if (n == 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    position_ += done;
    last_count_ = done;
    if (done == 0 && count > 0)
        state_ = stream_state::eof;
}

// ---------------------------------------------------------------------------------------------------
// ofile_stream

ofile_stream::ofile_stream() : overlapped_(new fsd::async_write) {}

ofile_stream::~ofile_stream()
{
    close();
}

void ofile_stream::open(const std::string& path, int32_t mode, uint32_t flags)
{
    close();
    path_ = path;
    const bool append = (mode & append_mode) != 0;
    const int open_flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC);
    handle_ = fsd::open_with_fallback(path, open_flags, (flags & file_flag_no_buffering) != 0, direct_requested_);
    uint64_t size = 0;
    if (handle_ >= 0 && !fsd::is_regular_file(handle_, size)) {
        ::close(handle_);
        handle_ = -1;
    }
    if (handle_ < 0) {
        is_open_ = false;
        direct_requested_ = direct_active_ = false;
        state_ = stream_state::fail;
        return;
    }
    direct_active_ = direct_requested_;
    is_open_ = true;
    state_ = stream_state::good;
    file_size_ = size;
    position_ = append ? file_size_ : 0;
}

void ofile_stream::close()
{
    if (!is_open_)
        return;
    flush();
    overlapped_->stop();
    if (::close(handle_) != 0) {
        const int error_number = errno;
        log_error << log_module("system.file_stream") << "Closing " << path_
                  << " failed: " << fsd::error_text(error_number)
                  << ". The file may be incomplete; check the disk and write it again." << log_end();
        state_ = stream_state::fail;
    }
    handle_ = -1;
    position_ = file_size_ = 0;
    is_open_ = false;
    staging_.reset();
    staging_capacity_ = 0;
    buffer_.reset();
    buffer_size_ = buffer_offset_ = 0;
    direct_requested_ = direct_active_ = false;
}

void ofile_stream::clear()
{
    state_ = stream_state::good;
}

void ofile_stream::flush()
{
    flush_buffer();
    wait_pending_write();
    if (is_open_ && ::fdatasync(handle_) != 0) {
        const int error_number = errno;
        log_error << log_module("system.file_stream") << "Flushing " << path_
                  << " to the disk failed: " << fsd::error_text(error_number)
                  << ". Check the disk and write the file again." << log_end();
        state_ = stream_state::fail;
    }
}

uint64_t ofile_stream::size()
{
    wait_pending_write();
    return file_size_;
}

uint64_t ofile_stream::tell(bool include_buffered)
{
    wait_pending_write();
    return position_ + (include_buffered ? buffer_offset_ : 0);
}

bool ofile_stream::seek(int64_t offset, int32_t origin)
{
    if (state_ != stream_state::good)
        return false;
    flush_buffer();
    const bool result = wait_pending_write();
    switch (origin) {
    case 0: position_ = static_cast<uint64_t>(offset); break;
    case 1: position_ += static_cast<uint64_t>(offset); break;
    case 2: position_ = file_size_ + static_cast<uint64_t>(offset); break;
    default: break;
    }
    return result;
}

void ofile_stream::set_position(uint64_t offset)
{
    flush_buffer();
    wait_pending_write();
    if (buffer_size_ != 0 && offset % cluster_size != 0)
        set_buffer_size(0);
    position_ = offset;
}

void ofile_stream::set_file_size(uint64_t size)
{
    if (!is_open_)
        return;
    flush();
    if (size > file_size_) {
        // Reserve the blocks now, so the disk cannot fill up half way through a recording; file
        // systems without it get a sparse file.
        while (::fallocate(handle_, 0, 0, static_cast<off_t>(size)) != 0 && errno == EINTR) {
        }
    }
    if (::ftruncate(handle_, static_cast<off_t>(size)) != 0) {
        const int error_number = errno;
        log_error << log_module("system.file_stream") << "Cannot set file size to : " << size << " for " << path_
                  << ": " << fsd::error_text(error_number) << ". Check the free space of the disk." << log_end();
        state_ = stream_state::fail;
        uint64_t actual = 0;
        if (fsd::is_regular_file(handle_, actual))
            file_size_ = actual;
    } else {
        file_size_ = size;
    }
    set_position(0);
}

void ofile_stream::write(const void* source, uint64_t count)
{
    if (buffer_size_ == 0) {
        write_block(source, count);
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(source);
    if (count > buffer_size_) {
        if (buffer_offset_ != 0)
            flush_buffer();
        write_block(bytes, count);
        return;
    }
    if (buffer_offset_ + count > buffer_size_) {
        const uint64_t head = buffer_size_ - buffer_offset_;
        std::memcpy(buffer_.get() + buffer_offset_, bytes, head);
        buffer_offset_ = buffer_size_;
        flush_buffer();
        std::memcpy(buffer_.get(), bytes + head, count - head);
        buffer_offset_ = count - head;
        return;
    }
    if (count != 0)
        std::memcpy(buffer_.get() + buffer_offset_, bytes, count);
    buffer_offset_ += count;
}

void ofile_stream::set_buffer_size(uint64_t size)
{
    log_debug << log_module("system.file_stream") << "ofile_stream::set_buffer_size : " << size
              << "\t detected cluster size : " << cluster_size << log_end();
    if (size % cluster_size != 0) {
        size = (size / cluster_size + 1) * cluster_size;
        log_debug << log_module("system.file_stream") << "BUFFERING non CLUSTER_SIZE multiple LIMIT CASE" << log_end();
    }
    if (size == buffer_size_)
        return;
    // Bytes waiting in the old buffer are written before it goes.
    flush_buffer();
    buffer_.reset();
    buffer_size_ = buffer_offset_ = 0;
    log_debug << log_module("system.file_stream") << "wofstream buffer allocation : " << size / 1048576 << "MB"
              << log_end();
    if (size == 0)
        return;
    buffer_ = fsd::allocate_aligned(size);
    if (!buffer_) {
        log_error << log_module("system.file_stream")
                  << "WFSTREAM BUFFER ERROR - not enough memory to allocate : " << size / 1048576
                  << "MB \nBUFFERING Disabled" << log_end();
        return;
    }
    buffer_size_ = size;
}

uint64_t ofile_stream::write_direct(const void* source, uint32_t count)
{
    if (!is_open_)
        return position_;
    wait_pending_write();
    const uint64_t offset = position_;
    if (state_ != stream_state::fail)
        issue_write(static_cast<const unsigned char*>(source), count, offset);
    return offset;
}

void ofile_stream::flush_buffer()
{
    if (buffer_size_ == 0)
        return;
    uint64_t length = (buffer_offset_ + cluster_size - 1) / cluster_size * cluster_size;
    if (!VESK_ASSERT(length <= buffer_size_, "the padded buffer would exceed the buffer"))
        length = buffer_size_;
    if (length != 0) {
        // The padding is zeros: the tail of the last cluster is cut later by set_file_size, and
        // until then it must not carry stale bytes of earlier blocks.
        std::memset(buffer_.get() + buffer_offset_, 0, length - buffer_offset_);
        write_block(buffer_.get(), length);
    }
    buffer_offset_ = 0;
}

void ofile_stream::write_block(const void* source, uint64_t count)
{
    if (!is_open_)
        return;
    wait_pending_write();
    if (state_ == stream_state::fail)
        return; // the failure was reported; nothing is written after it until clear()
    if (!staging_ || staging_capacity_ < count) {
        staging_ = fsd::allocate_aligned(std::max<uint64_t>(count, 1));
        staging_capacity_ = staging_ ? count : 0;
        if (!staging_) {
            log_error << log_module("system.file_stream") << "Not enough memory to write " << count << " bytes to "
                      << path_ << "; the write is not done." << log_end();
            state_ = stream_state::fail;
            return;
        }
    }
    if (count != 0)
        std::memcpy(staging_.get(), source, count);
    issue_write(staging_.get(), count, position_);
}

void ofile_stream::set_direct(bool on)
{
    if (!direct_requested_ || on == direct_active_)
        return;
    if (fsd::switch_direct(handle_, on))
        direct_active_ = on;
}

bool ofile_stream::issue_write(const unsigned char* bytes, uint64_t count, uint64_t offset)
{
    set_direct(fsd::on_cluster_grid(bytes, offset, count));
    int error_number = 0;
    if (!overlapped_->post(handle_, bytes, count, offset, error_number)) {
        report_write_failure(error_number, offset, count);
        return false;
    }
    write_pending_ = true;
    return true;
}

void ofile_stream::report_write_failure(int error_number, uint64_t offset, uint64_t count)
{
    log_error << log_module("system.file_stream") << "Writing " << count << " bytes at offset " << offset << " of "
              << path_ << " failed: " << fsd::error_text(error_number)
              << ". Check the free space and the permissions of the disk, then write the file again." << log_end();
    state_ = stream_state::fail;
}

bool ofile_stream::wait_pending_write()
{
    if (!write_pending_)
        return true;
    fsd::async_write& pending = *overlapped_;
    pending.wait();
    const ssize_t result = pending.result;
    write_pending_ = false;

    uint64_t done = result > 0 ? static_cast<uint64_t>(result) : 0;
    int error_number = result < 0 ? pending.error : 0;
    if (result < 0 && error_number == EINVAL && direct_active_) {
        // The device wants a coarser alignment than the grid: finish this write through the cache.
        set_direct(false);
        error_number = 0;
    }
    // A short or cache-redirected write is completed here, synchronously.
    while (error_number == 0 && done < pending.count) {
        const ssize_t n =
            ::pwrite(handle_, pending.bytes + done, pending.count - done, static_cast<off_t>(pending.offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_number = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    if (error_number != 0) {
        report_write_failure(error_number, pending.offset, pending.count);
        return false;
    }
    position_ = pending.offset + pending.count;
    file_size_ = std::max(file_size_, position_);
    return true;
}

} // namespace vesk::system
