#pragma once

// The product's zlib helpers on texts: inflating a compressed project (".sdz") or a payload another server
// deflated, and deflating a text for such a payload. Compression itself is the engine's
// (vesk::system::zlib_utils::compress).
//
// Threads: any; nothing here keeps state. Nothing throws.

#include <cstddef>
#include <string>

namespace sorvel::zlib_utils {

inline constexpr size_t default_chunk = 16384;
// Largest output decompress produces unless told otherwise (a stream that claims more is refused, so a
// small hostile file cannot exhaust memory).
inline constexpr size_t default_max_output = size_t(1) << 30;

// Inflates input (a zlib stream, or raw deflate data when raw) and appends the bytes to output, in slices of
// chunk bytes. buffer: the caller's chunk-sized buffer, or null. Returns 0 once the stream ended, else the zlib
// code: Z_DATA_ERROR (-3, also for a stream that asks for a dictionary), Z_MEM_ERROR (-4), Z_STREAM_ERROR (-2,
// reported), Z_BUF_ERROR (-5) when the input ends before the stream does or output would pass max_output.
// On an error output keeps what was inflated before it.
int decompress(const std::string& input, std::string& output, unsigned char* buffer = nullptr,
               size_t chunk = default_chunk, bool raw = false, size_t max_output = default_max_output);

// Deflates the text (zlib format, or raw deflate when raw) at level and appends it to output; 0 or the zlib
// code.
int compress_string(const std::string& input, std::string& output, int level = 1, unsigned char* buffer = nullptr,
                    size_t chunk = default_chunk, bool raw = false);

} // namespace sorvel::zlib_utils
