#include "vesk/video/image_sequence_media_file_decoder.h"

#include "vesk/core/assert.h"
#include "vesk/system/file_sequence.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace vesk::video {

image_sequence_media_file_decoder::image_sequence_media_file_decoder() : vesk::timer(5)
{
    start_timer();
}

image_sequence_media_file_decoder::~image_sequence_media_file_decoder()
{
    stop_timer();
}

bool image_sequence_media_file_decoder::open_file(const std::string& folder)
{
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return false;
    wait_for_request();
    sequences_ = system::file_sequence::find_sequences(folder);
    if (sequences_.empty())
        return false;
    load_frame({0, 0});
    return loaded_;
}

bool image_sequence_media_file_decoder::is_open() const
{
    std::lock_guard lock(mutex_);
    return loaded_ && current_ != no_frame;
}

int image_sequence_media_file_decoder::get_frame_count() const
{
    if (sequences_.empty() || !sequences_.front().is_valid())
        return 0;
    return static_cast<int>(std::min<uint64_t>(sequences_.front().sequence_length_, INT32_MAX));
}

image_sequence_media_file_decoder::frame_pair image_sequence_media_file_decoder::get_current() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

std::optional<image_sequence_media_file_decoder::frame_pair> image_sequence_media_file_decoder::step(frame_pair from,
                                                                                                     int frames) const
{
    if (!VESK_ASSERT(from.first >= 0 && from.second >= 0, "from_frame.x() >= 0 && from_frame.y() >= 0"))
        return std::nullopt;
    int64_t s = from.first;
    int64_t f = int64_t{from.second} + frames;
    while (s < static_cast<int64_t>(sequences_.size())) {
        const int64_t count = static_cast<int64_t>(sequences_[static_cast<size_t>(s)].sequence_length_);
        if (f < count)
            return frame_pair{static_cast<int>(s), static_cast<int>(f)};
        f -= count;
        ++s;
    }
    return std::nullopt;
}

void image_sequence_media_file_decoder::step_forward(int frames)
{
    if (!is_open())
        return;
    const std::optional<frame_pair> next = step(get_current(), frames);
    if (!next)
        return;
    wait_for_request();
    std::lock_guard lock(mutex_);
    request_ = *next;
}

void image_sequence_media_file_decoder::wait_for_request() const
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (request_ == no_frame)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void image_sequence_media_file_decoder::load_frame(frame_pair frame)
{
    const std::string name =
        sequences_[static_cast<size_t>(frame.first)].get_file_name(static_cast<uint64_t>(frame.second));
    const bool ok = load(name, false);
    std::lock_guard lock(mutex_);
    loaded_ = ok;
    if (ok)
        current_ = frame;
}

void image_sequence_media_file_decoder::on_timer()
{
    frame_pair request;
    {
        std::lock_guard lock(mutex_);
        request = request_;
    }
    if (request == no_frame)
        return;
    load_frame(request);
    std::lock_guard lock(mutex_);
    request_ = no_frame;
}

bool image_sequence_media_file_decoder::get_current_frame_texture(gl::texture_rectangle& target)
{
    wait_for_request();
    return image_media_file_decoder::get_current_frame_texture(target);
}

bool image_sequence_media_file_decoder::get_rgba_picture(picture::picture_rgba& target)
{
    wait_for_request();
    return image_media_file_decoder::get_rgba_picture(target);
}

bool image_sequence_media_file_decoder::get_rgb_picture(picture::picture_rgb& target)
{
    wait_for_request();
    return image_media_file_decoder::get_rgb_picture(target);
}

} // namespace vesk::video
