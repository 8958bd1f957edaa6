#pragma once

// How a conversion encodes the video: target codec, size limits, splitting region, frame rate and the
// settings of each codec family. Stored and passed on unchanged; their effect on the produced file is the
// conversion helper's.
//
// XML block (write_xml): "<video_encoding_params>\n", one "<tag>\nvalue\n</tag>\n" element per field in the
// order codec, max_mega_pixels, preview_max_mega_pixels, gpu_conversion, hdr_conversion, resize_quality,
// split_bb, default_frame_rate, vci_pixel_format, h264_codec, h264_key_frame_interval, h264_quality,
// h264_alpha_resolution, vc4_mipmap_levels, vc4_block_size, vc4_pixel_format, mp4_gop, mp4_quality, mp4_mbps,
// then "</video_encoding_params>\n". Integers in decimal, booleans 0 or 1, doubles as the shortest text that
// reads back exactly, split_bb as media_xml::to_xml(quad) (the quad's flag is not stored).
// read_xml also takes the older root "video_conversion_params" (closed by either name); elements in any
// order, unknown tokens skipped, absent elements keep their values; conventions of media_xml.h.
//
// Threads: a plain value.

#include "vesk/math/quad.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vesk::media {

struct video_encoding_params {
    // 1 "VCI", 2 "VCI Compressed" (H.264 or HEVC frames), 8 VC4, 10 MP4 (video_codec values).
    int32_t codec = 1;
    double max_mega_pixels = 20.0;        // size limit of converted media on a display server (0.1 to 100)
    double preview_max_mega_pixels = 0.1; // the limit on a controller (0.01 to 10)
    bool gpu_conversion = true;           // "GPU Conversion"
    bool hdr_conversion = false;          // "HDR Conversion"
    int32_t resize_quality = 2;
    math::quad split_bb;             // splitting region in normalised picture coordinates; default all
    int64_t default_frame_rate = -1; // frames per 1000 s imposed on the output; -1 "Auto-Detect"
    // 0 "Auto", 1 "RGB 4:4:4", 2 "YUV 4:2:0", 3 "YUV 4:2:2", 16 "YA16 - (4:2:0 + alpha)".
    int32_t vci_pixel_format = 16;
    int32_t h264_codec = 1;              // 1 "H264", 2 "HEVC/H265"
    int32_t h264_key_frame_interval = 1; // 1 to 300
    double h264_quality = 0.8;           // 0 to 1
    int32_t h264_alpha_resolution = 2;   // divisor of the alpha plane: 1 full, 2 half, 4 quarter
    int32_t vc4_mipmap_levels = 3;
    int32_t vc4_block_size = 128;
    int32_t vc4_pixel_format = 0;
    int32_t mp4_mbps = 8000000; // average bit rate in bits per second (shown as Mbps, 1 to 100)
    int32_t mp4_quality = 80;   // 0 (coarsest) to 100
    int32_t mp4_gop = 1;        // distance between two key frames (1 to 120)

    bool operator==(const video_encoding_params&) const = default;

    void write_xml(std::ostream& out) const;
    std::string to_xml() const;
    bool read_xml(std::istream& in);
};

} // namespace vesk::media
