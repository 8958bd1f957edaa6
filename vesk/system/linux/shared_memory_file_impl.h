#pragma once

// Shared memory on Linux: a POSIX shared memory object "/<name>" holds the bytes; the named lock is
// a second object "/<name>_xetum" locked with flock, which the kernel releases when its holder dies.
// Both are created for the owner only (mode 0600). Like the design's paging-file mappings, a segment
// lives while its creator holds it: the impl that created it removes both names when it goes. Separators in a name ('/', '\') become '_', so
// names such as "Local\abc" stay one object. A lock held longer than the timeout makes the copy fail
// with a logged error instead of waiting without end.

#include <cstdint>
#include <string>

namespace vesk::system {

class shared_memory_file_impl {
public:
    shared_memory_file_impl() = default;
    ~shared_memory_file_impl();
    shared_memory_file_impl(const shared_memory_file_impl&) = delete;
    shared_memory_file_impl& operator=(const shared_memory_file_impl&) = delete;

    bool open(const std::string& name, int32_t flags, uint64_t size);
    bool open_create(const std::string& name, int32_t flags, uint64_t size);
    uint64_t read(const void* source, uint64_t element_size, uint64_t count);
    uint64_t size() const { return size_; }
    void set_lock_timeout_ms(uint64_t timeout_ms) { lock_timeout_ms_ = timeout_ms; }

    static std::string mutex_name(const std::string& name) { return name + "_xetum"; }
    // The platform object name of a segment or lock name.
    static std::string object_name(const std::string& name);

private:
    void reset();
    void remove_created();

    uint64_t default_size_ = 4096;
    int32_t flags_ = 0;
    uint64_t size_ = 0;
    int mapping_ = -1; // descriptor of the shared memory object
    int mutex_ = -1;   // descriptor of the lock object
    std::string name_;
    std::string created_name_; // the segment this impl created and removes when it goes
    uint64_t lock_timeout_ms_ = 2000;
};

// A scoped view of a segment: takes the lock (bounded wait), maps count bytes; releasing it unmaps
// and unlocks. buffer() is null when the lock or the mapping failed.
class mapped_view {
public:
    mapped_view(int mapping, int32_t access, uint64_t count, int mutex, uint64_t lock_timeout_ms,
                const std::string& name);
    ~mapped_view();
    mapped_view(const mapped_view&) = delete;
    mapped_view& operator=(const mapped_view&) = delete;

    void* buffer() const { return address_; }
    uint32_t error() const { return error_; }

private:
    void* address_ = nullptr;
    uint64_t count_ = 0;
    int mutex_ = -1;
    bool locked_ = false;
    uint32_t error_ = 0;
};

} // namespace vesk::system
