#pragma once

// Packed and QuickTime Animation frames into the movie decoder's CPU pictures.
//   fill_from_buffer        one decoded or uncompressed frame, exact or padded to an alignment, into a picture
//   decode_animation_frame  one QuickTime "rle " sample (24 or 32 bits per pixel) onto the previous frame
//   read_be16               a bounded big-endian 16-bit read
//
// Nothing here allocates beyond the picture's own width x height, and nothing reads outside the buffer it is
// given: a frame that does not fit leaves the picture as it was.
// Threads: no state; the caller owns the picture.

#include "vesk/picture/picture.h"

#include <cstddef>
#include <cstdint>

namespace vesk::video {

using rgb_picture = picture::picture<uint8_t, 3>;
using rgba_picture = picture::picture<uint8_t, 4>;

// Copies a width x height frame of 3 or 4 bytes per pixel into the picture. The buffer is either the exact
// frame or the frame with width and height each rounded up to a multiple of alignment (rows copied at the
// padded stride); any other length leaves the picture unchanged. Returns whether the picture was filled.
bool fill_from_buffer(rgb_picture& target, const uint8_t* source, size_t length, int32_t width, int32_t height,
                      int32_t alignment);
bool fill_from_buffer(rgba_picture& target, const uint8_t* source, size_t length, int32_t width, int32_t height,
                      int32_t alignment);

// Reads a big-endian 16-bit number at position and advances it by 2; returns 0 without advancing when fewer
// than three bytes remain from position (the bound the Animation reader has always used).
uint16_t read_be16(const uint8_t* buffer, size_t& position, size_t length);

// Decodes one QuickTime Animation sample onto target, which keeps the previous frame where the sample does not
// write (the picture is resized, and so cleared, only when the frame size changes). Pixels are stored B, G, R
// (and A at 32 bits). bits_per_pixel is 24 for an RGB picture and 32 for an RGBA one; a sample that reaches
// past the picture or the buffer stops where it is. Returns false when the sample was not decoded at all.
bool decode_animation_frame(const uint8_t* buffer, size_t length, rgb_picture& target, int32_t width, int32_t height);
bool decode_animation_frame(const uint8_t* buffer, size_t length, rgba_picture& target, int32_t width, int32_t height);

} // namespace vesk::video
