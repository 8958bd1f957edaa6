#include "vesk/video/vci_media_file_decoder.h"

#include "vesk/color/chromaticities.h"
#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/cuda/cuvid_decoder_manager.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/timing/clock/clocks.h"
#include "vesk/video/h264_hw_decoder.h"
#include "vesk/video/h264_hw_decoder_record.h"
#include "vesk/video/playback_clock.h"
#include "vesk/video/vci_info.h"
#include "vesk/video/yuv_hw_converter.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace vesk::video {

namespace {

// "VCI but faster": each frame is read in 4 MiB pieces issued together.
constexpr int menu_vci_but_faster = 52;
// "VCI dual-PBO": frames are read straight into mapped GL pixel buffers.
constexpr int menu_vci_dual_pbo = 32;

int64_t now_ms()
{
    return timing::get_time_ms();
}

// The part before the last '/' or '\', and the part after it.
void split_path(const std::string& path, std::string& directory, std::string& name)
{
    const auto slash = path.find_last_of("/\\");
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t floor_mod(int64_t a, int64_t b)
{
    const int64_t r = a % b;
    return r < 0 ? r + b : r;
}

} // namespace

vci_media_file_decoder::vci_media_file_decoder() = default;

vci_media_file_decoder::vci_media_file_decoder(const std::string& path)
{
    open_read_file(path, false);
}

vci_media_file_decoder::~vci_media_file_decoder()
{
    close();
}

std::string vci_media_file_decoder::get_audio_base_path() const
{
    std::lock_guard lock(mutex_);
    return directory_.empty() ? base_name_ : directory_ + "/" + base_name_;
}

std::string vci_media_file_decoder::get_data_file_name(int32_t index) const
{
    std::lock_guard lock(mutex_);
    const std::string name = base_name_ + std::to_string(index) + ".vcd";
    return directory_.empty() ? name : directory_ + "/" + name;
}

bool vci_media_file_decoder::open_read_file(const std::string& requested, bool auto_start)
{
    close();
    std::string path = requested;
    if (path.find(".vci") == std::string::npos)
        path += ".vci";
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0)
        return false;
    {
        std::lock_guard lock(mutex_);
        auto_start_ = auto_start;
        const std::string base = path.substr(0, path.find(".vci"));
        info_path_ = base + ".vci";
        split_path(base, directory_, base_name_);
        valid_ = read_info();
        const bool h264 = clip_type_ == static_cast<int32_t>(vci_type::h264) ||
                          clip_type_ == static_cast<int32_t>(vci_type::h264_alpha);
        if (valid_ && h264) {
            valid_ = open_h264_locked();
        } else if (valid_ && clip_type_ == static_cast<int32_t>(vci_type::aci)) {
            // An audio-only description: the clock runs over its frames and the audio beside it plays; no frames
            // are read.
        } else if (valid_ && clip_type_ != static_cast<int32_t>(vci_type::uncompressed)) {
            log_warning << "vci_media_file_decoder::open_read_file : " << info_path_ << " is of clip type "
                        << clip_type_ << ", which this system does not play; record or convert the clip again"
                        << log_end{};
            valid_ = false;
        } else if (valid_) {
            vci_clip_layout layout;
            layout.info_path = info_path_;
            layout.data_file_name = [dir = directory_, base = base_name_](int32_t i) {
                const std::string name = base + std::to_string(i) + ".vcd";
                return dir.empty() ? name : dir + "/" + name;
            };
            layout.pixel_format = pixel_format_;
            layout.width = width_;
            layout.height = height_;
            layout.frame_count = frame_count_;
            layout.frames_per_file = frames_per_file_;
            valid_ = reader_.open(std::move(layout), true, config_singleton::get_menu_setting(menu_vci_but_faster));
            use_pbo_ = valid_ && pixel_format_ != 10 && config_singleton::get_menu_setting(menu_vci_dual_pbo) &&
                       yuv_hw_converter::pbo_buffer_bytes(width_, height_, pixel_format_, false) > 0;
        }
    }
    if (!valid_) {
        std::cout << "UNABLE TO READ VCI FILE" << std::endl;
        close();
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        const std::string audio_base = get_audio_base_path();
        has_audio_file_ = std::filesystem::exists(audio_base + ".aci", error);
        audio_open_ = false;
        audio_refused_ = false;
        if (audio_wanted_ && has_audio_file_) {
            audio_open_ = audio_.open_clip(audio_base, true);
            audio_refused_ = !audio_open_;
            if (audio_open_) {
                audio_.set_play_mode(play_mode_);
                audio_.set_speed(speed_);
            }
        }
    }
    // The pixel-buffer path reads on the rendering thread, which holds the GL context: no reader thread.
    if (auto_start && get_codec() == static_cast<int32_t>(vci_type::uncompressed) && !get_using_pbo()) {
        reader_.start_read_ahead([this](vci_play_state& state) {
            std::lock_guard lock(mutex_);
            state = play_state_locked();
            return valid_;
        });
    }
    return true;
}

