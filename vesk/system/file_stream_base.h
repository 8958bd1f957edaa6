#pragma once

#include <cstdint>
#include <string>

namespace vesk::system {

// Binary file streams for bulk media input and output, beside the standard streams used for text.
// Callers hold the concrete `ifile_stream` / `ofile_stream` (vesk/system/file_stream.h) by value and
// use them through these interfaces.

enum class stream_state : int32_t { good = 0, eof = 1, fail = 2 };

// Unbuffered files take only whole sectors, so the streams work on a grid of cluster_size bytes:
// write-combining buffers are whole clusters and a partly filled buffer is padded to the next boundary.
inline constexpr uint32_t cluster_size = 4096;

// The cluster size of a drive; the same for every drive.
uint32_t get_cluster_size(std::string drive);

// Open mode bit of ofile_stream::open: keep the contents and write at the end.
inline constexpr int32_t append_mode = 0x20;

// Platform flags of open(): asynchronous access and unbuffered (direct) access. The values are the
// layer's own; callers pass 0 or these bits.
inline constexpr uint32_t file_flag_overlapped = 0x40000000;
inline constexpr uint32_t file_flag_no_buffering = 0x20000000;

// Reader interface. Threads: one thread at a time per stream.
class ifile_stream_base {
public:
    virtual ~ifile_stream_base() = default;
    virtual void open(const std::string& path, int32_t mode, uint32_t flags) = 0;
    virtual void close() = 0;
    virtual void clear() = 0;
    virtual uint64_t size() const = 0;
    virtual uint64_t last_read_count() const = 0;
    virtual uint64_t position() const = 0;
    virtual bool seek(int64_t offset, int32_t origin) = 0;
    virtual void set_position(uint64_t offset) = 0;
    virtual void read(void* destination, uint64_t count) = 0;
    virtual bool is_open() const = 0;
    virtual bool eof() const = 0;
    virtual bool good() const = 0;
    virtual bool fail() const = 0;
};

// Writer interface. Threads: one thread at a time per stream.
class ofile_stream_base {
public:
    virtual ~ofile_stream_base() = default;
    virtual void open(const std::string& path, int32_t mode, uint32_t flags) = 0;
    virtual void close() = 0;
    virtual void clear() = 0;
    virtual void flush() = 0;
    virtual uint64_t size() = 0;
    virtual uint64_t tell(bool include_buffered) = 0;
    virtual bool seek(int64_t offset, int32_t origin) = 0;
    virtual void set_position(uint64_t offset) = 0;
    virtual void set_file_size(uint64_t size) = 0;
    virtual void write(const void* source, uint64_t count) = 0;
    virtual bool is_open() const = 0;
    virtual bool eof() const = 0;
    virtual bool good() const = 0;
    virtual void set_buffer_size(uint64_t /*size*/) {}
};

} // namespace vesk::system
