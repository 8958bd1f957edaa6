#include "vesk/video/vc4_media_file_decoder.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/gl/texture_rectangle.h"
#include "vesk/timing/clock/clocks.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace vesk::video {

namespace {

uint8_t to_byte(double v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

// BT.601 video-range Y'CbCr (bytes) to RGB bytes.
void yuv_to_rgb(uint8_t y, uint8_t u, uint8_t v, uint8_t* rgb)
{
    const double yy = y / 256.0 - 16.0 / 256.0;
    const double uu = u / 256.0 - 0.5;
    const double vv = v / 256.0 - 0.5;
    rgb[0] = to_byte(1.164 * yy + 1.596 * vv);
    rgb[1] = to_byte(1.164 * yy - 0.391 * uu - 0.813 * vv);
    rgb[2] = to_byte(1.164 * yy + 2.018 * uu);
}

} // namespace

vc4_media_file_decoder::vc4_media_file_decoder() = default;

vc4_media_file_decoder::~vc4_media_file_decoder()
{
    close();
}

void vc4_media_file_decoder::close()
{
    file_.close();
    read_buffer_.reset();
    picture_.clear();
    header_ = {};
    requested_frame_ = drawn_frame_ = -1;
    requested_ = drawn_ = {};
    valid_ = false;
    clock_start_ms_ = 0;
    clock_start_frame_ = 0;
    speed_ = 0.0;
}

bool vc4_media_file_decoder::open_file(const std::string& path)
{
    close();
    std::ifstream in(path, std::ios::binary);
    uint8_t bytes[vc4_header::file_header_size] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof(bytes));
    std::error_code error;
    const uint64_t file_size = std::filesystem::file_size(path, error);
    if (!in || error || !parse_vc4_file_header(bytes, sizeof(bytes), header_)) {
        close();
        return false;
    }
    // Sizes are checked against each other and against the file before any allocation or read.
    std::string reason;
    if (!validate_vc4_header(header_, file_size, reason)) {
        log_warning << "vc4_media_file_decoder::open_file : \"" << path << "\" is not a VC4 clip this system can read ("
                    << reason << "); convert it again" << log_end{};
        close();
        return false;
    }
    const uint32_t f = header_.video_format;
    if (f != 9 && f != 3 && f != 16) {
        log_warning << "vc4_media_file_decoder::open_file : video format " << f << " of \"" << path
                    << "\" is not drawn by this decoder; convert the clip to RGB, UYVY or YA16" << log_end{};
        close();
        return false;
    }
    const uint64_t s = overlapped_file::sector_size;
    const uint64_t t = header_.tile_bytes();
    const bool aligned = header_.data_offset % s == 0 && t % s == 0;
    if (!aligned)
        log_warning << "vc4 decoder performance warning for file \"" << path
                    << "\". Block size are not aligned with hard drive sector size.\n"
                    << "Block size is : " << static_cast<unsigned long long>(t)
                    << ". Hard drive cluster size is : " << static_cast<unsigned long long>(s) << "." << log_end{};
    if (!file_.open(path, aligned)) {
        close();
        return false;
    }
    read_buffer_ = std::make_unique<mem_buffer>(static_cast<int64_t>(header_.level_bytes(0)));
    if (!read_buffer_->allocated()) {
        log_error << "vc4_media_file_decoder::open_file : not enough memory for a frame of \"" << path << "\""
                  << log_end{};
        close();
        return false;
    }
    valid_ = true;
    log_debug << "vc4 params :"
              << "\nmipmap : " << header_.level_count << "\nblock size : " << header_.tile_size
              << "\nvideo format : " << header_.video_format << log_end{};
    return true;
}

// --- Clock ---------------------------------------------------------------------------------------------------

int64_t vc4_media_file_decoder::get_display_frame(int64_t frame, bool) const
{
    const auto c = static_cast<int64_t>(header_.frame_count);
    if (c <= 0)
        return 0;
    if (loop_) {
        const int64_t r = frame % c;
        return r < 0 ? r + c : r;
    }
    return std::clamp<int64_t>(frame, 0, c - 1);
}

