#include "vesk/video/vci_frame_layout.h"

#include "vesk/video/vci_info.h"

#include <algorithm>

namespace vesk::video::vci {

int64_t compute_frame_size(int32_t pixel_format, int32_t width, int32_t height)
{
    // One size table for the reader and the clip information: the information's routine is the table.
    return static_cast<int64_t>(vci_frame_size(pixel_format, width, height));
}

int32_t get_buffer_count(int64_t frame_count, int64_t frame_size)
{
    int64_t n = std::min<int64_t>(frame_count, max_buffer_count);
    if (frame_size > 0 && n * frame_size > max_pool_bytes)
        n = static_cast<int64_t>(static_cast<double>(max_pool_bytes) / static_cast<double>(frame_size) + 0.5);
    return static_cast<int32_t>(std::max<int64_t>(n, 1));
}

bool has_partial_reads(int32_t pixel_format)
{
    return pixel_format == 3 || pixel_format == 11 || pixel_format == 16;
}

int64_t get_partial_size(int32_t pixel_format, int32_t width, int32_t height, double fraction)
{
    const int64_t w = width;
    const int64_t h = height;
    if (w <= 0 || h <= 0)
        return 0;
    const int64_t s = compute_frame_size(pixel_format, width, height);
    switch (pixel_format) {
    case 11: return static_cast<int64_t>(static_cast<double>(w) * fraction) / 2 * (s / w) * 2;
    case 16:
        if (w > h)
            return static_cast<int64_t>(static_cast<double>(w) * fraction) / 2 * (s / w) * 2;
        return static_cast<int64_t>(static_cast<double>(h) * fraction) / 2 * (s / h) * 2;
    case 3: return static_cast<int64_t>(static_cast<double>(h) * fraction) / 2 * (s / h) * 2;
    case 1: return static_cast<int64_t>(static_cast<double>(h) * fraction) * w * 3;
    case 8: return static_cast<int64_t>(static_cast<double>(h) * fraction) * w * 4;
    case 30: return static_cast<int64_t>(static_cast<double>(h) * fraction) * w * 8;
    case 32: return static_cast<int64_t>(static_cast<double>(h) * fraction) * w * 6;
    default: return 0;
    }
}

bool plan_frame_read(int32_t pixel_format, int32_t width, int32_t height, int32_t frame, int32_t frames_per_file,
                     double region_start, double region_length, read_plan& plan)
{
    const int64_t frame_size = compute_frame_size(pixel_format, width, height);
    if (frames_per_file <= 0 || frame < 0 || frame_size <= 0)
        return false;
    plan.file_index = frame / frames_per_file;
    int64_t p = frame_size * (frame % frames_per_file);
    int64_t payload = frame_size;
    if (has_partial_reads(pixel_format)) {
        double s = region_start;
        double l = region_length;
        if (s + l > 1) {
            l = s + l - 1;
            s = 0;
        } else {
            l = std::min(l, 1 - s);
        }
        p += get_partial_size(pixel_format, width, height, s);
        if (l < 1)
            payload = get_partial_size(pixel_format, width, height, l);
    }
    const int64_t f = p % sector_size;
    plan.start = p - f;
    plan.data_offset = f;
    plan.needed = f + payload;
    plan.length = (plan.needed + sector_size - 1) / sector_size * sector_size;
    return true;
}

} // namespace vesk::video::vci
