#pragma once

// Where an uncompressed VCI frame lies in its data file and how it is read: frame sizes per pixel format, the read
// buffer count, and the sector-aligned read of a frame or of a band of it. All byte positions and products are
// 64-bit: a data file of 4K frames passes 2 GiB after 65 frames.

#include <cstdint>

namespace vesk::video::vci {

inline constexpr int64_t sector_size = 4096;
// Reads go in chunks of this size, issued together, when "VCI but faster" is on.
inline constexpr int64_t chunk_size = 4 * 1024 * 1024;
inline constexpr int32_t max_buffer_count = 10;
inline constexpr int64_t max_pool_bytes = 104857600; // 100 MiB

// Bytes of one frame of `pixel_format` at w x h (integer halving for the chroma planes); 0 for a format that
// clip files do not hold. The clip information's vci_frame_size, so the reader and the writer never disagree.
int64_t compute_frame_size(int32_t pixel_format, int32_t width, int32_t height);

// How many read buffers a clip gets: up to 10 and about 100 MiB, at least 1.
int32_t get_buffer_count(int64_t frame_count, int64_t frame_size);

// Formats whose frames may be read as a band (a read region): 3 UYVY, 11 UYVYT, 16 YA16.
bool has_partial_reads(int32_t pixel_format);

// Bytes of the first `fraction` of a frame along its stored axis (an even number of whole rows or columns for the
// banded formats).
int64_t get_partial_size(int32_t pixel_format, int32_t width, int32_t height, double fraction);

// One frame's read.
struct read_plan {
    int32_t file_index = 0;  // data file
    int64_t start = 0;       // file position, a multiple of the sector size
    int64_t data_offset = 0; // where the frame's (or band's) first byte lies in the destination
    int64_t length = 0;      // bytes to read, a multiple of the sector size
    int64_t needed = 0;      // bytes the read must transfer for the frame to be whole: data_offset + payload
};

// The read of `frame` with `frames_per_file` frames per data file and the read region (start, length) along the
// stored axis. False when the frame cannot be placed (no frames per file, negative frame, zero frame size).
bool plan_frame_read(int32_t pixel_format, int32_t width, int32_t height, int32_t frame, int32_t frames_per_file,
                     double region_start, double region_length, read_plan& plan);

} // namespace vesk::video::vci
