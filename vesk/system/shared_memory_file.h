#pragma once

// A named block of memory that another process of this machine opens by the same name, guarded by a
// named lock ("<name>_xetum") between the processes. The bytes carry no header: they are the user's.

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::system {

class shared_memory_file_impl;

// Flags of open(), a bit set.
enum shared_memory_flags : int32_t {
    shm_read = 1,
    shm_write = 2,
    shm_file_backed = 4, // backed by a named file: refused
    shm_create = 8,
};

// Threads: its owner's thread only; the lock guards the bytes against the other process.
class shared_memory_file {
public:
    shared_memory_file(const std::string& name, int32_t flags, uint64_t size); // opens at once
    ~shared_memory_file();
    shared_memory_file(const shared_memory_file&) = delete;
    shared_memory_file& operator=(const shared_memory_file&) = delete;

    // Opens (or, with shm_create or other parameters than the held ones, creates) the segment;
    // a size of 0 means the size of the existing segment, or 4096 when creating.
    bool open(const std::string& name, int32_t flags, uint64_t size);
    // Copies element_size * count bytes from source to the start of the segment, under the lock;
    // returns the bytes copied (at most the segment's size), 0 on failure.
    uint64_t read(const void* source, uint64_t element_size, uint64_t count);
    uint64_t get_map_size() const;

    // How long a copy waits for the other process to release the lock before it gives up.
    void set_lock_timeout_ms(uint64_t timeout_ms);

private:
    std::unique_ptr<shared_memory_file_impl> impl_;
};

} // namespace vesk::system
