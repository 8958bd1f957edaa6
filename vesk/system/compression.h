#pragma once

// zlib wrappers: compressing a whole stream into a byte string, the CRC-32 of a stream, and the
// unpacking of packed texts (shader texts stored packed by the project's packing tool; the GL layer's
// decode_shader_text is this unpacking).
//
// A packed text is one or more pieces separated by '*'. Each piece is a zlib stream whose bytes
// were combined by exclusive or with packed_text_key and then written in base64, with the alphabet's
// packed_text_replaced character written as packed_text_replacement. The packing tool uses the same
// three constants.
//
// Threads: any; nothing here keeps state. Nothing throws.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::system::zlib_utils {

inline constexpr unsigned char packed_text_key = 0x5A;
inline constexpr char packed_text_replaced = '/';
inline constexpr char packed_text_replacement = '-';

// The largest text unpack_text produces unless told otherwise: packed shader texts are far smaller,
// and a piece that claims more is refused instead of exhausting memory.
inline constexpr size_t default_unpack_limit = 64u << 20;

// Compresses the whole input (rewound first) and appends the bytes to output. level: zlib's level
// (-1 default, 1 fastest); raw: raw deflate (no zlib header, as ZIP entries want) instead of the zlib
// format. buffer: the caller's output buffer of chunk bytes, or null. Returns zlib's result code,
// 0 on success; a read error of the input gives Z_ERRNO (-1).
int compress(std::istream& input, std::string& output, int level = 1, unsigned char* buffer = nullptr,
             size_t chunk = 16384, bool raw = false);

// CRC-32 of the whole stream (rewound first).
uint32_t crc32_stream(std::istream& input);

// The text of a packed text: pieces decoded, unpacked and joined in order, every CR turned into LF.
// Bad input (a piece that is not base64 or not a complete zlib stream, or more than max_output
// bytes) is logged and gives the empty text.
std::string unpack_text(const std::string& packed, size_t max_output = default_unpack_limit);

// Standard base64 with the packed-text substitution undone; padding optional. A character outside
// the alphabet makes the whole text decode to nothing.
std::vector<unsigned char> base64_decode(const std::string& text);

namespace detail {
// Where compressed bytes go; false stops the compression (the sink's write failed).
using byte_sink = std::function<bool(const unsigned char* bytes, size_t count)>;

// What a streamed compression saw of its input.
struct stream_summary {
    uint64_t input_bytes = 0;
    uint32_t crc = 0;
};

// Deflates the input from where it stands into the sink in chunks of chunk bytes (so memory stays
// bounded), computing the input's length and CRC-32 on the way. Returns zlib's result code; a read
// error of the input gives Z_ERRNO, a refusing sink Z_BUF_ERROR.
int deflate_stream(std::istream& input, const byte_sink& sink, int level, bool raw, size_t chunk, unsigned char* buffer,
                   stream_summary* summary);
} // namespace detail

} // namespace vesk::system::zlib_utils