bool vci_media_file_decoder::read_info()
{
    std::ifstream in(info_path_, std::ios::binary);
    // An information file that exists but cannot be read is a failed open, not an empty clip.
    if (!in.is_open()) {
        log_warning << "vci_media_file_decoder::read_info : cannot read " << info_path_
                    << "; check that the file is readable" << log_end{};
        return false;
    }
    vci_info info;
    info.read(in);
    clip_type_ = info.vci_type;
    chromaticities_ = info.color_info;
    primaries_ = static_cast<int32_t>(color::primaries_from_chromaticities(chromaticities_));
    // A rate the clock cannot run at (0, negative, not a number, beyond any camera) keeps the default.
    if (std::isfinite(info.frame_rate) && info.frame_rate > 0 && info.frame_rate <= 10000)
        frame_rate_ = info.frame_rate;
    if (clip_type_ == static_cast<int32_t>(vci_type::uncompressed)) {
        pixel_format_ = info.video_format;
        width_ = info.video_width;
        height_ = info.video_height;
        original_width_ = info.original_video_width;
        original_height_ = info.original_video_height;
        frame_count_ = info.frame_count;
        data_file_count_ = info.vcd_count;
        frames_per_file_ = info.video_max_block_length;
        if (info.split_parameters) {
            has_split_ = true;
            const auto& s = *info.split_parameters;
            split_window_ = {s.video_width,   s.video_height,   s.stream_width,
                             s.stream_height, s.stream_start_x, s.stream_start_y};
        }
    } else if (clip_type_ == static_cast<int32_t>(vci_type::aci)) {
        frame_count_ = info.get_frame_count();
    } else {
        frame_count_ = info.get_frame_count();
        width_ = info.get_video_width();
        height_ = info.get_video_height();
        original_width_ = info.original_video_width;
        original_height_ = info.original_video_height;
        data_file_count_ = info.vcd_count;
        if (clip_type_ == static_cast<int32_t>(vci_type::h264) ||
            clip_type_ == static_cast<int32_t>(vci_type::h264_alpha)) {
            pixel_format_ = clip_type_ == static_cast<int32_t>(vci_type::h264) ? 1 : 8;
            if (info.h264_info) {
                h264_format_ = info.h264_info->format;
                h264_offsets_ = info.h264_info->frame_offsets;
            }
        }
    }
    if (out_point_ < 1)
        out_point_ = frame_count_;
    if (frame_count_ < 1) {
        log_warning << "vci_media_file_decoder::read_info : " << info_path_
                    << " describes no frames; record the clip again" << log_end{};
        return false;
    }
    return true;
}

bool vci_media_file_decoder::open_h264_locked()
{
    const h264_format_block format = h264_format_block::from_bytes(h264_format_);
    if (!format.is_usable() || format.display_width() != width_ || format.display_height() != height_) {
        log_warning << "vci_media_file_decoder::open_h264 : the format block of " << info_path_
                    << " describes no picture the decoder can show (coded " << format.coded_width << "x"
                    << format.coded_height << ", shown " << format.display_width() << "x" << format.display_height()
                    << "); convert the clip again" << log_end{};
        return false;
    }
    auto* pool = gl::cuda::cuvid_decoder_manager::instance();
    // A decoder still held finishes its request on the old stream before that stream is replaced.
    if (h264_decoder_)
        pool->release_decoder(std::move(h264_decoder_));
    const std::string data_path = get_data_file_name(0);
    {
        std::lock_guard read(h264_read_mutex_);
        h264_stream_.close();
        h264_stream_.clear();
        h264_stream_.open(data_path, std::ios::binary);
        if (!h264_stream_.is_open()) {
            log_warning << "vci_media_file_decoder::open_h264 : cannot open the data file " << data_path << " of "
                        << info_path_ << "; check that it lies beside the clip information" << log_end{};
            return false;
        }
    }
    const platform::nvidia::cuvid_decoder_parameters key{format.coded_width,
                                                         format.coded_height,
                                                         width_,
                                                         height_,
                                                         format.codec,
                                                         clip_type_ == static_cast<int32_t>(vci_type::h264_alpha)};
    h264_decoder_ = pool->get_decoder<h264_hw_decoder>(key);
    if (!h264_decoder_ || !h264_decoder_->is_valid()) {
        log_warning << "vci_media_file_decoder::open_h264 : no H.264 decoder for " << info_path_ << " ("
                    << format.coded_width << "x" << format.coded_height << "); the clip stays closed" << log_end{};
        return false;
    }
    h264_decoder_->set_source_name(data_path);
    last_uploaded_frame_ = -1;
    return true;
}

