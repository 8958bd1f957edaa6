#include "vesk/audio/aci_media_file_decoder.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace vesk::audio {
namespace {

constexpr int max_queued_blocks = 10;
constexpr int active_turn_ms = 1;
constexpr int idle_turn_ms = 16;

uint64_t now_ms()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reads "<tag> value </tag>" pairs; false when a closing tag is missing.
template <class T>
bool read_tagged(std::istream& in, const char* closing, T& value)
{
    std::string token;
    in >> value >> token;
    if (!VESK_ASSERT(token == closing, (std::string("token == \"") + closing + "\"").c_str()))
        return false;
    return true;
}

} // namespace

bool write_aci_file(const std::string& path, const aci_format& format)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<type>\n"
        << "uncompressed"
        << "\n</type>\n"
        << "<sample_rate>\n"
        << format.sample_rate << "\n</sample_rate>\n"
        << "<channels>\n"
        << format.channels << "\n</channels>\n"
        << "<frame_count>\n"
        << format.frame_count << "\n</frame_count>\n"
        << "<bytes_per_frame>\n"
        << format.bytes_per_sample << "\n</bytes_per_frame>\n"
        << "<is_float>\n"
        << (format.is_float ? 1 : 0) << "\n</is_float>\n";
    out.close();
    return !out.fail();
}

aci_media_file_decoder::aci_media_file_decoder() : threading::thread("aci_media_file_decoder") {}

aci_media_file_decoder::~aci_media_file_decoder()
{
    stop_thread();
    join();
}

void aci_media_file_decoder::stop_thread()
{
    std::unique_lock lock(mutex_);
    while (thread_running_) {
        stop_request_ = true;
        lock.unlock();
        sleep_ms(5);
        lock.lock();
    }
    stop_request_ = false;
}

void aci_media_file_decoder::close()
{
    stop_thread();
    std::lock_guard lock(mutex_);
    if (data_.is_open())
        data_.close();
    data_.clear();
    queue_.clear();
    format_ = aci_format{};
    volume_ = speed_ = effective_speed_ = 1.0;
    position_ = read_head_ = 0;
    output_active_ = false;
    once_done_ = false;
    play_mode_ = 0;
    in_point_ = out_point_ = 0;
    playing_ = false;
}

bool aci_media_file_decoder::open_clip(const std::string& base_path, bool start_thread)
{
    close();
    std::lock_guard lock(mutex_);
    const std::string info_path = base_path + ".aci";
    std::ifstream info(info_path);
    data_.open(base_path + ".acd", std::ios::binary);
    if (!info.is_open() || !data_.is_open()) {
        close();
        return false;
    }
    format_ = aci_format{};
    std::string token;
    bool tags_closed = true;
    while (tags_closed && info >> token) {
        if (token == "<sample_rate>")
            tags_closed = read_tagged(info, "</sample_rate>", format_.sample_rate);
        else if (token == "<channels>")
            tags_closed = read_tagged(info, "</channels>", format_.channels);
        else if (token == "<frame_count>")
            tags_closed = read_tagged(info, "</frame_count>", format_.frame_count);
        else if (token == "<bytes_per_frame>")
            tags_closed = read_tagged(info, "</bytes_per_frame>", format_.bytes_per_sample);
        else if (token == "<is_float>")
            tags_closed = read_tagged(info, "</is_float>", format_.is_float);
    }
    out_point_ = format_.frame_count;
    info.close();

    if (format_.sample_rate != 0 && format_.channels != 0 && format_.frame_count > 0 && format_.bytes_per_sample != 0) {
        if (start_thread && !thread_running_) {
            thread_running_ = true;
            start();
        }
        return true;
    }
    log_error << log_module("audio.player") << "Cannot open audio file : " << info_path << " is not valid."
              << log_end();
    close();
    return false;
}

bool aci_media_file_decoder::is_open() const
{
    std::lock_guard lock(mutex_);
    return is_open_locked();
}

bool aci_media_file_decoder::is_playing() const
{
    std::lock_guard lock(mutex_);
    return is_open_locked() && playing_;
}

