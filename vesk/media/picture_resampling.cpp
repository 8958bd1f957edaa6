#include "vesk/media/picture_resampling.h"

#include "vesk/core/assert.h"

#include <algorithm>
#include <vector>

namespace vesk::media {

namespace {

// The index of a sample, checked: an index outside the picture is reported and gives the first sample.
template <class Picture>
size_t sample_index(const Picture& p, int64_t x, int64_t y, int64_t channel)
{
    VESK_ASSERT(x < p.width(), "pos_x < width_");
    VESK_ASSERT(y < p.height(), "pos_y < height_");
    VESK_ASSERT(channel < Picture::depth_, "i < depth_");
    const int64_t pos = (y * p.width() + x) * Picture::depth_ + channel;
    if (!VESK_ASSERT(pos >= 0 && pos < static_cast<int64_t>(p.size()), "pos >= 0 && pos < (int)data_.size()"))
        return 0;
    return static_cast<size_t>(pos);
}

template <class Picture>
void prepare_destination(Picture& destination, int32_t width, int32_t height)
{
    if (destination.width() != width || destination.height() != height)
        destination = Picture(width, height);
}

template <class T>
void resample_any(const picture::picture<T, 4>& source, picture::picture<T, 4>& destination, int32_t width,
                  int32_t height, resample_mode mode)
{
    prepare_destination(destination, width, height);
    const int32_t source_width = source.width();
    const int32_t source_height = source.height();
    if (width < 1 || height < 1 || source_width < 1 || source_height < 1 || source.empty())
        return;
    if (mode == resample_mode::area_average && width == source_width && height == source_height) {
        std::copy(source.data(), source.data() + source.size(), destination.data());
        return;
    }
    const double cx = static_cast<double>(source_width) / width;
    const double cy = static_cast<double>(source_height) / height;
    const T* in = source.data();
    T* out = destination.data();
    for (int32_t y = 0; y < height; ++y) {
        const int32_t sy = static_cast<int32_t>(y * cy);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = static_cast<int32_t>(x * cx);
            T* pixel = out + (static_cast<size_t>(y) * width + x) * 4;
            switch (mode) {
            case resample_mode::nearest:
                for (int c = 0; c < 4; ++c)
                    pixel[c] = in[sample_index(source, sx, sy, c)];
                break;
            case resample_mode::local_average: {
                const int32_t rx = static_cast<int32_t>(cx) / 2;
                const int32_t ry = static_cast<int32_t>(cy) / 2;
                const int32_t x0 = std::max(sx - rx, 0);
                const int32_t x1 = std::min(sx + rx, source_width - 1);
                const int32_t y0 = std::max(sy - ry, 0);
                const int32_t y1 = std::min(sy + ry, source_height - 1);
                uint64_t sum[4] = {0, 0, 0, 0};
                uint64_t count = 0;
                for (int32_t wy = y0; wy <= y1; ++wy)
                    for (int32_t wx = x0; wx <= x1; ++wx) {
                        for (int c = 0; c < 4; ++c)
                            sum[c] += in[sample_index(source, wx, wy, c)];
                        ++count;
                    }
                for (int c = 0; c < 4; ++c)
                    pixel[c] = count > 0 ? static_cast<T>(sum[c] / count) : in[sample_index(source, sx, sy, c)];
                break;
            }
            case resample_mode::area_average: {
                int32_t box_width = static_cast<int32_t>(cx);
                int32_t box_height = static_cast<int32_t>(cy);
                if (sx + box_width > source_width)
                    box_width = source_width - sx;
                if (sy + box_height > source_height)
                    box_height = source_height - sy;
                uint64_t sum[4] = {0, 0, 0, 0};
                const uint64_t count = box_width > 0 && box_height > 0
                                           ? static_cast<uint64_t>(box_width) * static_cast<uint64_t>(box_height)
                                           : 0;
                for (int32_t wy = sy; wy < sy + box_height; ++wy)
                    for (int32_t wx = sx; wx < sx + box_width; ++wx)
                        for (int c = 0; c < 4; ++c)
                            sum[c] += in[sample_index(source, wx, wy, c)];
                for (int c = 0; c < 4; ++c)
                    pixel[c] = count > 0 ? static_cast<T>(sum[c] / count) : T{0};
                break;
            }
            }
        }
    }
}

} // namespace

void resample(const picture::picture_rgba& source, picture::picture_rgba& destination, int32_t width, int32_t height,
              resample_mode mode)
{
    resample_any(source, destination, width, height, mode);
}

void resample(const picture_rgba16& source, picture_rgba16& destination, int32_t width, int32_t height,
              resample_mode mode)
{
    resample_any(source, destination, width, height, mode);
}