void vci_media_file_decoder::close_h264_locked()
{
    // Parking finishes the request in flight, which reads the stream: the stream closes only afterwards.
    if (h264_decoder_)
        gl::cuda::cuvid_decoder_manager::instance()->release_decoder(std::move(h264_decoder_));
    std::lock_guard read(h264_read_mutex_);
    h264_stream_.close();
    h264_stream_.clear();
    h264_offsets_.clear();
    h264_format_ = {};
    last_uploaded_frame_ = -1;
}

void vci_media_file_decoder::close()
{
    reader_.close();
    std::lock_guard lock(mutex_);
    close_locked();
}

void vci_media_file_decoder::close_locked()
{
    close_h264_locked();
    if (pbo_) {
        pbo_->release_write_buffer();
        pbo_->destroy();
        pbo_.reset();
    }
    pbo_shape_ = {};
    use_pbo_ = false;
    if (audio_open_)
        audio_.close();
    audio_open_ = false;
    audio_refused_ = false;
    has_audio_file_ = false;
    info_path_.clear();
    directory_.clear();
    base_name_.clear();
    current_frame_ = 0;
    last_delivered_frame_ = -1;
    frames_per_file_ = 0;
    in_point_ = 0;
    out_point_ = 0;
    frame_rate_ = 29.97;
    speed_ = 1.0;
    region_start_ = 0.0;
    region_length_ = 1.0;
    width_ = height_ = original_width_ = original_height_ = 0;
    frame_count_ = 0;
    data_file_count_ = 0;
    play_mode_ = 0;
    clip_type_ = 1;
    pixel_format_ = -1;
    valid_ = false;
    has_split_ = false;
    split_window_ = {};
}

bool vci_media_file_decoder::is_open() const
{
    std::lock_guard lock(mutex_);
    return valid_;
}

bool vci_media_file_decoder::reads_unbuffered() const
{
    return reader_.direct();
}

uint64_t vci_media_file_decoder::get_bytes_read() const
{
    return reader_.bytes_read();
}

bool vci_media_file_decoder::get_using_pbo() const
{
    std::lock_guard lock(mutex_);
    return use_pbo_;
}

int64_t vci_media_file_decoder::get_frame_size() const
{
    std::lock_guard lock(mutex_);
    return vci::compute_frame_size(pixel_format_, width_, height_);
}

int32_t vci_media_file_decoder::get_buffer_count() const
{
    std::lock_guard lock(mutex_);
    return vci::get_buffer_count(frame_count_, vci::compute_frame_size(pixel_format_, width_, height_));
}

vci_play_state vci_media_file_decoder::play_state_locked() const
{
    vci_play_state s;
    s.current_frame = current_frame_;
    s.in_point = in_point_;
    s.out_point = out_point_;
    s.speed = speed_;
    s.play_mode = play_mode_;
    s.auto_start = auto_start_;
    return s;
}

// --- Clock and play modes ------------------------------------------------------------------------------------

int64_t vci_media_file_decoder::clock_frame_locked(bool exact) const
{
    const int64_t frame =
        playback_clock_frame(clock_start_frame_, now_ms() - clock_start_ms_, frame_rate_ * 1000.0, speed_);
    return exact ? frame : display_frame_locked(frame, false);
}

void vci_media_file_decoder::restart_clock_locked(int64_t frame)
{
    clock_start_ms_ = now_ms();
    clock_start_frame_ = frame;
}

