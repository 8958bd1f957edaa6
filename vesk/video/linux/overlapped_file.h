#pragma once

// Overlapped reads of clip data files on Linux.
// - Unbuffered access opens the file with O_DIRECT; a file system that refuses it (tmpfs) gets the same open through
//   the system cache, and `direct()` says which one holds.
// - A read is issued as one or more requests (a frame read in 4 MiB chunks) that the object's reader thread performs
//   in order while the caller goes on; `wait` collects them all. With O_DIRECT, positions, lengths and memory must
//   lie on the 4096-byte grid; the caller arranges that (the frame reader rounds to whole sectors and the read
//   buffers are aligned).
// - The reader thread ("overlapped read") starts with the first request and is joined by `close` (and so by the
//   destructor) after the requests in flight are done: no thread outlives the open file.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk::video {

// Threads: one thread at a time (the callers hold their read mutex); the reader thread fills the destination between
// `issue` and `wait`, so the destination must stay alive and untouched until `wait` returns.
class overlapped_file {
public:
    static constexpr uint64_t sector_size = 4096;

    overlapped_file();
    ~overlapped_file(); // waits for a read in flight and joins the reader thread before the handle goes
    overlapped_file(const overlapped_file&) = delete;
    overlapped_file& operator=(const overlapped_file&) = delete;

    // False with `last_error()` set when the file does not open (it must exist); never creates it.
    bool open(const std::string& path, bool unbuffered);
    void close();
    bool is_open() const { return handle_ >= 0; }
    // O_DIRECT was granted: reads bypass the system cache.
    bool direct() const { return direct_; }
    uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }
    // errno of the last failure.
    int last_error() const { return last_error_; }

    // Issues `length` bytes at `position` into `destination`, cut into requests of at most `chunk` bytes (0: one
    // request). False when no request could be issued (`last_error()` says why).
    bool issue(void* destination, uint64_t position, uint64_t length, uint64_t chunk);
    // Issues several reads together: (destination, position, length) each.
    struct piece {
        void* destination = nullptr;
        uint64_t position = 0;
        uint64_t length = 0;
    };
    bool issue_pieces(const piece* pieces, size_t count);
    bool pending() const { return in_flight_ > 0; }
    // Waits for every request in flight: the bytes transferred, or -1 when any request failed. 0 with none.
    int64_t wait();

    // Synchronous read at a position on the calling thread; the bytes read or -1.
    int64_t read_at(void* destination, uint64_t position, uint64_t length);

private:
    struct request {
        piece where;
        int64_t got = 0; // bytes read, or -1
        int error = 0;   // errno when got is -1
    };
    // Hands requests_ to the reader thread, starting it when there is none; false when it cannot start.
    bool post();
    void stop_reader();
    void run_reader(int handle);

    int handle_ = -1;
    bool direct_ = false;
    uint64_t size_ = 0;
    int last_error_ = 0;
    std::string path_;
    size_t in_flight_ = 0; // requests posted and not yet collected by wait (owner only)

    // Filled by the owner while the reader is idle; the reader owns requests_[done_, posted_) until it counts
    // them done.
    std::vector<request> requests_;
    std::mutex mutex_;                 // guards posted_, done_, stopping_
    std::condition_variable wake_;     // the reader: requests posted, or stop
    std::condition_variable finished_; // the owner: every posted request is done
    size_t posted_ = 0;
    size_t done_ = 0;
    bool stopping_ = false;
    std::thread reader_; // joined by close, before anything it uses goes
};

} // namespace vesk::video
