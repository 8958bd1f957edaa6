#pragma once

#include <cstdint>
#include <utility>

namespace vesk::video {

// Pixel layouts the MP4 encoder takes in (the Media Foundation subtypes of the first platform).
enum class mp4_input_format : int32_t {
    yv12 = 0,   // Y plane, then V and U planes at half size
    nv12 = 1,   // Y plane, then interleaved U and V at half size
    rgb32 = 2,  // bytes B, G, R, unused
    argb32 = 3, // bytes B, G, R, A
};

// What an MP4 encoder writes and takes in. set_frame_rate accepts 60, 50, 30, 25, 24 and the NTSC rates
// 59.94, 29.97, 23.976 (each within 0.0001); any other rate is reported and leaves the rate unchanged.
struct mp4_encoding_parameters {
    uint32_t output_width = 1920;
    uint32_t output_height = 1080;
    uint32_t input_width = 1920;
    uint32_t input_height = 1080;
    uint32_t frame_rate_numerator = 60;
    uint32_t frame_rate_denominator = 1;
    uint32_t pixel_aspect_numerator = 1;
    uint32_t pixel_aspect_denominator = 1;
    uint32_t interlace_mode = 2; // progressive
    uint32_t average_bitrate = 8000000;
    uint32_t quality = 80; // 0..100
    uint32_t gop_size = 1;
    mp4_input_format input_subtype = mp4_input_format::yv12;

    void set_frame_rate(double rate);
    void set_input_size(uint32_t width, uint32_t height)
    {
        input_width = width;
        input_height = height;
    }
    std::pair<uint32_t, uint32_t> get_input_size() const { return {input_width, input_height}; }
    void set_quality(uint32_t value) { quality = value; }
    // Fits the input size into 1920 x 1080 keeping its aspect, each side a multiple of 8; sets and returns it.
    std::pair<uint32_t, uint32_t> fit_output_size(std::pair<uint32_t, uint32_t> input_size);
};

} // namespace vesk::video