int64_t vci_media_file_decoder::display_frame_locked(int64_t frame, bool no_bounce) const
{
    const int64_t c = frame_count_;
    const int64_t in = in_point_;
    const int64_t out = out_point_;
    if (c > 0) {
        switch (play_mode_) {
        case 0: {
            const int64_t len = (out > 0 && out < c && in < out) ? out - in + 1 : c - in;
            if (len > 0)
                frame = frame < 0 ? out - floor_mod(-frame - 1, len) : floor_mod(frame, len) + in;
            break;
        }
        case 2:
        case 3: {
            const int64_t len = (out > 0 && out <= c && in < out) ? out - in + 1 : c - in;
            if (len > 0) {
                int64_t m = frame < 0 ? -frame - 1 : frame;
                if (!no_bounce) {
                    const int64_t q = m / len;
                    const int64_t r = m % len;
                    m = q % 2 == 0 ? r : len - r - 1;
                }
                frame = frame < 0 ? out - m : m + in;
            }
            break;
        }
        case 1:
            frame = frame < 0 ? frame + out + 1 : frame + in;
            frame = std::clamp(frame, in, std::max(in, out));
            break;
        default: break;
        }
    }
    if (frame >= c)
        frame = c - 1;
    if (frame < 0)
        frame = 0;
    VESK_ASSERT(frame >= 0 && frame < c, "frame >= 0 && frame < video_length_");
    return frame;
}

int64_t vci_media_file_decoder::get_display_frame(int64_t frame, bool no_bounce) const
{
    std::lock_guard lock(mutex_);
    return display_frame_locked(frame, no_bounce);
}

int64_t vci_media_file_decoder::get_frame(bool exact) const
{
    std::lock_guard lock(mutex_);
    return clock_frame_locked(exact);
}

double vci_media_file_decoder::get_frame_phase() const
{
    std::lock_guard lock(mutex_);
    if (speed_ == 0)
        return 0.0;
    return playback_clock_phase(now_ms() - clock_start_ms_, frame_rate_ * 1000.0, speed_);
}

void vci_media_file_decoder::set_frame(int64_t frame, bool exact)
{
    std::lock_guard lock(mutex_);
    if (frame_count_ > 0 && !exact)
        frame = display_frame_locked(frame, false);
    if (frame_count_ > 0)
        sync_audio_locked(static_cast<double>(display_frame_locked(frame, true)) / frame_rate_);
    const int64_t drift = std::llabs(clock_frame_locked(exact) - frame);
    if (drift > 2)
        restart_clock_locked(frame);
}

void vci_media_file_decoder::set_speed(double speed)
{
    std::lock_guard lock(mutex_);
    if (speed < 0 && speed != speed_ && current_frame_ == 0)
        current_frame_ = -1;
    // The clock goes on from where it stands at the old speed.
    const int64_t at = clock_frame_locked(true);
    speed_ = speed;
    if (audio_open_)
        audio_.set_speed(speed);
    restart_clock_locked(speed == 0 || current_frame_ == -1 ? current_frame_ : at);
}

double vci_media_file_decoder::get_speed() const
{
    std::lock_guard lock(mutex_);
    return speed_;
}

bool vci_media_file_decoder::is_playing() const
{
    std::lock_guard lock(mutex_);
    return speed_ != 0;
}

void vci_media_file_decoder::stop()
{
    set_speed(0.0);
    std::lock_guard lock(mutex_);
    current_frame_ = 0;
    if (audio_open_)
        audio_.stop();
}

void vci_media_file_decoder::step_backward(int frames)
{
    std::lock_guard lock(mutex_);
    current_frame_ -= frames;
    restart_clock_locked(current_frame_);
}

void vci_media_file_decoder::step_forward(int frames)
{
    std::lock_guard lock(mutex_);
    current_frame_ += frames;
    restart_clock_locked(current_frame_);
}

void vci_media_file_decoder::seek(double position)
{
    std::lock_guard lock(mutex_);
    // A position outside 0..1 (a rounding slip, a hostile show file) goes to the nearest end instead of a frame
    // outside the clip.
    VESK_ASSERT(position >= 0, "seek >= 0");
    VESK_ASSERT(position <= 1., "seek <= 1.");
    if (!(position >= 0))
        position = 0;
    position = std::min(position, 1.0);
    current_frame_ = static_cast<int32_t>((frame_count_ - 1) * position);
    if (audio_open_)
        audio_.seek(position);
    restart_clock_locked(current_frame_);
}

double vci_media_file_decoder::get_position() const
{
    std::lock_guard lock(mutex_);
    return frame_count_ < 2 ? 0.0 : static_cast<double>(current_frame_) / (frame_count_ - 1);
}

void vci_media_file_decoder::seek_time(double seconds)
{
    const double d = get_duration();
    seek(d > 0 ? seconds / d : 0.0);
}

