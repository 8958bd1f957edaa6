#include "vesk/video/vc4_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vesk::video {

namespace {

uint32_t u32_at(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t u64_at(const uint8_t* p)
{
    return static_cast<uint64_t>(u32_at(p)) | static_cast<uint64_t>(u32_at(p + 4)) << 32;
}

// a x b, false when it passes 2^64.
bool multiply(uint64_t a, uint64_t b, uint64_t& result)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
        return false;
    result = a * b;
    return true;
}

double clamp01(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

uint32_t vc4_bits_per_pixel(uint32_t f)
{
    switch (f) {
    case 1:
    case 9:
    case 33: return 24;
    case 2: return 12;
    case 3:
    case 4:
    case 5:
    case 11:
    case 16: return 16;
    case 8:
    case 12:
    case 13:
    case 39: return 32;
    case 10: return 14;
    case 30:
    case 31:
    case 37: return 64;
    case 32:
    case 38: return 48;
    default: return 0;
    }
}

uint64_t vc4_header::tile_bytes() const
{
    return static_cast<uint64_t>(bits_per_pixel) * tile_size * tile_size / 8;
}

uint64_t vc4_header::level_bytes(uint32_t level) const
{
    if (level >= 8)
        return 0;
    return static_cast<uint64_t>(bits_per_pixel) * padded_widths[level] * padded_heights[level] / 8;
}

uint64_t vc4_header::level_start(uint32_t level) const
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < level && i < 8; ++i)
        sum += level_bytes(i);
    return sum;
}

bool parse_vc4_file_header(const uint8_t* bytes, size_t count, vc4_header& h)
{
    if (count < vc4_header::file_header_size || std::memcmp(bytes, "VC4 MEDIA FILE", vc4_header::magic_size) != 0)
        return false;
    h.data_offset = u32_at(bytes + 14);
    const uint8_t* p = bytes + 18;
    h.first_word = u32_at(p);
    h.tile_size = u32_at(p + 4);
    h.level_count = u32_at(p + 8);
    for (size_t i = 0; i < 8; ++i) {
        h.widths[i] = u32_at(p + 12 + 4 * i);
        h.heights[i] = u32_at(p + 44 + 4 * i);
        h.padded_widths[i] = u32_at(p + 76 + 4 * i);
        h.padded_heights[i] = u32_at(p + 108 + 4 * i);
    }
    h.video_format = u32_at(p + 140);
    h.bits_per_pixel = u32_at(p + 144);
    h.frame_size = u64_at(p + 152);
    h.frame_rate_1000 = u32_at(p + 160);
    h.frame_count = u64_at(p + 168);
    return true;
}

bool validate_vc4_header(const vc4_header& h, uint64_t file_size, std::string& reason)
{
    const uint32_t b = h.tile_size;
    if (h.first_word == 0)
        return reason = "first header word is 0", false;
    if (b < 128 || b % 2 != 0 || b > 65536)
        return reason = "tile size " + std::to_string(b), false;
    if (h.level_count < 1 || h.level_count > 8)
        return reason = "level count " + std::to_string(h.level_count), false;
    if (h.video_format == 0 || h.bits_per_pixel == 0 || h.bits_per_pixel != vc4_bits_per_pixel(h.video_format))
        return reason = "bits per pixel " + std::to_string(h.bits_per_pixel) + " for video format " +
                        std::to_string(h.video_format),
               false;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < h.level_count; ++i) {
        const uint64_t w = h.widths[i], hh = h.heights[i], pw = h.padded_widths[i], ph = h.padded_heights[i];
        if (w < b || w % 2 != 0 || hh < b || hh % 2 != 0 || pw < w || pw % b != 0 || ph < hh || ph % b != 0)
            return reason = "size of level " + std::to_string(i), false;
        uint64_t level = 0;
        if (!multiply(pw, ph, level) || !multiply(level, h.bits_per_pixel, level))
            return reason = "size of level " + std::to_string(i), false;
        sum += level / 8;
        if (sum > file_size)
            return reason = "size of level " + std::to_string(i) + " exceeds the file", false;
    }
    if (sum != h.frame_size)
        return reason = "frame size " + std::to_string(h.frame_size), false;
    if (h.frame_rate_1000 == 0)
        return reason = "frame rate 0", false;
    if (h.frame_count == 0)
        return reason = "frame count 0", false;
    if (h.frame_count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return reason = "frame count " + std::to_string(h.frame_count), false;
    uint64_t frames = 0;
    if (h.data_offset < vc4_header::file_header_size || !multiply(h.frame_count, h.frame_size, frames) ||
        frames > file_size || h.data_offset > file_size - frames)
        return reason = "frames beyond the end of the file (" + std::to_string(file_size) + " bytes)", false;
    return true;
}

vc4_read_window plan_vc4_window(const vc4_header& h, uint32_t level, double x0, double y0, double x1, double y1)
{
    vc4_read_window r;
    // A visible area outside the picture would select tiles beyond its edges: hold it to the picture.
    x0 = clamp01(x0);
    y0 = clamp01(y0);
    x1 = clamp01(x1);
    y1 = clamp01(y1);
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    r.level = std::min(level, h.level_count == 0 ? 0u : h.level_count - 1);
    const uint32_t b = std::max<uint32_t>(h.tile_size, 1);
    const uint32_t w = h.widths[r.level];
    const uint32_t hh = h.heights[r.level];
    const uint32_t m = std::max<uint32_t>(h.padded_widths[r.level] / b, 1);
    const uint32_t rows_max = std::max<uint32_t>(h.padded_heights[r.level] / b, 1) - 1;
    r.tiles_per_row = m;
    const auto px = [](uint32_t size, double f) { return static_cast<uint32_t>(size * f); };
    r.first_column = std::min(m - 1, px(w, x0) / b);
    r.first_row = std::min(rows_max, px(hh, y0) / b);
    const uint32_t last_column = std::min(m - 1, px(w, x1) / b);
    const uint32_t last_row = std::min(rows_max, px(hh, y1) / b);
    r.columns = last_column - r.first_column + 1;
    r.rows = last_row - r.first_row + 1;
    r.output_width = static_cast<int32_t>(px(w, x1)) - static_cast<int32_t>(b * r.first_column);
    r.output_height = static_cast<int32_t>(px(hh, y1)) - static_cast<int32_t>(b * r.first_row);
    return r;
}

uint32_t plan_vc4_reads(const vc4_header& h, const vc4_read_window& w, uint64_t frame, vc4_tile_read* reads,
                        uint32_t capacity)
{
    if (w.rows == 0 || w.columns == 0 || capacity == 0)
        return 0;
    const uint64_t t = h.tile_bytes();
    const uint64_t base = h.data_offset + frame * h.frame_size + h.level_start(w.level);
    if (w.columns == w.tiles_per_row) {
        reads[0] = {base + t * w.tiles_per_row * w.first_row, static_cast<uint64_t>(w.rows) * w.tiles_per_row * t, 0};
        return 1;
    }
    const uint32_t count = std::min(w.rows, capacity);
    for (uint32_t i = 0; i < count; ++i) {
        reads[i].position = base + t * (w.first_column + static_cast<uint64_t>(w.tiles_per_row) * (w.first_row + i));
        reads[i].length = t * w.columns;
        reads[i].buffer_offset = t * w.columns * i;
    }
    return count;
}

} // namespace vesk::video
