#include "vesk/video/vci_frame_reader.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace vesk::video {

int32_t read_ahead_candidate(const vci_play_state& state, int32_t frame_count, int32_t i)
{
    const double v = state.speed;
    int64_t d = state.current_frame;
    if (v > 0 && v <= 1)
        d = static_cast<int64_t>(state.current_frame) + i;
    else if (v >= -1 && v < 0)
        d = static_cast<int64_t>(state.current_frame) - i;
    else if (v == 0)
        d = static_cast<int64_t>(state.current_frame) + 1;
    const int64_t c = frame_count;
    const int64_t in = state.in_point;
    // An unset out point is the clip's end.
    const int64_t out = state.out_point > 0 ? state.out_point : c;
    const int64_t len = (out > 0 && out < c && in < out) ? out - in : c - in;
    if (state.play_mode == 0) {
        if (d >= out)
            d -= len;
        else if (d < in)
            d += len;
    } else {
        if (d >= out)
            d = out;
        else if (d <= in)
            d = in;
    }
    if (d < 0 || d >= c)
        return -1;
    return static_cast<int32_t>(d);
}

vci_frame_reader::vci_frame_reader() : threading::thread("vci_media_file_decoder") {}

vci_frame_reader::~vci_frame_reader()
{
    close();
}

bool vci_frame_reader::open(vci_clip_layout layout, bool unbuffered, bool chunked)
{
    close();
    std::lock_guard lock(read_mutex_);
    layout_ = std::move(layout);
    unbuffered_ = unbuffered;
    chunked_ = chunked;
    region_start_ = 0.0;
    region_length_ = 1.0;
    frame_size_ = vci::compute_frame_size(layout_.pixel_format, layout_.width, layout_.height);
    if (frame_size_ <= 0 || layout_.frame_count < 1 || !layout_.data_file_name) {
        valid_ = false;
        return false;
    }
    if (!VESK_ASSERT(layout_.frames_per_file != 0, "video_max_block_length_ != 0") || layout_.frames_per_file < 0) {
        valid_ = false;
        return false;
    }
    const int32_t n = vci::get_buffer_count(layout_.frame_count, frame_size_);
    const int64_t size = frame_size_ + 2 * vci::sector_size;
    log_info << "VCI buffers alloc : " << n << " x " << static_cast<long long>(frame_size_) << " = "
             << static_cast<long long>(static_cast<int64_t>(n) * frame_size_ / 1048576) << "MB" << log_end{};
    pool_.allocate(size, n);
    valid_ = pool_.count() > 0;
    return valid_.load();
}

void vci_frame_reader::close()
{
    stop_read_ahead();
    std::lock_guard lock(read_mutex_);
    if (picture_update_)
        complete_locked();
    data_file_.close();
    cached_file_.close();
    open_file_index_ = -1;
    current_buffer_ = nullptr;
    pool_.clear();
    valid_ = false;
    last_read_frame_ = -1;
    bytes_read_ = 0;
}

bool vci_frame_reader::direct() const
{
    return data_file_.direct();
}

void vci_frame_reader::start_read_ahead(std::function<bool(vci_play_state&)> state_source)
{
    stop_read_ahead();
    state_source_ = std::move(state_source);
    stop_request_ = false;
    start();
}

void vci_frame_reader::stop_read_ahead()
{
    stop_request_ = true;
    join();
}

void vci_frame_reader::run(void*)
{
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        async_read_completion();
        std::this_thread::yield();
        if (stop_request_.load())
            break;
        vci_play_state state;
        if (!state_source_ || !state_source_(state) || !state.auto_start || !valid_.load())
            break;
        read_ahead_step(state);
    }
}

void vci_frame_reader::set_read_region(double start, double length)
{
    std::lock_guard lock(read_mutex_);
    if (start == region_start_ && length == region_length_)
        return;
    if (picture_update_)
        complete_locked();
    region_start_ = start;
    region_length_ = length;
    last_read_frame_ = -1;
    pool_.free_unlocked();
}

bool vci_frame_reader::open_data_stream(int32_t index)
{
    VESK_ASSERT(picture_update_ == false, "picture_update_ == false");
    data_file_.close();
    open_file_index_ = index;
    const std::string name = layout_.data_file_name(index);
    if (!data_file_.open(name, unbuffered_)) {
        valid_ = false;
        log_warning << "Qel Video codec: Open read file failed\n " << name << log_end{};
        return false;
    }
    return true;
}

