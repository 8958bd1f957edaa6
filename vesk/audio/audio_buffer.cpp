#include "vesk/audio/audio_buffer.h"

#include "vesk/core/assert.h"

#include <algorithm>
#include <utility>

namespace vesk::audio {
namespace {

struct queue_list {
    std::mutex mutex;
    std::vector<audio_buffer_queue*> queues;
};

queue_list& living_queues()
{
    static queue_list list;
    return list;
}

} // namespace

audio_buffer::audio_buffer(uint32_t frame_count, uint32_t bytes_per_sample, uint32_t channel_count,
                           uint32_t second_frame_count)
    : data_(static_cast<size_t>(uint64_t{frame_count} * bytes_per_sample * channel_count)), frame_count_(frame_count),
      bytes_per_sample_(bytes_per_sample), channel_count_(channel_count),
      second_frame_count_(second_frame_count == 0 ? frame_count : second_frame_count)
{
}

audio_buffer_queue::audio_buffer_queue()
{
    queue_list& list = living_queues();
    std::lock_guard lock(list.mutex);
    list.queues.push_back(this);
}

audio_buffer_queue::~audio_buffer_queue()
{
    clear();
    queue_list& list = living_queues();
    std::lock_guard lock(list.mutex);
    list.queues.erase(std::remove(list.queues.begin(), list.queues.end(), this), list.queues.end());
}

void audio_buffer_queue::push(audio_buffer_ptr block)
{
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
}

void audio_buffer_queue::clear()
{
    std::lock_guard lock(mutex_);
    blocks_.clear();
    consumed_ = 0;
}

size_t audio_buffer_queue::size() const
{
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

uint64_t audio_buffer_queue::consumed_frames() const
{
    std::lock_guard lock(mutex_);
    return consumed_;
}

void audio_buffer_queue::reset_consumed()
{
    std::lock_guard lock(mutex_);
    consumed_ = 0;
}

uint64_t audio_buffer_queue::take_consumed()
{
    std::lock_guard lock(mutex_);
    return std::exchange(consumed_, 0);
}

media::channel_map audio_buffer_queue::get_output_channel_map() const
{
    std::lock_guard lock(mutex_);
    return output_map_;
}

void audio_buffer_queue::set_output_channel_map(const media::channel_map& map)
{
    std::lock_guard lock(mutex_);
    output_map_ = map;
}

media::channel_map audio_buffer_queue::get_channel_gain_map() const
{
    std::lock_guard lock(mutex_);
    return gain_map_;
}

void audio_buffer_queue::set_channel_gain_map(const media::channel_map& map)
{
    std::lock_guard lock(mutex_);
    gain_map_ = map;
}

audio_buffer_ptr audio_buffer_queue::pop_front()
{
    std::lock_guard lock(mutex_);
    if (blocks_.empty())
        return nullptr;
    audio_buffer_ptr block = std::move(blocks_.front());
    blocks_.pop_front();
    consumed_ += block->frame_count();
    return block;
}

void audio_buffer_queue::for_each_queue(const std::function<void(audio_buffer_queue&)>& f)
{
    queue_list& list = living_queues();
    std::lock_guard lock(list.mutex);
    for (audio_buffer_queue* queue : list.queues)
        f(*queue);
}

audio_device_manager& audio_device_manager::instance()
{
    static audio_device_manager manager;
    return manager;
}

void audio_device_manager::start_device(uint32_t sample_rate, uint32_t buffer_frames)
{
    sample_rate_ = sample_rate;
    buffer_size_ = buffer_frames;
    running_ = true;
}

void audio_device_manager::stop_device()
{
    running_ = false;
}

} // namespace vesk::audio