double vci_media_file_decoder::get_time() const
{
    return get_duration() * get_position();
}

bool vci_media_file_decoder::is_loop() const
{
    std::lock_guard lock(mutex_);
    return play_mode_ != 1;
}

void vci_media_file_decoder::set_loop(bool loop)
{
    std::lock_guard lock(mutex_);
    play_mode_ = loop ? 0 : 1;
}

void vci_media_file_decoder::set_in_point(int frame)
{
    std::lock_guard lock(mutex_);
    if (audio_open_ && frame_rate_ > 0)
        audio_.set_audio_in_point(static_cast<int64_t>(frame / frame_rate_ * audio_.get_frame_rate()), !has_video());
    in_point_ = frame;
}

void vci_media_file_decoder::set_out_point(int frame)
{
    std::lock_guard lock(mutex_);
    if (audio_open_ && frame_rate_ > 0)
        audio_.set_audio_out_point(static_cast<int64_t>(frame / frame_rate_ * audio_.get_frame_rate()), !has_video());
    out_point_ = frame;
}

int vci_media_file_decoder::get_in_point() const
{
    std::lock_guard lock(mutex_);
    return in_point_;
}

int vci_media_file_decoder::get_out_point() const
{
    std::lock_guard lock(mutex_);
    return out_point_;
}

bool vci_media_file_decoder::touch_files()
{
    std::lock_guard lock(mutex_);
    if (!valid_)
        return false;
    bool all = data_file_count_ > 0;
    for (int32_t i = 0; i < data_file_count_; ++i) {
        const std::string name = get_data_file_name(i);
        std::cout << name << std::endl;
        overlapped_file file;
        all = file.open(name, true) && all;
    }
    return all;
}

double vci_media_file_decoder::get_frame_rate() const
{
    std::lock_guard lock(mutex_);
    return frame_rate_;
}

void vci_media_file_decoder::set_frame_rate(double rate)
{
    std::lock_guard lock(mutex_);
    frame_rate_ = rate;
}

int vci_media_file_decoder::get_frame_count() const
{
    std::lock_guard lock(mutex_);
    return frame_count_;
}

double vci_media_file_decoder::get_duration() const
{
    std::lock_guard lock(mutex_);
    return frame_rate_ > 0 ? frame_count_ / frame_rate_ : 0.0;
}

bool vci_media_file_decoder::has_video() const
{
    std::lock_guard lock(mutex_);
    return clip_type_ == 1 || clip_type_ == 2 || clip_type_ == 3;
}

int vci_media_file_decoder::get_width() const
{
    std::lock_guard lock(mutex_);
    if (pixel_format_ == 11 || (pixel_format_ == 16 && height_ < width_))
        return banded_side_locked(width_);
    return width_;
}

int vci_media_file_decoder::get_height() const
{
    std::lock_guard lock(mutex_);
    if (pixel_format_ == 3 || (pixel_format_ == 16 && height_ >= width_))
        return banded_side_locked(height_);
    return height_;
}

int vci_media_file_decoder::get_display_width() const
{
    std::lock_guard lock(mutex_);
    return original_width_;
}

int vci_media_file_decoder::get_display_height() const
{
    std::lock_guard lock(mutex_);
    return original_height_;
}

int vci_media_file_decoder::get_codec() const
{
    std::lock_guard lock(mutex_);
    return clip_type_;
}

void vci_media_file_decoder::set_pixel_format(int format)
{
    std::lock_guard lock(mutex_);
    pixel_format_ = format;
}

int vci_media_file_decoder::get_pixel_format() const
{
    std::lock_guard lock(mutex_);
    return pixel_format_;
}

void vci_media_file_decoder::set_play_mode(int mode)
{
    std::lock_guard lock(mutex_);
    play_mode_ = mode;
    audio_.set_play_mode(mode);
}

int vci_media_file_decoder::get_play_mode() const
{
    std::lock_guard lock(mutex_);
    return play_mode_;
}

bool vci_media_file_decoder::get_auto_start() const
{
    std::lock_guard lock(mutex_);
    return auto_start_;
}

void vci_media_file_decoder::set_auto_start(bool on)
{
    std::string path;
    {
        std::lock_guard lock(mutex_);
        if (on == auto_start_)
            return;
        path = info_path_;
    }
    close();
    {
        std::lock_guard lock(mutex_);
        auto_start_ = on;
    }
    if (!path.empty())
        open_read_file(path, on);
}

