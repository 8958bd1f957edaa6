#pragma once

// The H.264 clip's own binary blocks, as the conversion helper writes them and the H.264 decoder reads
// them (the format note h264_hw_decoder_format.md beside this file shows both as tables).
//
// Format block (64 bytes, the `<format>` element of the clip information; little-endian):
//   0 codec (i32, the hardware decoder's number: 4 = H.264)   4 frame-rate numerator (u32)
//   8 frame-rate denominator (u32)   12 progressive flag (u8)   13..15 zero
//   16 coded width (i32)   20 coded height (i32)
//   24 display left, 28 top, 32 right, 36 bottom (i32 each; the shown picture is right - left by bottom - top)
//   40 chroma format (i32, 1 = 4:2:0)   44..63 zero
//
// Frame record (one per picture, at the frame offsets of the clip information; little-endian):
//   0 width in macroblocks, 4 height in macroblocks, 8 picture index, 12 field flag, 16 bottom-field flag,
//   20 second-field flag (i32 each; written for reference, not needed to decode)
//   24 L: slice data length (u32)   28 S: slice count (u32)   32 reference flag   36 intra flag (i32)
//   40 120 reserved bytes (zero)
//   160 codec-specific block of 4096 bytes: at 160 P (u32), then P bytes of parameter sets (SPS and PPS as
//       Annex B units, each behind a 00 00 00 01 start code), then zero
//   4256 L bytes of slice data: the picture's slice NAL units as Annex B units
//   4256 + L: S slice offsets (u32), each the position of a slice's start code in the slice data
//   clips with alpha only: Wa (i32), Ha (i32), then Wa × Ha alpha bytes, rows from the top (none when
//       either is 0 or below)
// Records are pictures in display order, each decodable on its own (parameter sets and an IDR or intra
// picture), so that any record can be shown after any other.
//
// Reading is bounded by the file: every length and count is checked against the bytes the file still has
// before anything is allocated or read, and every read is checked.
//
// Threads: any; a record and a stream belong to one thread at a time.

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vesk::video {

struct h264_format_block {
    static constexpr size_t size = 64;
    static constexpr int32_t chroma_420 = 1;

    int32_t codec = 4;
    uint32_t frame_rate_numerator = 0;
    uint32_t frame_rate_denominator = 0;
    bool progressive = true;
    int32_t coded_width = 0;
    int32_t coded_height = 0;
    int32_t display_left = 0;
    int32_t display_top = 0;
    int32_t display_right = 0;
    int32_t display_bottom = 0;
    int32_t chroma_format = chroma_420;

    int32_t display_width() const { return display_right - display_left; }
    int32_t display_height() const { return display_bottom - display_top; }

    static h264_format_block from_bytes(const std::array<uint8_t, size>& bytes);
    std::array<uint8_t, size> to_bytes() const;
    // Sizes above 0 and at most 16384, a display area inside the coded picture, 4:2:0.
    bool is_usable() const;
};

struct h264_frame_record {
    static constexpr size_t codec_specific_offset = 160;
    static constexpr size_t codec_specific_bytes = 4096;
    static constexpr size_t header_bytes = codec_specific_offset + codec_specific_bytes; // 4256
    static constexpr int32_t max_alpha_side = 16384;

    int32_t width_in_macroblocks = 0;
    int32_t height_in_macroblocks = 0;
    int32_t picture_index = 0;
    int32_t field_picture = 0;
    int32_t bottom_field = 0;
    int32_t second_field = 0;
    uint32_t slice_data_length = 0; // L
    uint32_t slice_count = 0;       // S
    int32_t reference_picture = 0;
    int32_t intra_picture = 0;

    // Parameter sets followed by the slice data: one access unit, ready for the decoder.
    std::vector<uint8_t> access_unit;
    std::vector<uint32_t> slice_offsets;
    int32_t alpha_width = 0;
    int32_t alpha_height = 0;
    std::vector<uint8_t> alpha; // alpha_width × alpha_height bytes when both are above 0, else empty
};

enum class h264_record_status : int32_t {
    ok = 0,
    unreadable = 1, // the stream failed (closed, seek or read refused)
    truncated = 2,  // the file ends inside the record
    bad_field = 3,  // a length, count or offset that the record's own bytes contradict
};

// Reads the record at position. On any status but ok, why says what was wrong (for the caller's log line)
// and the record's buffers may hold part of it. The stream is left where the record ends.
h264_record_status read_h264_frame_record(std::istream& stream, uint64_t position, bool has_alpha,
                                          h264_frame_record& record, std::string& why);

} // namespace vesk::video
