#pragma once

// File streams on Linux.
// - Unbuffered access (file_flag_no_buffering) opens the file with O_DIRECT where the file system
//   allows it; where it does not (open refuses O_DIRECT) the stream falls back to buffered I/O and
//   says so in the DEBUG log. A single transfer whose address, offset or length is off the cluster
//   grid (the padded tail of a clip, a small header) runs buffered, so no request is refused for its
//   alignment.
// - The writer is asynchronous: one write is in flight per stream, performed by the stream's own writer thread
//   ("stream write", started with the first write and joined when the stream closes or goes) from a private,
//   cluster-aligned copy of the caller's bytes, and awaited before the next dependent operation.
// - The reader waits for each read in both modes, so it reads with pread.

#include "vesk/system/file_stream_base.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vesk::system {

namespace file_stream_detail {
// Cluster-aligned byte arrays, as direct I/O needs for its memory.
struct aligned_delete {
    void operator()(unsigned char* bytes) const;
};
using aligned_bytes = std::unique_ptr<unsigned char[], aligned_delete>;
aligned_bytes allocate_aligned(uint64_t size); // null when the memory is not there
struct async_write;                            // the write in flight and its writer thread
struct async_write_delete {
    void operator()(async_write* request) const;
};
} // namespace file_stream_detail

// Threads: one thread at a time.
class ifile_stream final : public ifile_stream_base {
public:
    ifile_stream() = default;
    ~ifile_stream() override;
    ifile_stream(const ifile_stream&) = delete;
    ifile_stream& operator=(const ifile_stream&) = delete;

    void open(const std::string& path, int32_t mode, uint32_t flags) override; // check is_open()
    void close() override;
    void clear() override;
    uint64_t size() const override { return file_size_; }
    uint64_t last_read_count() const override { return last_count_; }
    uint64_t position() const override { return position_; }
    bool seek(int64_t offset, int32_t origin) override; // 0 begin, 1 current, 2 end; only when good
    void set_position(uint64_t offset) override { position_ = offset; }
    void read(void* destination, uint64_t count) override;
    bool is_open() const override { return is_open_; }
    bool eof() const override { return state_ == stream_state::eof; }
    bool good() const override { return state_ == stream_state::good; }
    bool fail() const override { return state_ == stream_state::fail; }

    bool uses_direct_io() const { return direct_requested_; } // O_DIRECT was granted at open

private:
    void set_direct(bool on);

    int handle_ = -1;
    uint64_t last_count_ = 0;
    uint64_t position_ = 0;
    uint64_t file_size_ = 0;
    stream_state state_ = stream_state::good;
    bool is_open_ = false;
    bool overlapped_mode_ = false;
    bool direct_requested_ = false; // the file was opened for direct I/O
    bool direct_active_ = false;    // O_DIRECT is set on the handle right now
    std::string path_;
};

// Threads: one thread at a time; the stream's writer thread writes in the background between calls.
class ofile_stream final : public ofile_stream_base {
public:
    ofile_stream();
    ~ofile_stream() override;
    ofile_stream(const ofile_stream&) = delete;
    ofile_stream& operator=(const ofile_stream&) = delete;

    void open(const std::string& path, int32_t mode, uint32_t flags) override; // check is_open()
    void close() override;
    void clear() override;
    void flush() override;
    uint64_t size() override;
    uint64_t tell(bool include_buffered) override;
    bool seek(int64_t offset, int32_t origin) override; // keeps buffering even off the grid
    void set_position(uint64_t offset) override;        // off the grid: buffering off
    void set_file_size(uint64_t size) override;         // preallocates or cuts; position back to 0
    void write(const void* source, uint64_t count) override;
    bool is_open() const override { return is_open_; }
    bool eof() const override { return state_ == stream_state::eof; }
    bool good() const override { return state_ == stream_state::good; }
    void set_buffer_size(uint64_t size) override; // rounded up to whole clusters; 0 = no buffer

    // Writes straight from the caller's memory, which must stay unchanged until the next operation
    // of the stream; bypasses the buffer. Returns the offset of this write.
    uint64_t write_direct(const void* source, uint32_t count);

    bool uses_direct_io() const { return direct_requested_; }
    uint64_t buffer_size() const { return buffer_size_; }

private:
    void flush_buffer();
    bool wait_pending_write();
    void write_block(const void* source, uint64_t count);
    bool issue_write(const unsigned char* bytes, uint64_t count, uint64_t offset);
    void report_write_failure(int error_number, uint64_t offset, uint64_t count);
    void set_direct(bool on);

    std::unique_ptr<file_stream_detail::async_write, file_stream_detail::async_write_delete> overlapped_;
    int handle_ = -1;
    uint64_t position_ = 0;
    uint64_t file_size_ = 0;
    stream_state state_ = stream_state::good;
    bool is_open_ = false;
    file_stream_detail::aligned_bytes staging_;
    uint64_t staging_capacity_ = 0;
    bool write_pending_ = false;
    file_stream_detail::aligned_bytes buffer_;
    uint64_t buffer_size_ = 0;
    uint64_t buffer_offset_ = 0;
    bool direct_requested_ = false;
    bool direct_active_ = false;
    std::string path_;
};

} // namespace vesk::system
