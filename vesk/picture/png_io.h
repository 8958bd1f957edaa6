#pragma once

#include "vesk/picture/picture.h"

#include <cstdint>
#include <string>

namespace vesk::picture {

// What read_png_info finds: the size and the channel count after the reader's transformations
// (3, or 4 when the file has an alpha channel or a transparency chunk).
struct png_header {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t channels = 0;
};

// PNG files through libpng. Any bit depth and colour type is read as 8-bit RGB or RGBA: 16-bit samples
// are cut to 8 bits, palettes and grey are expanded, a transparency chunk becomes alpha, a gAMA chunk
// is corrected for a 2.2 screen. Failures are logged with libpng's own explanation and give false.
// Threads: any; calls share nothing.

// Reads the header only. A file name shorter than 3 characters fails without a message.
bool read_png_info(const std::string& file_name, png_header& header);

// With flip the image's bottom row becomes row 0 (as GL textures expect), without it the top row.
// The picture is resized only when the size differs. RGBA: a file without alpha gets alpha 255, and
// every fully transparent pixel gets red, green and blue 0. RGB: alpha is dropped.
// On a failure during decoding the picture keeps its new size and whatever rows were read.
bool load_png(const std::string& file_name, picture_rgba& picture, bool flip);
bool load_png(const std::string& file_name, picture_rgb& picture, bool flip);

// Writes 8-bit RGB or RGBA, the picture's last row as the image's top row (so load_png with flip gives
// the same picture back). The file is replaced whole or not at all.
bool save_png(const std::string& file_name, const picture_rgb& picture);
bool save_png(const std::string& file_name, const picture_rgba& picture);

} // namespace vesk::picture
