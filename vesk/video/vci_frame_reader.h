#pragma once

#include "vesk/threading/thread.h"
#include "vesk/video/linux/overlapped_file.h"
#include "vesk/video/mem_buffer.h"
#include "vesk/video/vci_frame_layout.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace vesk::video {

// What the reader needs to know of an uncompressed clip.
struct vci_clip_layout {
    std::string info_path;                              // named in reports
    std::function<std::string(int32_t)> data_file_name; // data file i
    int32_t pixel_format = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frame_count = 0;
    int32_t frames_per_file = 0;
};

// The play state the read-ahead follows, taken from the decoder under its mutex.
struct vci_play_state {
    int32_t current_frame = 0;
    int32_t in_point = 0;
    int32_t out_point = 0;
    double speed = 1.0;
    int32_t play_mode = 0; // 0 loop, 1 once, 2 and 3 ping-pong
    bool auto_start = false;
};

// Reads the frames of an uncompressed VCI clip from its data files into the read buffer pool: one overlapped read
// in flight at a time, issued in 4 MiB chunks when asked, straight into an aligned pool buffer that stays locked
// until the read completes. A read never goes without a destination, and a read that fails or comes back short is
// dropped (its buffer freed), so a caller keeps showing the last frame it had. With auto start, a reader thread
// reads ahead of the play position.
// Threads: the rendering thread and the reader thread. The read mutex guards the read in flight and the data file;
// the pool's mutex is taken after it. The decoder's own mutex comes before both: the reader thread takes it only
// inside `state_source`, never while holding the read mutex.
class vci_frame_reader : private threading::thread {
public:
    vci_frame_reader();
    ~vci_frame_reader() override;
    vci_frame_reader(const vci_frame_reader&) = delete;
    vci_frame_reader& operator=(const vci_frame_reader&) = delete;

    // Prepares reading and sizes the pool; data files open as frames need them. `unbuffered` bypasses the system
    // cache where the file system allows it; `chunked` issues each read in 4 MiB pieces together ("VCI but faster").
    // False for a layout without frames, frames per file or a known frame size.
    bool open(vci_clip_layout layout, bool unbuffered, bool chunked);
    // Stops the reader thread, waits for the read in flight, closes the data file and frees the pool.
    void close();
    bool valid() const { return valid_.load(); }

    // Starts the read-ahead thread; `state_source` answers the decoder's play state (it may take the decoder's
    // mutex) and false when reading ahead should end.
    void start_read_ahead(std::function<bool(vci_play_state&)> state_source);
    void stop_read_ahead();
    bool reading_ahead() const { return !is_finished(); }

    // Band of the frame to read along its stored axis; changing it waits for the read in flight and frees every
    // unlocked buffer.
    void set_read_region(double start, double length);

    // Issues the read of frame n into a free pool buffer; true only when it completed at once and whole.
    bool read_file_frame(int32_t n);
    // Waits for the read in flight: the bytes it transferred, 0 when none was in flight or it was dropped.
    int64_t async_read_completion();
    // Reads frame n whole into the caller's memory of `capacity` bytes and waits for it (the pixel-buffer path):
    // straight from the disk when the memory lies on the sector grid, through the system cache when it does not
    // (unbuffered reads refuse such memory). `data_offset` is where the frame's first byte lies. False, with the
    // bytes undefined, when the read fails or comes back short.
    bool read_frame_into(int32_t n, void* destination, int64_t capacity, int64_t& data_offset);

    // The buffer holding frame a, locked for the caller, reading it when needed; null when the frame cannot be
    // had. `release` gives it back.
    mem_buffer* acquire_frame_buffer(int32_t a, const vci_play_state& state);
    void release(mem_buffer* buffer);

    // One turn of the read-ahead: frees what the window no longer needs and issues the first missing frame.
    void read_ahead_step(const vci_play_state& state);

    mem_buffer_pool& pool() { return pool_; }
    int64_t frame_size() const { return frame_size_; }
    int32_t last_read_frame() const { return last_read_frame_.load(); }
    // The data file reads bypass the system cache.
    bool direct() const;
    // Bytes transferred by completed reads since open.
    uint64_t bytes_read() const { return bytes_read_.load(); }

private:
    void run(void* parameter) override;
    void before_run() override {}
    bool open_data_stream(int32_t index);
    int64_t complete_locked();

    std::recursive_mutex read_mutex_;
    vci_clip_layout layout_;
    int64_t frame_size_ = 0;
    bool chunked_ = true;
    bool unbuffered_ = true;
    double region_start_ = 0.0;
    double region_length_ = 1.0;
    std::atomic<bool> valid_{false};
    overlapped_file data_file_;
    overlapped_file cached_file_; // the same data file through the system cache, for memory off the sector grid
    int32_t open_file_index_ = -1;
    mem_buffer_pool pool_;
    mem_buffer* current_buffer_ = nullptr; // destination of the read in flight
    int64_t current_needed_ = 0;           // bytes that read must transfer
    bool picture_update_ = false;          // a read is in flight
    std::atomic<int32_t> last_read_frame_{-1};
    std::atomic<uint64_t> bytes_read_{0};
    std::atomic<bool> stop_request_{false};
    std::function<bool(vci_play_state&)> state_source_;
};

// The frame the read-ahead reads i frames from the current one, mapped into the clip's play range; -1 when none.
int32_t read_ahead_candidate(const vci_play_state& state, int32_t frame_count, int32_t i);

} // namespace vesk::video
