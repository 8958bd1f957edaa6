#pragma once

// The ".vc4" clip file: a header and frames that each hold the picture at up to 8 levels of detail, every level
// cut into square tiles of B x B pixels, so a window of a very large picture is read as the few tile rows that
// cover it. All integers little-endian.
//
//   0    14  "VC4 MEDIA FILE" (no terminator)
//   14   4   u32 data offset: file position of frame 0
//   18   176 header (vc4_header)
//   data offset: frame count x frame size bytes of frames; frame n at data offset + n x frame size
//
// Header (relative to its start): 0 u32 not 0; 4 u32 tile size B (>= 128, even); 8 u32 level count (1..8);
// 12 8 x u32 level widths; 44 8 x u32 level heights; 76 8 x u32 padded widths (multiples of B); 108 8 x u32
// padded heights; 140 u32 video format (a pixel_format id); 144 u32 bits per pixel (as the format has); 148 unused;
// 152 u64 frame size; 160 u32 frame rate x 1000; 164 padding; 168 u64 frame count.
//
// Inside a frame the levels follow each other from level 0 (the full picture); a level is padded width / B tiles
// per tile row, tile rows in picture row order, each tile B x B pixels in the video format.
//
// Hostile files: every size is checked against the others and against the file before anything is allocated
// or read: the frames must lie inside the file, and products are computed in 64 bits.

#include <array>
#include <cstdint>
#include <string>

namespace vesk::video {

struct vc4_header {
    static constexpr size_t magic_size = 14;
    static constexpr size_t size = 176;
    static constexpr size_t file_header_size = magic_size + 4 + size; // 194
    static constexpr int32_t max_levels = 8;

    uint32_t first_word = 0;
    uint32_t tile_size = 0;
    uint32_t level_count = 0;
    std::array<uint32_t, 8> widths{};
    std::array<uint32_t, 8> heights{};
    std::array<uint32_t, 8> padded_widths{};
    std::array<uint32_t, 8> padded_heights{};
    uint32_t video_format = 0;
    uint32_t bits_per_pixel = 0;
    uint64_t frame_size = 0;
    uint32_t frame_rate_1000 = 0;
    uint64_t frame_count = 0;
    uint32_t data_offset = 0; // from the file header, kept here with the rest

    // Bytes of one B x B tile.
    uint64_t tile_bytes() const;
    // Bytes of level i.
    uint64_t level_bytes(uint32_t level) const;
    // Bytes of the levels below `level` inside a frame.
    uint64_t level_start(uint32_t level) const;
};

// Bits per pixel of a pixel format as VC4 tiles store it; 0 for a format they cannot hold.
uint32_t vc4_bits_per_pixel(uint32_t video_format);

// Parses the 194 bytes at the start of a ".vc4" file; false for a wrong magic or too few bytes.
bool parse_vc4_file_header(const uint8_t* bytes, size_t count, vc4_header& header);

// The header's sizes agree with each other and with a file of `file_size` bytes; otherwise false with `reason`
// naming the first field that does not (for the log).
bool validate_vc4_header(const vc4_header& header, uint64_t file_size, std::string& reason);

// The tiles to read for a visible area (normalised to the picture, clamped to 0..1) at a level.
struct vc4_read_window {
    uint32_t level = 0;
    uint32_t first_column = 0;
    uint32_t first_row = 0;
    uint32_t columns = 0; // tile columns read
    uint32_t rows = 0;    // tile rows read
    int32_t output_width = 0;
    int32_t output_height = 0;
    uint32_t tiles_per_row = 0;
};

// `level` above the last level selects the last one.
vc4_read_window plan_vc4_window(const vc4_header& header, uint32_t level, double x0, double y0, double x1, double y1);

// One read of tile bytes: file position, length and where it goes in the read buffer.
struct vc4_tile_read {
    uint64_t position = 0;
    uint64_t length = 0;
    uint64_t buffer_offset = 0;
};

// The reads of frame `frame` for a window: one when whole tile rows are needed, else one per tile row.
// Returns the number of reads written into `reads` (at most rows, never more than `capacity`).
uint32_t plan_vc4_reads(const vc4_header& header, const vc4_read_window& window, uint64_t frame, vc4_tile_read* reads,
                        uint32_t capacity);

} // namespace vesk::video