bool vci_media_file_decoder::has_audio() const
{
    std::lock_guard lock(mutex_);
    return has_audio_file_ || clip_type_ == static_cast<int32_t>(vci_type::aci);
}

int vci_media_file_decoder::get_audio_channel_count() const
{
    return audio_.get_audio_channel_count();
}

double vci_media_file_decoder::get_volume() const
{
    std::lock_guard lock(mutex_);
    return audio_open_ ? audio_.get_volume() : 0.0;
}

void vci_media_file_decoder::set_volume(double volume)
{
    std::string path;
    bool auto_start = false;
    {
        std::lock_guard lock(mutex_);
        const bool open_it = volume > 0 && !audio_open_;
        const bool close_it = volume <= 0 && audio_open_;
        audio_wanted_ = volume > 0;
        // Reopening restarts the clip: only when the audio really opens or closes, not for a clip without any or
        // with one that failed to open (the layer sets the volume every frame).
        if (valid_ && ((open_it && has_audio_file_ && !audio_refused_) || close_it)) {
            path = info_path_;
            auto_start = auto_start_;
        }
    }
    if (!path.empty())
        open_read_file(path, auto_start);
    audio_.set_volume(volume);
}

media::channel_map vci_media_file_decoder::get_output_channel_map() const
{
    return audio_.get_output_channel_map();
}

void vci_media_file_decoder::set_output_channel_map(const media::channel_map& map)
{
    audio_.set_output_channel_map(map);
}

media::channel_map vci_media_file_decoder::get_channel_gain_map() const
{
    return audio_.get_channel_gain_map();
}

void vci_media_file_decoder::set_channel_gain_map(const media::channel_map& map)
{
    audio_.set_channel_gain_map(map);
}

double vci_media_file_decoder::get_audio_sync_tolerance() const
{
    return audio_sync_tolerance_.load();
}

void vci_media_file_decoder::set_audio_sync_tolerance(double seconds)
{
    audio_sync_tolerance_.store(seconds);
}

void vci_media_file_decoder::sync_audio_locked(double seconds)
{
    if (!audio_open_ || frame_count_ <= 0 || !(frame_rate_ > 0))
        return;
    if (std::fabs(seconds - audio_.get_time()) > audio_sync_tolerance_.load())
        audio_.seek_time(seconds);
}

// --- Visible area and read region ----------------------------------------------------------------------------

void vci_media_file_decoder::set_visible_area(double x0, double y0, double x1, double y1)
{
    double start = 0.0;
    double length = 1.0;
    {
        std::lock_guard lock(mutex_);
        // H.264 clips are decoded whole.
        if (clip_type_ != static_cast<int32_t>(vci_type::uncompressed))
            return;
        if (std::fabs(x1 - x0) < 0.001 || std::fabs(y1 - y0) < 0.001) {
            start = 0.5;
            length = 0.01;
        } else {
            const int32_t f = pixel_format_;
            const bool by_columns = f == 11 || (f == 16 && width_ > height_);
            const bool by_rows = (f == 16 && width_ <= height_) || f == 1 || f == 3 || f == 8 || f == 30 || f == 32;
            if (by_columns) {
                if (x0 >= 0 && x0 < 1)
                    start = x0;
                if (x0 < x1 && x1 < 2)
                    length = x1 - x0;
            } else if (by_rows) {
                if (y0 >= 0 && y0 < 1)
                    start = y0;
                if (y0 < y1 && y1 < 2)
                    length = y1 - y0;
            }
        }
    }
    set_read_region(start, length);
}

void vci_media_file_decoder::set_read_region(double start, double length)
{
    std::lock_guard lock(mutex_);
    const double n = pixel_format_ == 16 ? std::max(width_, height_) : height_;
    const auto e = static_cast<int64_t>(n * length);
    if (has_split_) {
        start = 0;
        length = 1;
    }
    if (e < 16) {
        if (n <= 16) {
            start = 0;
            length = 1;
        } else {
            length = std::min(16 / n, 1.0);
            if (start + length > 1)
                start = std::max(1 - length, 0.0);
        }
    }
    if (start == region_start_ && length == region_length_)
        return;
    region_start_ = start;
    region_length_ = length;
    last_delivered_frame_ = -1;
    reader_.set_read_region(start, length);
}

bool vci_media_file_decoder::has_stream_window() const
{
    std::lock_guard lock(mutex_);
    if (has_split_)
        return true;
    const int32_t f = pixel_format_;
    return (f == 3 || f == 11 || f == 16) &&
           (std::fabs(region_start_) > 0.001 || std::fabs(region_length_ - 1) > 0.001);
}