bool vci_frame_reader::read_file_frame(int32_t n)
{
    std::lock_guard lock(read_mutex_);
    if (!VESK_ASSERT(valid_.load(), "valid_"))
        return false;
    if (!VESK_ASSERT(n >= 0, "frame_number >= 0") ||
        !VESK_ASSERT(n < layout_.frame_count, "frame_number < video_length_"))
        return false;
    if (picture_update_)
        complete_locked();
    vci::read_plan plan;
    if (!vci::plan_frame_read(layout_.pixel_format, layout_.width, layout_.height, n, layout_.frames_per_file,
                              region_start_, region_length_, plan))
        return false;
    if (plan.file_index != open_file_index_ || !data_file_.is_open()) {
        if (!open_data_stream(plan.file_index))
            return false;
    }
    if (pool_.contains(n))
        return false;

    // Every read has a destination: without a free buffer the read is not issued at all. The buffer is claimed
    // and labelled under the pool's mutex, which the rendering thread holds while it searches the pool.
    std::unique_lock pool_lock(pool_.mutex());
    mem_buffer* buffer = pool_.lock_free_buffer();
    if (buffer != nullptr && plan.length > buffer->size()) {
        buffer->unlock();
        buffer = nullptr;
    }
    if (buffer != nullptr) {
        buffer->set_frame(n);
        buffer->set_data_offset(plan.data_offset);
    }
    pool_lock.unlock();
    if (buffer == nullptr) {
        current_buffer_ = nullptr;
        log_info << "no free buffer for frame : " << n << log_end{};
        std::string list = "VCI MEM Buffers: ";
        for (int32_t f : pool_.unlocked_frames())
            list += std::to_string(f) + " ";
        std::cout << list << std::endl;
        return false;
    }
    current_buffer_ = buffer;
    current_needed_ = plan.needed;
    const uint64_t chunk = chunked_ ? static_cast<uint64_t>(vci::chunk_size) : 0;
    const bool issued = data_file_.issue(buffer->storage(), static_cast<uint64_t>(plan.start),
                                         static_cast<uint64_t>(plan.length), chunk);
    picture_update_ = true;
    if (!issued) {
        // Requests issued before the refusal are collected; the frame is dropped either way.
        data_file_.wait();
        picture_update_ = false;
        {
            std::lock_guard lock_pool(pool_.mutex());
            buffer->set_frame(-1);
            buffer->unlock();
        }
        current_buffer_ = nullptr;
        log_warning << "VCI ReadFile error (" << layout_.info_path << ") : " << data_file_.last_error() << log_end{};
        return false;
    }
    return false;
}

bool vci_frame_reader::read_frame_into(int32_t n, void* destination, int64_t capacity, int64_t& data_offset)
{
    std::lock_guard lock(read_mutex_);
    if (!valid_.load() || destination == nullptr || n < 0 || n >= layout_.frame_count)
        return false;
    if (picture_update_)
        complete_locked();
    vci::read_plan plan;
    if (!vci::plan_frame_read(layout_.pixel_format, layout_.width, layout_.height, n, layout_.frames_per_file,
                              region_start_, region_length_, plan) ||
        plan.length > capacity)
        return false;
    if (plan.file_index != open_file_index_ || !data_file_.is_open()) {
        if (!open_data_stream(plan.file_index))
            return false;
    }
    const bool on_grid = reinterpret_cast<uintptr_t>(destination) % vci::sector_size == 0;
    int64_t got = -1;
    const overlapped_file* used = &data_file_;
    if (on_grid || !data_file_.direct()) {
        const uint64_t chunk = chunked_ ? static_cast<uint64_t>(vci::chunk_size) : 0;
        const bool issued =
            data_file_.issue(destination, static_cast<uint64_t>(plan.start), static_cast<uint64_t>(plan.length), chunk);
        got = data_file_.wait();
        if (!issued)
            got = -1;
    } else {
        if (!cached_file_.is_open() || cached_file_.path() != data_file_.path()) {
            cached_file_.close();
            if (!cached_file_.open(data_file_.path(), false)) {
                log_warning << "VCI ReadFile error (" << layout_.info_path << ") : " << cached_file_.last_error()
                            << log_end{};
                return false;
            }
        }
        used = &cached_file_;
        got = cached_file_.read_at(destination, static_cast<uint64_t>(plan.start), static_cast<uint64_t>(plan.length));
    }
    if (got < plan.needed) {
        if (got < 0)
            log_warning << "VCI ReadFile error (" << layout_.info_path << ") : " << used->last_error() << log_end{};
        else
            log_warning << "VCI ReadFile error - end-of-file reached (" << layout_.info_path << ") : " << got << " @"
                        << "2641" << log_end{};
        return false;
    }
    bytes_read_ += static_cast<uint64_t>(got);
    last_read_frame_ = n;
    data_offset = plan.data_offset;
    return true;
}

