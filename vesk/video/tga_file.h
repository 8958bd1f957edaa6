#pragma once

// TGA images of the two kinds the show plays: uncompressed (type 2) and run-length (type 10) true
// colour, 16, 24 or 32 bits per pixel. Colour-mapped, grey and other types are refused.
//
// Rows: the picture holds the bottom image row first, like the other picture readers the image
// decoder uses and like GL textures. A file stores its rows bottom-up unless bit 5 of its image
// descriptor (byte 17) says top-down; such files are flipped while reading, so both kinds show upright.
// Threads: any; calls share nothing.

#include "vesk/picture/picture.h"

#include <cstdint>
#include <string>

namespace vesk::video {

// What the 18-byte header announces.
struct tga_header_info {
    int32_t width = 0;
    int32_t height = 0;
    // Bits per pixel / 8 (2, 3 or 4 for the files that load).
    int32_t bytes_per_pixel = 0;
};

// Reads the header only. False when the file cannot be opened or holds fewer than 18 bytes.
bool read_tga_header(const std::string& path, tga_header_info& info);

// Reads the pixels into picture as RGBA (16-bit pixels: 5 bits per colour times 8, alpha 128 when the
// attribute bit is set, else 0; 24-bit pixels: alpha 255). Logs on the error stream and answers false
// for a type, depth or colour-map type it does not read, for a size the picture limits refuse (checked
// before any allocation), and at the first pixel the file runs out of data; pixels read up to there
// stay in the picture.
bool load_tga(const std::string& path, picture::picture_rgba& picture);

} // namespace vesk::video
