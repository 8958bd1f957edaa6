#include "vesk/audio/wmf_audio_file_decoder.h"

#include "vesk/core/log_stream.h"

#include <cmath>
#include <filesystem>

namespace vesk::audio {

wmf_audio_file_decoder::wmf_audio_file_decoder() = default;

wmf_audio_file_decoder::~wmf_audio_file_decoder() = default;

void wmf_audio_file_decoder::close()
{
    std::lock_guard lock(mutex_);
    reader_.reset();
    playing_ = false;
    position_ = 0;
}

bool wmf_audio_file_decoder::open_file(const std::string& path)
{
    close();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) && !std::filesystem::is_fifo(path, error)) {
        log_error << log_module("audio.player") << "Error opening input file: " << path << log_end();
        return false;
    }
    // Opening reads the file's headers: done outside the mutex, the module published when ready.
    auto reader = std::make_shared<wmf_audio_reader_module>(path);
    if (!reader->open_file()) {
        log_error << log_module("audio.player") << "wmf_audio_file_decoder::open_file : Failed to extract audio data ("
                  << path << ")" << log_end();
        return false;
    }
    std::lock_guard lock(mutex_);
    reader_ = std::move(reader);
    return true;
}

bool wmf_audio_file_decoder::is_open() const
{
    std::lock_guard lock(mutex_);
    return reader_ != nullptr;
}

bool wmf_audio_file_decoder::is_playing() const
{
    std::lock_guard lock(mutex_);
    return reader_ != nullptr && playing_;
}

void wmf_audio_file_decoder::play()
{
    std::lock_guard lock(mutex_);
    if (reader_ != nullptr)
        playing_ = true;
}

void wmf_audio_file_decoder::pause()
{
    std::lock_guard lock(mutex_);
    if (reader_ != nullptr)
        playing_ = false;
}

void wmf_audio_file_decoder::stop()
{
    seek(0.0);
    pause();
}

void wmf_audio_file_decoder::set_speed(double speed)
{
    {
        std::lock_guard lock(mutex_);
        speed_ = speed;
    }
    if (std::abs(speed) > 0.001)
        play();
    else
        pause();
}

double wmf_audio_file_decoder::get_speed() const
{
    std::lock_guard lock(mutex_);
    return speed_;
}

double wmf_audio_file_decoder::get_position() const
{
    std::lock_guard lock(mutex_);
    if (reader_ == nullptr || reader_->get_frame_count() < 2)
        return 0.0;
    return static_cast<double>(position_) / static_cast<double>(reader_->get_frame_count() - 1);
}

double wmf_audio_file_decoder::get_time() const
{
    std::lock_guard lock(mutex_);
    if (reader_ == nullptr || reader_->get_sample_rate() == 0)
        return 0.0;
    return static_cast<double>(position_) / reader_->get_sample_rate();
}

void wmf_audio_file_decoder::set_frame(int64_t frame, bool /*force*/)
{
    int64_t count = 0;
    {
        std::lock_guard lock(mutex_);
        if (reader_ == nullptr)
            return;
        count = reader_->get_frame_count();
    }
    seek(count < 2 ? 0.0 : static_cast<double>(frame) / static_cast<double>(count - 1));
}

int64_t wmf_audio_file_decoder::get_frame(bool /*exact*/) const
{
    std::lock_guard lock(mutex_);
    return reader_ != nullptr ? position_ : 0;
}

double wmf_audio_file_decoder::get_frame_rate() const
{
    std::lock_guard lock(mutex_);
    return reader_ != nullptr ? reader_->get_sample_rate() : 0.0;
}

int wmf_audio_file_decoder::get_frame_count() const
{
    std::lock_guard lock(mutex_);
    return reader_ != nullptr ? static_cast<int>(std::min<int64_t>(reader_->get_frame_count(), INT32_MAX)) : 0;
}

double wmf_audio_file_decoder::get_duration() const
{
    std::lock_guard lock(mutex_);
    if (reader_ == nullptr || reader_->get_sample_rate() == 0)
        return 0.0;
    return static_cast<double>(reader_->get_frame_count()) / reader_->get_sample_rate();
}

int wmf_audio_file_decoder::get_audio_channel_count() const
{
    std::lock_guard lock(mutex_);
    return reader_ != nullptr ? static_cast<int>(reader_->get_channels()) : 0;
}

double wmf_audio_file_decoder::get_volume() const
{
    std::lock_guard lock(mutex_);
    return volume_;
}

void wmf_audio_file_decoder::set_volume(double volume)
{
    std::lock_guard lock(mutex_);
    volume_ = volume;
}

bool wmf_audio_file_decoder::extract_audio_tracks(const std::string& info_path, const std::string& data_path,
                                                  media::extraction_progress& progress)
{
    std::shared_ptr<wmf_audio_reader_module> reader;
    {
        std::lock_guard lock(mutex_);
        reader = reader_;
    }
    return reader != nullptr && reader->extract_audio_tracks_uncompressed(info_path, data_path, progress);
}

int64_t wmf_audio_file_decoder::get_duration_100ns() const
{
    std::lock_guard lock(mutex_);
    return reader_ != nullptr ? reader_->get_duration() : 0;
}

void add_audio_decoder_makers(media::decoder_makers& makers)
{
    makers.audio_file = [] { return std::make_shared<wmf_audio_file_decoder>(); };
}

} // namespace vesk::audio