media::stream_window vci_media_file_decoder::get_stream_window() const
{
    std::lock_guard lock(mutex_);
    const bool partial = std::fabs(region_start_) > 0.001 || std::fabs(region_length_ - 1) > 0.001;
    if (!has_split_ && partial) {
        if (pixel_format_ == 11 || (pixel_format_ == 16 && height_ < width_))
            return {width_,
                    height_,
                    static_cast<int32_t>(width_ * region_length_),
                    height_,
                    static_cast<int32_t>(width_ * region_start_),
                    0};
        return {width_, height_,
                width_, static_cast<int32_t>(height_ * region_length_),
                0,      static_cast<int32_t>(height_ * region_start_)};
    }
    return has_split_ ? split_window_ : media::stream_window{};
}

// --- Frame delivery ------------------------------------------------------------------------------------------

mem_buffer* vci_media_file_decoder::acquire_locked(int32_t frame)
{
    return reader_.acquire_frame_buffer(frame, play_state_locked());
}

void vci_media_file_decoder::upload_shape(int32_t& w, int32_t& h, bool& rotated) const
{
    // Turned formats (11, and 16 wider than high) are stored column by column.
    w = width_;
    h = height_;
    rotated = false;
    if (pixel_format_ == 11) {
        w = height_;
        h = banded_side_locked(width_);
    } else if (pixel_format_ == 3) {
        h = banded_side_locked(height_);
    } else if (pixel_format_ == 16 && height_ < width_) {
        w = banded_side_locked(width_);
        rotated = true;
    } else if (pixel_format_ == 16) {
        h = banded_side_locked(height_);
    }
}

int32_t vci_media_file_decoder::banded_side_locked(int32_t side) const
{
    // A band of these formats is read in whole pairs of rows (or columns): the texture holds exactly what was
    // read, never a row the read did not reach.
    if (region_length_ >= 1)
        return side;
    return static_cast<int32_t>(side * region_length_) / 2 * 2;
}

bool vci_media_file_decoder::upload_frame(gl::texture_rectangle& target, const mem_buffer& buffer)
{
    int32_t w = 0;
    int32_t h = 0;
    bool rotated = false;
    upload_shape(w, h, rotated);
    if (!converter_)
        converter_ = std::make_unique<yuv_hw_converter>();
    const int32_t primaries = primaries_;
    converter_->upload_and_convert(target, buffer.frame_data(), w, h, pixel_format_, 0, primaries, rotated);
    return target.is_valid();
}

bool vci_media_file_decoder::get_frame_texture(gl::texture_rectangle& target, int frame, bool force)
{
    std::lock_guard lock(mutex_);
    if (!valid_)
        return false;
    const auto c = static_cast<int32_t>(display_frame_locked(frame, false));
    if (c == last_delivered_frame_ && target.is_valid() && !force)
        return false;
    current_frame_ = c;
    sync_audio_locked(get_time());
    if (clip_type_ == static_cast<int32_t>(vci_type::aci))
        return false; // an audio-only description has no pictures
    if (clip_type_ != static_cast<int32_t>(vci_type::uncompressed)) {
        const bool delivered = get_texture_h264(target, c);
        if (delivered)
            last_delivered_frame_ = c;
        return delivered;
    }
    if (use_pbo_) {
        const bool delivered = get_texture_pbo(target, c);
        if (delivered)
            last_delivered_frame_ = c;
        return delivered;
    }
    mem_buffer* buffer = acquire_locked(c);
    if (buffer == nullptr)
        return false; // the texture keeps the last frame delivered
    const bool uploaded = upload_frame(target, *buffer);
    reader_.release(buffer);
    if (uploaded)
        last_delivered_frame_ = c;
    return uploaded;
}