void aci_media_file_decoder::play()
{
    std::lock_guard lock(mutex_);
    if (is_open_locked())
        playing_ = true;
}

void aci_media_file_decoder::pause()
{
    std::lock_guard lock(mutex_);
    if (!is_open_locked())
        return;
    queue_.clear();
    playing_ = false;
}

void aci_media_file_decoder::stop()
{
    std::lock_guard lock(mutex_);
    if (!is_open_locked())
        return;
    seek(0.0);
    playing_ = false;
}

void aci_media_file_decoder::set_speed(double speed)
{
    std::lock_guard lock(mutex_);
    speed_ = speed;
    if (is_open_locked()) {
        if (std::abs(speed) > 0.001)
            play();
        else
            pause();
    }
    effective_speed_ = speed_;
    once_done_ = false;
    data_.clear();
}

double aci_media_file_decoder::get_speed() const
{
    std::lock_guard lock(mutex_);
    return speed_;
}

void aci_media_file_decoder::seek(double position)
{
    std::lock_guard lock(mutex_);
    if (!is_open_locked() || !output_active_)
        return;
    if (now_ms() - last_resync_message_ms_ >= 3000) {
        last_resync_message_ms_ = now_ms();
        log_info << log_module("audio.player") << "Re-Sync audio play head : " << position << repeated_report_note
                 << log_end();
    }
    position = std::clamp(position, 0.0, 1.0);
    const int64_t count = format_.frame_count;
    position_ = count < 2 ? 0 : static_cast<int64_t>(static_cast<double>(count - 1) * position) % count;
    const uint64_t frame_bytes = uint64_t{format_.bytes_per_sample} * format_.channels;
    VESK_ASSERT(frame_bytes > 0, "bytes_per_frame_channels > 0");
    if (frame_bytes == 0)
        position_ = 0;
    read_head_ = position_;
    queue_.clear();
    data_.clear();
    effective_speed_ = speed_;
    once_done_ = false;
}

double aci_media_file_decoder::get_position() const
{
    std::lock_guard lock(mutex_);
    if (!is_open_locked() || format_.frame_count < 2)
        return 0.0;
    return static_cast<double>(position_) / static_cast<double>(format_.frame_count - 1);
}

void aci_media_file_decoder::seek_time(double seconds)
{
    std::lock_guard lock(mutex_);
    if (!is_open_locked())
        return;
    const double duration = get_duration();
    seek(duration > 0.0 ? seconds / duration : 0.0);
}

double aci_media_file_decoder::get_time() const
{
    std::lock_guard lock(mutex_);
    if (!is_open_locked() || format_.sample_rate == 0)
        return 0.0;
    return static_cast<double>(position_) / format_.sample_rate;
}

void aci_media_file_decoder::set_frame(int64_t frame, bool /*force*/)
{
    std::lock_guard lock(mutex_);
    if (!is_open_locked())
        return;
    seek(format_.frame_count < 2 ? 0.0 : static_cast<double>(frame) / static_cast<double>(format_.frame_count - 1));
}

int64_t aci_media_file_decoder::get_frame(bool /*exact*/) const
{
    std::lock_guard lock(mutex_);
    return is_open_locked() ? position_ : 0;
}

int aci_media_file_decoder::get_in_point() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::min<int64_t>(in_point_, INT32_MAX));
}

int aci_media_file_decoder::get_out_point() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::min<int64_t>(out_point_, INT32_MAX));
}

double aci_media_file_decoder::get_frame_rate() const
{
    std::lock_guard lock(mutex_);
    return format_.sample_rate;
}

int aci_media_file_decoder::get_frame_count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::min<int64_t>(format_.frame_count, INT32_MAX));
}

double aci_media_file_decoder::get_duration() const
{
    std::lock_guard lock(mutex_);
    return format_.sample_rate == 0 ? 0.0 : static_cast<double>(format_.frame_count) / format_.sample_rate;
}

void aci_media_file_decoder::set_play_mode(int mode)
{
    std::lock_guard lock(mutex_);
    if (mode == play_mode_)
        return;
    play_mode_ = mode;
    effective_speed_ = speed_;
    once_done_ = false;
}

