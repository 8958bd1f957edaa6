#include "vesk/video/mem_buffer.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <cstdlib>
#include <new>

namespace vesk::video {

void mem_buffer::aligned_free::operator()(uint8_t* p) const
{
    std::free(p);
}

mem_buffer::mem_buffer(int64_t size) : size_(size)
{
    if (size <= 0)
        return;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const auto rounded = (static_cast<uint64_t>(size) + storage_alignment - 1) / storage_alignment * storage_alignment;
    storage_.reset(static_cast<uint8_t*>(std::aligned_alloc(storage_alignment, rounded)));
}

mem_buffer_pool::mem_buffer_pool(int64_t size, int32_t count)
{
    allocate(size, count);
}

mem_buffer_pool::~mem_buffer_pool()
{
    clear();
}

void mem_buffer_pool::allocate(int64_t size, int32_t count)
{
    std::lock_guard lock(mutex_);
    clear();
    if (size <= 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        auto buffer = std::make_unique<mem_buffer>(size);
        if (!buffer->allocated()) {
            log_error << "VCI mem-buffer allocation ERROR - not enough memory to allocate : "
                      << static_cast<long long>(size / 1048576) << "MB \n"
                      << log_end{};
            continue;
        }
        buffers_.push_back(std::move(buffer));
    }
}

void mem_buffer_pool::clear()
{
    std::lock_guard lock(mutex_);
    buffers_.clear();
}

mem_buffer* mem_buffer_pool::lock_frame(int32_t frame)
{
    std::lock_guard lock(mutex_);
    for (auto& b : buffers_) {
        if (!b->locked() && b->frame() == frame) {
            b->lock();
            return b.get();
        }
    }
    return nullptr;
}

bool mem_buffer_pool::unlock_frame(int32_t frame)
{
    std::lock_guard lock(mutex_);
    for (auto& b : buffers_) {
        if (b->locked() && b->frame() == frame) {
            b->unlock();
            return true;
        }
    }
    return false;
}

bool mem_buffer_pool::contains(int32_t frame) const
{
    std::lock_guard lock(mutex_);
    for (const auto& b : buffers_)
        if (b->frame() == frame)
            return true;
    return false;
}

mem_buffer* mem_buffer_pool::lock_free_buffer()
{
    std::lock_guard lock(mutex_);
    for (auto& b : buffers_) {
        if (!b->locked() && b->frame() == -1) {
            b->lock();
            return b.get();
        }
    }
    return nullptr;
}

void mem_buffer_pool::free_unlocked()
{
    std::lock_guard lock(mutex_);
    for (auto& b : buffers_)
        if (!b->locked())
            b->set_frame(-1);
}

int64_t mem_buffer_pool::buffer_size() const
{
    std::lock_guard lock(mutex_);
    return buffers_.empty() ? 0 : buffers_.front()->size();
}

int32_t mem_buffer_pool::count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(buffers_.size());
}

std::vector<int32_t> mem_buffer_pool::unlocked_frames() const
{
    std::lock_guard lock(mutex_);
    std::vector<int32_t> frames;
    for (const auto& b : buffers_)
        if (!b->locked())
            frames.push_back(b->frame());
    return frames;
}

void mem_buffer_pool::free_out_of_window(int32_t current, int32_t in_point, int32_t out_point, double speed)
{
    std::lock_guard lock(mutex_);
    VESK_ASSERT(out_point > 0, "video_out > 0");
    // 64-bit: a current frame near the top of the range must not wrap the window's ends.
    const int64_t c = current;
    const int64_t n = static_cast<int64_t>(buffers_.size());
    const int64_t len = static_cast<int64_t>(out_point) - in_point;
    bool any_free = false;
    for (auto& b : buffers_) {
        if (b->locked())
            continue;
        const int64_t f = b->frame();
        if (f < 0) {
            any_free = true;
            continue;
        }
        bool keep = false;
        if (speed >= 0) {
            if (f > c + n)
                keep = false;
            else if (f >= c)
                keep = true;
            else if (c + n < out_point)
                keep = false;
            else if (c + n == out_point)
                keep = true;
            else
                keep = f <= c + n - len;
        } else {
            if (f < c - n)
                keep = false;
            else if (f <= c)
                keep = true;
            else if (c - n > in_point)
                keep = false;
            else if (c - n == in_point)
                keep = true;
            else
                keep = f >= c - n + len;
        }
        if (!keep) {
            b->set_frame(-1);
            any_free = true;
        }
    }
    if (any_free)
        return;
    mem_buffer* farthest = nullptr;
    int64_t farthest_distance = 0;
    for (auto& b : buffers_) {
        if (b->locked())
            continue;
        const int64_t d = std::llabs(static_cast<int64_t>(b->frame()) - c);
        if (d > farthest_distance) {
            farthest_distance = d;
            farthest = b.get();
        }
    }
    if (farthest != nullptr)
        farthest->set_frame(-1);
}

void mem_buffer_pool::free_behind(int32_t fetched, int32_t frame_count)
{
    std::lock_guard lock(mutex_);
    VESK_ASSERT(frame_count > 0, "video_length > 0");
    const int64_t a = fetched;
    const int64_t n = static_cast<int64_t>(buffers_.size());
    const int64_t length = frame_count;
    for (auto& b : buffers_) {
        if (b->locked())
            continue;
        const int64_t f = b->frame();
        bool keep = false;
        if (f >= a - 1)
            keep = f < a + n - 2;
        else
            keep = f + length < a + n - 2;
        if (!keep)
            b->set_frame(-1);
    }
}

} // namespace vesk::video