bool vci_media_file_decoder::get_texture_pbo(gl::texture_rectangle& target, int32_t frame)
{
    int32_t w = 0;
    int32_t h = 0;
    bool rotated = false;
    upload_shape(w, h, rotated);
    w = std::min(w, yuv_hw_converter::max_side);
    h = std::min(h, yuv_hw_converter::max_side);
    if (w <= 0 || h <= 0)
        return false;
    if (!converter_)
        converter_ = std::make_unique<yuv_hw_converter>();
    if (!pbo_)
        pbo_ = std::make_unique<gl::texture_pbo>();
    // The ring is (re)made before a buffer is mapped: remaking it after a read would lose the frame.
    const std::array<int32_t, 3> shape{w, h, pixel_format_};
    if (shape != pbo_shape_ || !pbo_->is_ready()) {
        converter_->upload_to_pbo(*pbo_, w, h, pixel_format_, rotated);
        pbo_shape_ = shape;
    }
    if (pbo_->is_write_buffer_locked()) {
        log_info << "PBO - buffer locked" << log_end{};
        return false;
    }
    void* destination = pbo_->get_write_buffer();
    if (!VESK_ASSERT(destination != nullptr, "buffer_data != 0")) {
        log_info << "PBO - no write buffer available" << log_end{};
        return false;
    }
    int64_t offset = 0;
    const bool whole = reader_.read_frame_into(
        frame, destination, yuv_hw_converter::pbo_buffer_bytes(w, h, pixel_format_, rotated), offset);
    pbo_->set_upload_offset(static_cast<uint32_t>(offset));
    pbo_->release_write_buffer();
    // A failed or short read is never uploaded: the texture keeps the last whole frame.
    if (!whole)
        return false;
    const int32_t primaries = primaries_;
    converter_->upload_and_convert_pbo(target, *pbo_, w, h, pixel_format_, 0, primaries, rotated);
    return target.is_valid();
}

bool vci_media_file_decoder::get_texture_h264(gl::texture_rectangle& target, int32_t frame)
{
    if ((frame == last_uploaded_frame_ && target.is_valid()) || !h264_decoder_)
        return false;
    std::lock_guard read(h264_read_mutex_);
    // The next frame in the direction of play is decoded ahead.
    const int32_t direction = frame - last_uploaded_frame_ > 0 ? 1 : -1;
    const auto next = display_frame_locked(static_cast<int64_t>(frame) + direction - in_point_, false);
    const auto offset = [this](int64_t n) {
        return n >= 0 && static_cast<size_t>(n) < h264_offsets_.size() ? h264_offsets_[static_cast<size_t>(n)]
                                                                       : uint64_t{0};
    };
    const bool ok = h264_decoder_->get_texture(target, &h264_stream_, offset(frame), offset(next));
    if (ok)
        last_uploaded_frame_ = frame;
    else
        log_info << "H264 VCI get_texture not ready" << log_end{};
    return ok && target.is_valid();
}

bool vci_media_file_decoder::get_frame_texture_at(gl::texture_rectangle& target, double position)
{
    int frame = 0;
    {
        std::lock_guard lock(mutex_);
        if (!valid_)
            return false;
        frame = static_cast<int>((frame_count_ - 1) * position);
    }
    return get_frame_texture(target, frame, false);
}

bool vci_media_file_decoder::get_current_frame_texture(gl::texture_rectangle& target)
{
    if (!is_open())
        return false;
    return get_frame_texture(target, static_cast<int>(get_frame(true)), false);
}

bool vci_media_file_decoder::get_frame_rgba_picture(picture::picture_rgba& target, int index)
{
    std::lock_guard lock(mutex_);
    if (!valid_ || clip_type_ != static_cast<int32_t>(vci_type::uncompressed))
        return false;
    const auto frame = static_cast<int32_t>(index < 0 ? clock_frame_locked(true) : index);
    mem_buffer* buffer = acquire_locked(static_cast<int32_t>(display_frame_locked(frame, false)));
    if (buffer == nullptr)
        return false;
    bool done = false;
    if ((pixel_format_ == 8 || pixel_format_ == 12) && target.resize(width_, height_)) {
        std::memcpy(target.data(), buffer->frame_data(), target.size());
        done = true;
    }
    reader_.release(buffer);
    return done;
}

bool vci_media_file_decoder::get_frame_rgb_picture(picture::picture_rgb& target, int index)
{
    std::lock_guard lock(mutex_);
    if (!valid_ || clip_type_ != static_cast<int32_t>(vci_type::uncompressed))
        return false;
    const auto frame = static_cast<int32_t>(index < 0 ? clock_frame_locked(true) : index);
    mem_buffer* buffer = acquire_locked(static_cast<int32_t>(display_frame_locked(frame, false)));
    if (buffer == nullptr)
        return false;
    bool done = false;
    if (pixel_format_ == 1 && target.resize(width_, height_)) {
        std::memcpy(target.data(), buffer->frame_data(), target.size());
        done = true;
    }
    reader_.release(buffer);
    return done;
}

} // namespace vesk::video
