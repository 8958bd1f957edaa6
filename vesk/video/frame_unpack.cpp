#include "vesk/video/frame_unpack.h"

#include "vesk/core/assert.h"

#include <cstring>

namespace vesk::video {

namespace {

int64_t round_up(int64_t value, int64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

template <int32_t Depth>
bool fill(picture::picture<uint8_t, Depth>& target, const uint8_t* source, size_t length, int32_t width, int32_t height,
          int32_t alignment)
{
    if (width < 1 || height < 1 || source == nullptr)
        return false;
    const int64_t row = int64_t{width} * Depth;
    const int64_t exact = row * height;
    int64_t source_stride = row;
    if (static_cast<int64_t>(length) > exact) {
        const int64_t a = alignment > 0 ? alignment : 1;
        const int64_t padded_width = round_up(width, a);
        if (static_cast<int64_t>(length) != padded_width * round_up(height, a) * Depth)
            return false;
        source_stride = padded_width * Depth;
    } else if (static_cast<int64_t>(length) < exact) {
        return false;
    }
    if (!target.resize(width, height))
        return false;
    uint8_t* picture_data = target.data();
    if (!VESK_ASSERT(picture_data != 0))
        return false;
    if (source_stride == row) {
        std::memcpy(picture_data, source, static_cast<size_t>(exact));
    } else {
        for (int64_t y = 0; y < height; ++y)
            std::memcpy(picture_data + y * row, source + y * source_stride, static_cast<size_t>(row));
    }
    return true;
}

template <int32_t Depth>
bool decode_animation(const uint8_t* buffer, size_t length, picture::picture<uint8_t, Depth>& target, int32_t width,
                      int32_t height)
{
    // A valid sample holds at least the chunk size, the flags and one line: anything shorter is not a frame.
    if (buffer == nullptr || length < 14 || width < 1 || height < 1)
        return false;
    if ((target.width() != width || target.height() != height) && !target.resize(width, height))
        return false;

    size_t position = 4;
    const uint16_t flags = read_be16(buffer, position, length);
    int64_t start_line = 0;
    int64_t line_count = height;
    if (flags & 0x0008) {
        start_line = read_be16(buffer, position, length);
        position += 2;
        line_count = read_be16(buffer, position, length);
        position += 2;
    }

    const int64_t row_bytes = int64_t{width} * Depth;
    const int64_t limit = row_bytes * height;
    uint8_t* pixels = target.data();
    int64_t line_start = start_line * row_bytes;
    auto outside = [limit](int64_t first, int64_t end) { return first < 0 || end > limit; };

    for (int64_t line = 0; line < line_count; ++line, line_start += row_bytes) {
        if (!VESK_ASSERT(position + 1 < length))
            return true;
        int64_t output = line_start + (int64_t{buffer[position++]} - 1) * Depth;
        for (;;) {
            if (position >= length)
                return true;
            const int8_t code = static_cast<int8_t>(buffer[position++]);
            if (code == -1)
                break;
            if (code == 0) {
                if (!VESK_ASSERT(position + 1 < length))
                    return true;
                output += (int64_t{buffer[position++]} - 1) * Depth;
                if (outside(output, output))
                    return true;
            } else if (code > 0) {
                if (outside(output, output + int64_t{code} * Depth))
                    return true;
                for (int32_t i = 0; i < code; ++i) {
                    if (!VESK_ASSERT(position + Depth < length))
                        return true;
                    const uint8_t alpha = Depth == 4 ? buffer[position++] : 0;
                    const uint8_t red = buffer[position];
                    const uint8_t green = buffer[position + 1];
                    const uint8_t blue = buffer[position + 2];
                    position += 3;
                    uint8_t* pixel = pixels + output;
                    pixel[0] = blue;
                    pixel[1] = green;
                    pixel[2] = red;
                    if constexpr (Depth == 4)
                        pixel[3] = alpha;
                    output += Depth;
                }
            } else {
                const int32_t repeat = -code;
                if (!VESK_ASSERT(position + Depth < length))
                    return true;
                const uint8_t alpha = Depth == 4 ? buffer[position++] : 0;
                const uint8_t red = buffer[position];
                const uint8_t green = buffer[position + 1];
                const uint8_t blue = buffer[position + 2];
                position += 3;
                if (outside(output, output + int64_t{repeat} * Depth))
                    return true;
                for (int32_t i = 0; i < repeat; ++i) {
                    uint8_t* pixel = pixels + output;
                    pixel[0] = blue;
                    pixel[1] = green;
                    pixel[2] = red;
                    if constexpr (Depth == 4)
                        pixel[3] = alpha;
                    output += Depth;
                }
            }
        }
    }
    return true;
}

} // namespace

bool fill_from_buffer(rgb_picture& target, const uint8_t* source, size_t length, int32_t width, int32_t height,
                      int32_t alignment)
{
    return fill(target, source, length, width, height, alignment);
}

bool fill_from_buffer(rgba_picture& target, const uint8_t* source, size_t length, int32_t width, int32_t height,
                      int32_t alignment)
{
    return fill(target, source, length, width, height, alignment);
}

uint16_t read_be16(const uint8_t* buffer, size_t& position, size_t length)
{
    if (!VESK_ASSERT(position + 2 < length))
        return 0;
    const uint16_t value = static_cast<uint16_t>((buffer[position] << 8) | buffer[position + 1]);
    position += 2;
    return value;
}

bool decode_animation_frame(const uint8_t* buffer, size_t length, rgb_picture& target, int32_t width, int32_t height)
{
    return decode_animation(buffer, length, target, width, height);
}

bool decode_animation_frame(const uint8_t* buffer, size_t length, rgba_picture& target, int32_t width, int32_t height)
{
    return decode_animation(buffer, length, target, width, height);
}

} // namespace vesk::video