int aci_media_file_decoder::get_audio_channel_count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(format_.channels);
}

double aci_media_file_decoder::get_volume() const
{
    std::lock_guard lock(mutex_);
    return volume_;
}

void aci_media_file_decoder::set_volume(double volume)
{
    std::lock_guard lock(mutex_);
    volume_ = volume;
}

media::channel_map aci_media_file_decoder::get_output_channel_map() const
{
    return queue_.get_output_channel_map();
}
void aci_media_file_decoder::set_output_channel_map(const media::channel_map& map)
{
    queue_.set_output_channel_map(map);
}
media::channel_map aci_media_file_decoder::get_channel_gain_map() const
{
    return queue_.get_channel_gain_map();
}
void aci_media_file_decoder::set_channel_gain_map(const media::channel_map& map)
{
    queue_.set_channel_gain_map(map);
}

aci_format aci_media_file_decoder::get_format() const
{
    std::lock_guard lock(mutex_);
    return format_;
}

void aci_media_file_decoder::set_audio_in_point(int64_t frame, bool move_head)
{
    std::lock_guard lock(mutex_);
    if (frame != in_point_) {
        in_point_ = frame;
        if (move_head && position_ < frame && format_.frame_count >= 2) {
            position_ = frame;
            seek(get_position());
        }
    }
    effective_speed_ = speed_;
    once_done_ = false;
}

void aci_media_file_decoder::set_audio_out_point(int64_t frame, bool move_head)
{
    std::lock_guard lock(mutex_);
    if (frame != out_point_) {
        out_point_ = frame;
        if (move_head && frame < position_ && format_.frame_count >= 2) {
            position_ = frame;
            seek(get_position());
        }
    }
    effective_speed_ = speed_;
    once_done_ = false;
}

uint64_t aci_media_file_decoder::read_data_from_stream_file(uint8_t* buffer, uint64_t byte_count)
{
    std::lock_guard lock(mutex_);
    data_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(byte_count));
    const uint64_t got = static_cast<uint64_t>(std::max<std::streamsize>(0, data_.gcount()));
    const char* problem = nullptr;
    if (data_.bad() || (data_.fail() && !data_.eof()))
        problem = "aci_media_file_decoder::read_data_from_stream_file : could not read data from file.";
    else if (got < byte_count && !data_.eof())
        problem = "aci_media_file_decoder::read_data_from_stream_file : not all bytes could be read";
    // The thread retries every turn: one line per 5 seconds tells it without flooding the log.
    if (problem != nullptr && now_ms() - last_read_message_ms_ >= 5000) {
        last_read_message_ms_ = now_ms();
        log_warning << log_module("audio.player") << problem << repeated_report_note << log_end();
    }
    return got;
}

bool aci_media_file_decoder::read_frames(int64_t first, int64_t count, uint8_t* out)
{
    const uint64_t frame_bytes = uint64_t{format_.bytes_per_sample} * format_.channels;
    data_.clear();
    data_.seekg(static_cast<std::streamoff>(static_cast<uint64_t>(first) * frame_bytes));
    const uint64_t want = static_cast<uint64_t>(count) * frame_bytes;
    const uint64_t got = read_data_from_stream_file(out, want);
    data_.clear();
    return got == want;
}

