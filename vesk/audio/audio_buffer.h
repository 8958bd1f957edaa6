#pragma once

// Blocks of audio samples and the per-decoder output queues the audio devices mix.
//
//   audio_buffer          one block: frames x channels samples of bytes_per_sample each, zeroed at birth
//   audio_buffer_queue    a decoder's output: blocks pushed at the back, the frames the output consumed,
//                         the two channel maps (output -> source channel, output -> gain as float bits);
//                         every queue is listed while it lives, for the device mixer
//   audio_device_manager  which output device runs, at what rate and buffer size
//
// This is the part the decoders need. The device side (opening sound cards, the mixer that pops the
// front block of every listed queue) belongs to the audio devices; until it runs, no device is
// reported running, and a caller that stands in for a device (a test) starts one with
// audio_device_manager::start_device and drains queues with pop_front.
//
// Threads: every queue operation takes the queue's own mutex; a decoder calls the queue while holding
// its own mutex, never the other way round. The manager's state is atomic.

#include "vesk/media/media_file_decoder.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::audio {

class audio_buffer {
public:
    // frames x bytes_per_sample x channels zeroed bytes; second_frame_count 0 means frame_count.
    audio_buffer(uint32_t frame_count, uint32_t bytes_per_sample, uint32_t channel_count,
                 uint32_t second_frame_count = 0);

    uint8_t* data() { return data_.data(); }
    const uint8_t* data() const { return data_.data(); }
    // Sizes in bytes and frames; products in 64 bits so large blocks never wrap.
    uint64_t buffer_size() const { return data_.size(); }
    uint32_t frame_count() const { return frame_count_; }
    uint32_t bytes_per_sample() const { return bytes_per_sample_; }
    uint32_t channel_count() const { return channel_count_; }
    uint32_t second_frame_count() const { return second_frame_count_; }

private:
    std::vector<uint8_t> data_;
    uint32_t frame_count_ = 0;
    uint32_t bytes_per_sample_ = 0;
    uint32_t channel_count_ = 0;
    uint32_t second_frame_count_ = 0;
};

using audio_buffer_ptr = std::shared_ptr<audio_buffer>;

class audio_buffer_queue {
public:
    audio_buffer_queue();
    ~audio_buffer_queue();
    audio_buffer_queue(const audio_buffer_queue&) = delete;
    audio_buffer_queue& operator=(const audio_buffer_queue&) = delete;

    void push(audio_buffer_ptr block);
    // Drops every block and zeroes the consumed count.
    void clear();
    size_t size() const;
    // Frames the output consumed since the last reset.
    uint64_t consumed_frames() const;
    void reset_consumed();
    // Consumed frames since the last reset, then resets: one step, so no frame is counted twice.
    uint64_t take_consumed();

    media::channel_map get_output_channel_map() const;
    void set_output_channel_map(const media::channel_map& map);
    media::channel_map get_channel_gain_map() const;
    void set_channel_gain_map(const media::channel_map& map);

    // The output side: takes the front block (null when none) and counts its frames as consumed.
    audio_buffer_ptr pop_front();

    // Calls f for every living queue, under the list's lock (the mixer's walk).
    static void for_each_queue(const std::function<void(audio_buffer_queue&)>& f);

private:
    mutable std::mutex mutex_;
    std::deque<audio_buffer_ptr> blocks_;
    uint64_t consumed_ = 0;
    media::channel_map output_map_;
    media::channel_map gain_map_;
};

class audio_device_manager {
public:
    static audio_device_manager& instance();

    bool is_any_device_running() const { return running_.load(); }
    // Of the first running device; 0 when none runs.
    uint32_t get_sample_rate() const { return running_.load() ? sample_rate_.load() : 0; }
    uint32_t get_buffer_size() const { return running_.load() ? buffer_size_.load() : 0; }

    // The device side reports a started and a stopped device.
    void start_device(uint32_t sample_rate, uint32_t buffer_frames);
    void stop_device();

private:
    std::atomic<bool> running_{false};
    std::atomic<uint32_t> sample_rate_{0};
    std::atomic<uint32_t> buffer_size_{0};
};

} // namespace vesk::audio