int64_t vc4_media_file_decoder::get_frame(bool) const
{
    const double k = std::trunc(header_.frame_rate_1000 * speed_);
    const double advance = std::trunc(static_cast<double>(timing::get_time_ms() - clock_start_ms_) * k / 1000000.0);
    const double raw = std::isfinite(advance) ? std::clamp(clock_start_frame_ + advance, -1e15, 1e15)
                                              : static_cast<double>(clock_start_frame_);
    return get_display_frame(static_cast<int64_t>(raw), false);
}

void vc4_media_file_decoder::set_frame(int64_t frame, bool)
{
    clock_start_ms_ = timing::get_time_ms();
    clock_start_frame_ = get_display_frame(frame, false);
}

void vc4_media_file_decoder::set_speed(double speed)
{
    set_frame(get_frame(false), false);
    speed_ = speed;
}

void vc4_media_file_decoder::stop()
{
    speed_ = 0;
    set_frame(0, false);
}

void vc4_media_file_decoder::seek(double position)
{
    if (!(position >= 0))
        position = 0;
    position = std::min(position, 1.0);
    const auto c = static_cast<int64_t>(header_.frame_count);
    set_frame(c > 0 ? static_cast<int64_t>((c - 1) * position) : 0, false);
}

double vc4_media_file_decoder::get_position() const
{
    const auto c = static_cast<int64_t>(header_.frame_count);
    return c < 2 ? 0.0 : static_cast<double>(get_frame(false)) / static_cast<double>(c - 1);
}

void vc4_media_file_decoder::seek_time(double seconds)
{
    const double d = get_duration();
    seek(d > 0 ? seconds / d : 0.0);
}

void vc4_media_file_decoder::set_frame_rate(double rate)
{
    if (std::isfinite(rate) && rate > 0 && rate < 4e6)
        header_.frame_rate_1000 = static_cast<uint32_t>(rate * 1000);
}

double vc4_media_file_decoder::get_duration() const
{
    return header_.frame_rate_1000 == 0 ? 0.0
                                        : static_cast<double>(header_.frame_count) / (header_.frame_rate_1000 / 1000.0);
}

// --- Window ----------------------------------------------------------------------------------------------------

void vc4_media_file_decoder::set_visible_area(double x0, double y0, double x1, double y1)
{
    area_[0] = std::min(x0, x1);
    area_[1] = std::min(y0, y1);
    area_[2] = std::max(x0, x1);
    area_[3] = std::max(y0, y1);
}

media::stream_window vc4_media_file_decoder::get_stream_window() const
{
    if (!valid_)
        return {};
    const uint32_t b = header_.tile_size;
    return {static_cast<int32_t>(header_.widths[drawn_.level]),
            static_cast<int32_t>(header_.heights[drawn_.level]),
            drawn_.output_width,
            drawn_.output_height,
            static_cast<int32_t>(b * drawn_.first_column),
            static_cast<int32_t>(b * drawn_.first_row)};
}

uint32_t vc4_media_file_decoder::chosen_level() const
{
    // A negative setting selects the last level, as an unsigned comparison always has.
    const double setting = config_singleton::instance()->get_mipmap_level();
    const uint32_t wanted = setting < 0 || !std::isfinite(setting) ? UINT32_MAX : static_cast<uint32_t>(setting);
    return std::min(header_.level_count - 1, wanted);
}

// --- Frames ----------------------------------------------------------------------------------------------------

void vc4_media_file_decoder::request(int32_t frame)
{
    requested_frame_ = frame;
    requested_ = plan_vc4_window(header_, chosen_level(), area_[0], area_[1], area_[2], area_[3]);
    std::vector<vc4_tile_read> reads(std::max<uint32_t>(requested_.rows, 1));
    const uint32_t count = plan_vc4_reads(header_, requested_, static_cast<uint64_t>(frame), reads.data(),
                                          static_cast<uint32_t>(reads.size()));
    std::vector<overlapped_file::piece> pieces(count);
    for (uint32_t i = 0; i < count; ++i)
        pieces[i] = {read_buffer_->storage() + reads[i].buffer_offset, reads[i].position, reads[i].length};
    if (count > 0 && !file_.issue_pieces(pieces.data(), count))
        log_warning << "vc4_media_file_decoder : reading frame " << frame << " failed (error " << file_.last_error()
                    << ")" << log_end{};
}