int64_t aci_media_file_decoder::fill_from_head(uint8_t* block, int64_t frames)
{
    const int64_t count = format_.frame_count;
    const int64_t first = std::clamp<int64_t>(in_point_, 0, count - 1);
    const int64_t last = std::clamp<int64_t>(out_point_ - 1, first, count - 1);
    const uint64_t frame_bytes = uint64_t{format_.bytes_per_sample} * format_.channels;
    int direction = effective_speed_ < 0.0 ? -1 : 1;
    int64_t head = std::clamp(read_head_, first, last);
    int64_t emitted = 0;
    while (emitted < frames) {
        // One contiguous run in the current direction, up to the end of the range.
        const int64_t room = direction > 0 ? last - head + 1 : head - first + 1;
        const int64_t run = std::min(room, frames - emitted);
        uint8_t* out = block + static_cast<uint64_t>(emitted) * frame_bytes;
        const int64_t low = direction > 0 ? head : head - run + 1;
        if (!read_frames(low, run, out))
            break;
        if (direction < 0)
            for (int64_t a = 0, b = run - 1; a < b; ++a, --b)
                std::swap_ranges(out + a * frame_bytes, out + (a + 1) * frame_bytes, out + b * frame_bytes);
        emitted += run;
        head += direction * run;
        if (head >= first && head <= last)
            continue;
        // Reached an end of the play range.
        if (play_mode_ == 1) {
            head = std::clamp(head, first, last);
            once_done_ = true;
            break;
        }
        if (play_mode_ == 2 && last > first) {
            direction = -direction;
            effective_speed_ = -effective_speed_;
            head = direction > 0 ? first + 1 : last - 1;
        } else {
            head = direction > 0 ? first : last;
        }
    }
    read_head_ = head;
    return emitted;
}

int aci_media_file_decoder::produce_block()
{
    const int64_t count = format_.frame_count;
    const int64_t consumed = static_cast<int64_t>(queue_.take_consumed());
    position_ += effective_speed_ > 0.0 ? consumed : -consumed;
    position_ = count < 2 ? 0 : ((position_ % count) + count) % count;

    if (!playing_)
        return active_turn_ms;
    // In once mode the reader holds at the end of the range until the head is moved or the play changes.
    if (play_mode_ == 1 && once_done_)
        return active_turn_ms;
    if (queue_.size() >= max_queued_blocks)
        return active_turn_ms;

    const audio_device_manager& device = audio_device_manager::instance();
    const uint32_t device_rate = device.get_sample_rate();
    const int64_t out_frames = device.get_buffer_size();
    const double ratio = device_rate < 1 ? 0.0 : static_cast<double>(format_.sample_rate) / device_rate;
    const int64_t frames = static_cast<int64_t>(std::abs(effective_speed_) * ratio * static_cast<double>(out_frames));
    if (frames <= 0 || out_frames <= 0 || format_.bytes_per_sample == 0 || format_.channels == 0)
        return active_turn_ms;

    const uint32_t bytes = format_.bytes_per_sample;
    const uint32_t channels = format_.channels;
    const uint64_t frame_bytes = uint64_t{bytes} * channels;
    audio_buffer source(static_cast<uint32_t>(frames), bytes, channels);
    if (fill_from_head(source.data(), frames) == 0)
        return active_turn_ms;

    // Nearest lower source frame for each output frame, de-interleaved into planar channels.
    auto block = std::make_shared<audio_buffer>(static_cast<uint32_t>(out_frames), bytes, channels);
    for (int64_t i = 0; i < out_frames; ++i) {
        const int64_t s = i * frames / out_frames;
        const uint8_t* from = source.data() + static_cast<uint64_t>(s) * frame_bytes;
        for (uint32_t c = 0; c < channels; ++c)
            std::memcpy(block->data() + (static_cast<uint64_t>(c) * out_frames + i) * bytes, from + uint64_t{c} * bytes,
                        bytes);
    }
    if (bytes == 4) {
        const double gain = volume_ * 0.01;
        uint8_t* p = block->data();
        for (uint64_t k = 0; k < block->buffer_size(); k += 4) {
            if (format_.is_float) {
                float v;
                std::memcpy(&v, p + k, 4);
                v = static_cast<float>(v * gain);
                std::memcpy(p + k, &v, 4);
            } else {
                int32_t v;
                std::memcpy(&v, p + k, 4);
                v = static_cast<int32_t>(std::trunc(v * gain));
                std::memcpy(p + k, &v, 4);
            }
        }
    }
    queue_.push(std::move(block));
    return active_turn_ms;
}

