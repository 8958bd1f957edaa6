#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::video {

// One read buffer of the VCI clip decoder: storage for one uncompressed frame plus two sectors of margin, the frame
// it holds and whether a read or a user has it.
// Threads: guarded by its pool's mutex; the storage is written by the file reader while the buffer is locked.
class mem_buffer {
public:
    // Unbuffered reads need a sector-aligned destination, so the storage starts on a 4096-byte boundary.
    static constexpr size_t storage_alignment = 4096;

    explicit mem_buffer(int64_t size);
    mem_buffer(const mem_buffer&) = delete;
    mem_buffer& operator=(const mem_buffer&) = delete;

    // False when the storage could not be allocated.
    bool allocated() const { return storage_ != nullptr; }

    bool locked() const { return locked_; }
    void lock() { locked_ = true; }
    void unlock() { locked_ = false; }

    // -1 when free.
    int32_t frame() const { return frame_; }
    void set_frame(int32_t frame) { frame_ = frame; }

    int64_t size() const { return size_; }

    // Where the frame's first byte lies inside the storage (reads start at the sector before it).
    int64_t data_offset() const { return data_offset_; }
    void set_data_offset(int64_t offset) { data_offset_ = offset; }

    uint8_t* storage() { return storage_.get(); }
    const uint8_t* storage() const { return storage_.get(); }
    const uint8_t* frame_data() const { return storage_.get() + data_offset_; }

private:
    struct aligned_free {
        void operator()(uint8_t* p) const;
    };

    bool locked_ = false;
    int32_t frame_ = -1;
    int64_t size_ = 0;
    int64_t data_offset_ = 0;
    std::unique_ptr<uint8_t, aligned_free> storage_;
};

// The equally sized read buffers of one VCI clip: which buffer holds a frame, which buffers a new read may take, and
// which frames the read-ahead no longer needs given the play position, the in and out points and the direction.
// Allocated once per clip; nothing is allocated while playing.
// Threads: the reader thread and the rendering thread share it. Every operation takes `mutex()`; the decoder takes
// it too around its own walks of the list (hence recursive). Lock order: decoder, read, pool, pixel buffer.
class mem_buffer_pool {
public:
    mem_buffer_pool() = default;
    mem_buffer_pool(int64_t size, int32_t count);
    ~mem_buffer_pool();
    mem_buffer_pool(const mem_buffer_pool&) = delete;
    mem_buffer_pool& operator=(const mem_buffer_pool&) = delete;

    // Drops every buffer, then makes `count` buffers of `size` bytes; a buffer whose storage cannot be had is
    // reported and skipped. A size of 0 or less leaves the pool empty.
    void allocate(int64_t size, int32_t count);
    // Drops every buffer, locked or not: only with no read in flight.
    void clear();

    // The first unlocked buffer that holds the frame, now locked; null when none.
    mem_buffer* lock_frame(int32_t frame);
    // Unlocks the first locked buffer that holds the frame; false when none.
    bool unlock_frame(int32_t frame);
    // Whether any buffer, locked or not, holds the frame.
    bool contains(int32_t frame) const;
    // The first unlocked free buffer (frame -1), now locked; null when none.
    mem_buffer* lock_free_buffer();
    // Frees (frame -1) every unlocked buffer.
    void free_unlocked();

    // 0 for an empty pool.
    int64_t buffer_size() const;
    int32_t count() const;

    // Frees the frames the read-ahead from `current` no longer needs, in the direction of `speed`, keeping those a
    // loop between `in_point` and `out_point` wraps back into; when none is free afterwards, frees the unlocked
    // buffer farthest from `current`.
    void free_out_of_window(int32_t current, int32_t in_point, int32_t out_point, double speed);
    // Frees the frames outside the forward window of `fetched`, keeping frames near the start that a loop over
    // `frame_count` frames brings back into it.
    void free_behind(int32_t fetched, int32_t frame_count);

    // The frames of the unlocked buffers, for the "no free buffer" report.
    std::vector<int32_t> unlocked_frames() const;

    std::recursive_mutex& mutex() const { return mutex_; }

private:
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<mem_buffer>> buffers_;
};

} // namespace vesk::video