void vc4_media_file_decoder::draw(gl::texture_rectangle& target)
{
    const vc4_read_window& w = drawn_;
    const uint32_t b = header_.tile_size;
    const uint32_t out_w = static_cast<uint32_t>(std::max(w.output_width, 0));
    const uint32_t out_h = static_cast<uint32_t>(std::max(w.output_height, 0));
    if (out_w == 0 || out_h == 0)
        return;
    picture_.assign(static_cast<size_t>(out_w) * out_h * 4, 0);
    const uint8_t* tiles = read_buffer_->storage();
    const uint64_t t = header_.tile_bytes();
    const uint32_t f = header_.video_format;
    for (uint32_t y = 0; y < out_h; ++y) {
        const uint32_t ty = y / b, py = y % b;
        for (uint32_t x = 0; x < out_w; ++x) {
            const uint32_t tx = x / b, px = x % b;
            const uint8_t* tile = tiles + (static_cast<uint64_t>(ty) * w.columns + tx) * t;
            uint8_t* out = &picture_[(static_cast<size_t>(y) * out_w + x) * 4];
            out[3] = 255;
            if (f == 9) {
                const uint8_t* p = tile + (static_cast<uint64_t>(py) * b + px) * 3;
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            } else if (f == 3) {
                // Rows stored last row first; four bytes U, Y0, V, Y1 per pair of pixels.
                const uint8_t* p = tile + (static_cast<uint64_t>(b - 1 - py) * b + (px & ~1u)) * 2;
                yuv_to_rgb(px % 2 == 0 ? p[1] : p[3], p[0], p[2], out);
            } else {
                // 2 x 2 squares of eight bytes: four lumas, then U, V, alpha and a spare byte.
                const uint8_t* p = tile + (static_cast<uint64_t>(py / 2) * (b / 2) + px / 2) * 8;
                yuv_to_rgb(p[(py % 2) * 2 + px % 2], p[4], p[5], out);
                out[3] = p[6];
            }
        }
    }
    target.put_data(static_cast<int32_t>(out_w), static_cast<int32_t>(out_h), picture_.data(), GL_RGBA, GL_RGBA8,
                    GL_UNSIGNED_BYTE);
}

bool vc4_media_file_decoder::get_frame_texture(gl::texture_rectangle& target, int frame, bool)
{
    if (!valid_)
        return false;
    // Draw what the previous call requested.
    if (file_.pending() && requested_frame_ != drawn_frame_) {
        drawn_frame_ = requested_frame_;
        drawn_ = requested_;
        const int64_t got = file_.wait();
        const uint64_t expected = static_cast<uint64_t>(drawn_.rows) * drawn_.columns * header_.tile_bytes();
        // A short read leaves the texture as it was.
        if (got >= 0 && static_cast<uint64_t>(got) == expected)
            draw(target);
    }
    const auto c = static_cast<int64_t>(header_.frame_count);
    const int64_t wrapped = ((static_cast<int64_t>(frame) % c) + c) % c;
    if (wrapped != requested_frame_)
        request(static_cast<int32_t>(wrapped));
    return target.is_valid();
}

bool vc4_media_file_decoder::get_frame_texture_at(gl::texture_rectangle& target, double seconds)
{
    seek_time(seconds);
    return get_frame_texture(target, static_cast<int>(get_frame(false)), false);
}

bool vc4_media_file_decoder::get_current_frame_texture(gl::texture_rectangle& target)
{
    return get_frame_texture(target, static_cast<int>(get_frame(false)), false);
}

} // namespace vesk::video