void aci_media_file_decoder::run(void* /*parameter*/)
{
    std::unique_lock lock(mutex_);
    thread_running_ = true;
    lock.unlock();
    sleep_ms(1);
    lock.lock();
    for (;;) {
        if (!is_open_locked() || stop_request_) {
            thread_running_ = false;
            return;
        }
        int wait_ms = active_turn_ms;
        if (!audio_device_manager::instance().is_any_device_running()) {
            output_active_ = false;
            queue_.clear();
            wait_ms = idle_turn_ms;
        } else {
            output_active_ = true;
            wait_ms = produce_block();
        }
        lock.unlock();
        sleep_ms(wait_ms);
        lock.lock();
    }
}

bool aci_media_file_decoder::get_audio_waveform(const std::string& base_path, double density,
                                                std::shared_ptr<media::audio_waveform>& waveform, bool& complete)
{
    if (!open_clip(base_path, false))
        return false;
    stop_thread();
    std::lock_guard lock(mutex_);
    if (!is_open_locked() || density <= 0.0)
        return false;
    const int64_t step = std::max<int64_t>(1, static_cast<int64_t>(441.0 / density));
    const uint32_t channels = format_.channels;
    const uint32_t bytes = format_.bytes_per_sample;
    const uint64_t frame_bytes = uint64_t{bytes} * channels;
    // The info text may claim more frames than the data file holds: the overview covers only frames there.
    std::error_code size_error;
    const uintmax_t data_bytes = std::filesystem::file_size(base_path + ".acd", size_error);
    const int64_t data_frames = size_error ? 0 : static_cast<int64_t>(data_bytes / frame_bytes);
    const int64_t frames = std::min(format_.frame_count, data_frames);
    const int64_t points = frames / step;
    auto out = std::make_shared<media::audio_waveform>();
    out->channels = static_cast<int32_t>(channels);
    out->samples.assign(static_cast<size_t>(points) * channels, 0.0f);

    // Chunks of whole frames, about one second each but at most 1 MiB (or one frame).
    const int64_t chunk_limit = std::max<int64_t>(1, static_cast<int64_t>((uint64_t{1} << 20) / frame_bytes));
    const int64_t chunk_frames = std::clamp<int64_t>(std::min<int64_t>(format_.sample_rate, frames), 1, chunk_limit);
    std::vector<uint8_t> chunk(frames > 0 ? static_cast<size_t>(static_cast<uint64_t>(chunk_frames) * frame_bytes) : 0);
    data_.clear();
    data_.seekg(0);
    for (int64_t frame = 0; frame < frames && data_.good();) {
        const uint64_t got = read_data_from_stream_file(chunk.data(), chunk.size());
        const int64_t got_frames = static_cast<int64_t>(got / frame_bytes);
        for (int64_t k = 0; k < got_frames; ++k) {
            const int64_t f = frame + k;
            if (f % step != 0 || f / step >= points)
                continue;
            for (uint32_t c = 0; c < channels; ++c) {
                const uint8_t* s = chunk.data() + static_cast<uint64_t>(k) * frame_bytes + uint64_t{c} * bytes;
                float value = 0.0f;
                if (bytes == 4 && format_.is_float)
                    std::memcpy(&value, s, 4);
                else if (bytes == 4) {
                    int32_t v;
                    std::memcpy(&v, s, 4);
                    value = static_cast<float>(v / 2147483648.0);
                }
                out->samples[static_cast<size_t>(c * points + f / step)] = value;
            }
        }
        if (got_frames == 0)
            break;
        frame += got_frames;
    }
    waveform = std::move(out);
    complete = format_.is_float;
    return true;
}

bool load_audio_waveform(const std::string& media_path, double density,
                         std::shared_ptr<media::audio_waveform>& waveform, bool& is_float, double& duration,
                         uint32_t& sample_rate)
{
    const size_t dot = media_path.find_last_of('.');
    const std::string base = dot == std::string::npos ? media_path : media_path.substr(0, dot);
    std::error_code error;
    if (std::filesystem::file_size(base + ".aci", error) == 0 || error)
        return false;
    aci_media_file_decoder decoder;
    if (!decoder.get_audio_waveform(base, density, waveform, is_float))
        return false;
    duration = decoder.get_duration();
    sample_rate = decoder.get_format().sample_rate;
    return true;
}

} // namespace vesk::audio