void shrink_in_place(picture::picture_rgba_half& target, int32_t width, int32_t height)
{
    const int32_t source_width = target.width();
    const int32_t source_height = target.height();
    picture::picture_rgba_half result(width, height);
    if (width < 1 || height < 1 || source_width < 1 || source_height < 1 || target.empty()) {
        target = std::move(result);
        return;
    }
    const double cx = static_cast<double>(source_width) / width;
    const double cy = static_cast<double>(source_height) / height;
    const Imath::half* in = target.data();
    Imath::half* out = result.data();
    for (int32_t y = 0; y < height; ++y) {
        const int32_t sy = static_cast<int32_t>(y * cy);
        const int32_t y0 = std::max(sy - 1, 0);
        const int32_t y1 = std::min(sy + 1, source_height - 1);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = static_cast<int32_t>(x * cx);
            const int32_t x0 = std::max(sx - 1, 0);
            const int32_t x1 = std::min(sx + 1, source_width - 1);
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            int count = 0;
            for (int32_t wy = y0; wy <= y1; ++wy)
                for (int32_t wx = x0; wx <= x1; ++wx) {
                    for (int c = 0; c < 4; ++c)
                        sum[c] += static_cast<float>(in[sample_index(target, wx, wy, c)]);
                    ++count;
                }
            Imath::half* pixel = out + (static_cast<size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c)
                pixel[c] =
                    count > 0 ? Imath::half(sum[c] / static_cast<float>(count)) : in[sample_index(target, sx, sy, c)];
        }
    }
    target = std::move(result);
}

void to_rgba(const picture::picture_rgb& source, picture::picture_rgba& destination)
{
    prepare_destination(destination, source.width(), source.height());
    const size_t pixels = source.size() / 3;
    const uint8_t* in = source.data();
    uint8_t* out = destination.data();
    for (size_t i = 0; i < pixels; ++i) {
        out[i * 4 + 0] = in[i * 3 + 0];
        out[i * 4 + 1] = in[i * 3 + 1];
        out[i * 4 + 2] = in[i * 3 + 2];
        out[i * 4 + 3] = 255;
    }
}

void to_rgb(const picture::picture_rgba& source, picture::picture_rgb& destination)
{
    prepare_destination(destination, source.width(), source.height());
    const size_t pixels = source.size() / 4;
    const uint8_t* in = source.data();
    uint8_t* out = destination.data();
    for (size_t i = 0; i < pixels; ++i) {
        out[i * 3 + 0] = in[i * 4 + 0];
        out[i * 3 + 1] = in[i * 4 + 1];
        out[i * 3 + 2] = in[i * 4 + 2];
    }
}

void to_yv12(const picture::picture_rgb& source, picture::picture_rgb& destination, picture::picture_rgb* scratch)
{
    picture::picture_rgb local;
    picture::picture_rgb& yuv = scratch != nullptr ? *scratch : local;
    const int32_t width = source.width();
    const int32_t height = source.height();
    if (yuv.width() != width || yuv.height() != height)
        yuv = source;
    if (destination.width() != width || destination.height() != height)
        destination = source;
    if (width < 1 || height < 1 || source.empty())
        return;

    const uint8_t* in = source.data();
    uint8_t* mid = yuv.data();
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = in + static_cast<size_t>(r) * width * 3;
        uint8_t* out_row = mid + static_cast<size_t>(height - 1 - r) * width * 3;
        for (int32_t x = 0; x < width; ++x) {
            const int b = row[x * 3 + 0];
            const int g = row[x * 3 + 1];
            const int red = row[x * 3 + 2];
            out_row[x * 3 + 0] = static_cast<uint8_t>(((25 * b + 129 * g + 66 * red + 128) >> 8) + 16);
            out_row[x * 3 + 1] = static_cast<uint8_t>(((112 * b - 74 * g - 38 * red + 128) >> 8) + 128);
            out_row[x * 3 + 2] = static_cast<uint8_t>(((112 * red - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }

    uint8_t* out = destination.data();
    const size_t luma = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < luma; ++i)
        out[i] = mid[i * 3];
    const int32_t chroma_width = width / 2;
    const int32_t chroma_height = height / 2;
    const size_t plane = static_cast<size_t>(chroma_width) * chroma_height;
    uint8_t* v_plane = out + luma;
    uint8_t* u_plane = v_plane + plane;
    for (int32_t i = 0; i < chroma_height; ++i)
        for (int32_t j = 0; j < chroma_width; ++j) {
            int u = 0;
            int v = 0;
            int count = 0;
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx) {
                    const int32_t row = 2 * i + dy;
                    const int32_t column = 2 * j + dx;
                    if (row >= height || column >= width)
                        continue;
                    const uint8_t* sample = mid + (static_cast<size_t>(row) * width + column) * 3;
                    u += sample[1];
                    v += sample[2];
                    ++count;
                }
            const size_t at = static_cast<size_t>(i) * chroma_width + j;
            v_plane[at] = static_cast<uint8_t>(v / count);
            u_plane[at] = static_cast<uint8_t>(u / count);
        }
}

} // namespace vesk::media