int64_t vci_frame_reader::async_read_completion()
{
    std::lock_guard lock(read_mutex_);
    return complete_locked();
}

int64_t vci_frame_reader::complete_locked()
{
    if (!picture_update_)
        return 0;
    const int64_t got = data_file_.wait();
    picture_update_ = false;
    mem_buffer* buffer = current_buffer_;
    current_buffer_ = nullptr;
    if (buffer == nullptr)
        return 0;
    std::lock_guard pool_lock(pool_.mutex());
    VESK_ASSERT(buffer->locked(), "current_buffer_->locked()");
    if (got < current_needed_) {
        // A failed or short read leaves undefined bytes: drop the frame so nobody uploads it.
        if (got < 0)
            log_warning << "VCI ReadFile error (" << layout_.info_path << ") : " << data_file_.last_error()
                        << log_end{};
        else
            log_warning << "VCI ReadFile error - end-of-file reached (" << layout_.info_path << ") : " << got << " @"
                        << "2641" << log_end{};
        buffer->set_frame(-1);
        buffer->unlock();
        return 0;
    }
    bytes_read_ += static_cast<uint64_t>(got);
    last_read_frame_ = buffer->frame();
    buffer->unlock();
    return got;
}

void vci_frame_reader::read_ahead_step(const vci_play_state& state)
{
    if (!valid_.load())
        return;
    std::lock_guard lock(read_mutex_);
    if (picture_update_)
        return;
    const int32_t out = state.out_point > 0 ? state.out_point : layout_.frame_count;
    pool_.free_out_of_window(state.current_frame, state.in_point, out, state.speed);
    const int32_t count = pool_.count();
    for (int32_t i = 0; i < count - 1; ++i) {
        const int32_t d = read_ahead_candidate(state, layout_.frame_count, i);
        if (d < 0 || pool_.contains(d))
            continue;
        read_file_frame(d);
        return;
    }
}

mem_buffer* vci_frame_reader::acquire_frame_buffer(int32_t a, const vci_play_state& state)
{
    if (!valid_.load() || a < 0 || a >= layout_.frame_count)
        return nullptr;
    const int32_t out = state.out_point > 0 ? state.out_point : layout_.frame_count;
    if (state.auto_start) {
        if (mem_buffer* b = pool_.lock_frame(a))
            return b;
        std::lock_guard lock(read_mutex_);
        complete_locked();
        if (mem_buffer* b = pool_.lock_frame(a))
            return b;
        pool_.free_out_of_window(state.current_frame, state.in_point, out, state.speed);
        read_file_frame(a);
        complete_locked();
        mem_buffer* b = pool_.lock_frame(a);
        if (b == nullptr)
            log_info << "VCI frame not available (" << layout_.info_path << ") - " << a << log_end{};
        return b;
    }
    std::lock_guard lock(read_mutex_);
    complete_locked();
    mem_buffer* b = pool_.lock_frame(a);
    if (b != nullptr) {
        if (state.speed > 0 && state.speed <= 1)
            read_file_frame((a + 1) % layout_.frame_count);
    } else {
        pool_.free_behind(a, layout_.frame_count);
        read_file_frame(a);
        complete_locked();
        b = pool_.lock_frame(a);
        if (b == nullptr)
            log_info << "VCI frame not available (" << layout_.info_path << ") - " << a << log_end{};
    }
    pool_.free_behind(a, layout_.frame_count);
    return b;
}

void vci_frame_reader::release(mem_buffer* buffer)
{
    if (buffer == nullptr)
        return;
    std::lock_guard lock(pool_.mutex());
    buffer->unlock();
}

} // namespace vesk::video
