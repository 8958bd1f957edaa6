#pragma once

// Pictures: owned pixel buffers and the files that fill and store them.
//   picture<T, Depth>        this header: width, height and width x height x Depth channel values
//   picture_limits.h         the largest picture a file may ask for, checked before any allocation
//   png_io.h                 PNG in (RGB and RGBA) and out, PNG header query
//   jpeg_io.h                JPEG in (RGB; grey and CMYK files are converted)
//   tiff_io.h                TIFF in (RGBA)
//   exr_io.h                 OpenEXR in (RGBA of half floats)
//   ppm/ppm.h                binary PPM in and out, grey PGM in
//
// Every reader and writer takes a file name and a picture, returns true on success and reports a
// failure on the error log stream (never by an exception). A reader leaves the caller's picture as it
// was when it fails, unless its header says otherwise.

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

namespace vesk::picture {

// An owned pixel buffer. Pixel (x, y), channel c lies at (y * width + x) * Depth + c; channels are red,
// green, blue and, for Depth 4, alpha. Which image row is row 0 depends on the reader that filled it.
// The data holds exactly width * height * Depth values when both sizes are at least 1, and is empty
// otherwise.
// Threads: no lock; one thread owns a picture at a time.
template <class T, int32_t Depth>
class picture {
public:
    static_assert(Depth >= 1 && Depth <= 4, "a picture has one to four channels");
    using channel_type = T;
    static constexpr int32_t depth_ = Depth;

    picture() = default;

    picture(int32_t width, int32_t height) { construct(width, height); }

    // Copies width * height * Depth values from picture_data.
    picture(int32_t width, int32_t height, const T* picture_data)
    {
        construct(width, height);
        if (VESK_ASSERT(picture_data != 0) && !data_.empty())
            std::copy(picture_data, picture_data + data_.size(), data_.begin());
    }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool empty() const { return data_.empty(); }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    // Number of channel values held.
    size_t size() const { return data_.size(); }
    size_t row_size() const { return static_cast<size_t>(width_ > 0 ? width_ : 0) * Depth; }

    T get_red(int32_t x, int32_t y) const { return channel(x, y, 0); }
    T get_green(int32_t x, int32_t y) const requires(Depth >= 3) { return channel(x, y, 1); }
    T get_blue(int32_t x, int32_t y) const requires(Depth >= 3) { return channel(x, y, 2); }
    T get_alpha(int32_t x, int32_t y) const requires(Depth == 4) { return channel(x, y, 3); }

    // Sets the sizes and holds width * height * Depth values (nothing when a size is below 1): the old
    // values when the count stays, zeros otherwise. When the memory is not there the picture becomes empty (0 x 0) and the
    // result is false; the caller reports it. Sizes are not limited here: readers check what a file
    // asks for first (picture_limits.h).
    bool resize(int32_t width, int32_t height)
    {
        const size_t count = value_count(width, height);
        try {
            // Keep the buffer when the size stays, so repeated loads into one picture allocate once.
            if (count != data_.size()) {
                data_ = std::vector<T>();
                data_.resize(count);
            }
        } catch (const std::exception&) { // bad_alloc, or length_error past the largest array
            width_ = height_ = 0;
            data_ = std::vector<T>();
            return false;
        }
        width_ = width;
        height_ = height;
        return true;
    }

    // Swaps row i with row height - 1 - i for every i below height / 2.
    void flip_vertical()
    {
        if (width_ < 1 || height_ < 1)
            return;
        const size_t row = row_size();
        std::vector<T> temporary(row);
        for (int32_t i = 0; i < height_ / 2; ++i) {
            T* top = data_.data() + static_cast<size_t>(i) * row;
            T* bottom = data_.data() + static_cast<size_t>(height_ - 1 - i) * row;
            std::memcpy(temporary.data(), top, row * sizeof(T));
            std::memcpy(top, bottom, row * sizeof(T));
            std::memcpy(bottom, temporary.data(), row * sizeof(T));
        }
    }

    static size_t value_count(int64_t width, int64_t height)
    {
        if (width < 1 || height < 1)
            return 0;
        return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(Depth);
    }

private:
    void construct(int32_t width, int32_t height)
    {
        if (!resize(width, height))
            log_error << log_module("picture") << "picture - not enough memory to allocate : "
                      << static_cast<unsigned long long>((value_count(width, height) * sizeof(T)) >> 20) << "MB"
                      << log_end();
    }

    T channel(int32_t x, int32_t y, int32_t c) const
    {
        const int64_t pos = (static_cast<int64_t>(y) * width_ + x) * Depth + c;
        if (!position_checked(pos, width_, height_, Depth))
            return T{};
        // A picture with a negative size holds nothing although the product of its sizes may be positive.
        if (static_cast<uint64_t>(pos) >= data_.size())
            return T{};
        return data_[static_cast<size_t>(pos)];
    }

    // Reports a position outside the picture; such a read gives 0, never a value outside the data.
    static bool position_checked(int64_t pos, int64_t width_, int64_t height_, int64_t depth_)
    {
        return VESK_ASSERT(pos >= 0 && pos < width_ * height_ * depth_);
    }

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<T> data_;
};

using picture_rgb = picture<uint8_t, 3>;
using picture_rgba = picture<uint8_t, 4>;

} // namespace vesk::picture
