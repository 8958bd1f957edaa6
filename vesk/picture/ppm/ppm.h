#pragma once

#include "vesk/picture/picture.h"

#include <string>

namespace vesk::picture::ppm {

// Binary PPM ("P6") and grey PGM ("P5") in, binary PPM out, with the engine's own code.
// Threads: any; calls share nothing.

// Reads rows in file order (the file's first row is row 0). Comments may stand anywhere in the header.
// Samples of up to 16 bits (maximum value up to 65535) are scaled to 8 bits; grey gives equal red,
// green and blue. False, logged, and the picture unchanged when the file cannot be opened, its magic
// is not P6 or P5, its header is damaged, its size is 0 or beyond the size limit, or it holds fewer
// pixels than its header announces.
bool load(const std::string& file_name, picture_rgb& picture);

// Writes "P6", the size, 255 and the rows in memory order (so load gives the same picture back). The
// file is replaced whole or not at all; false, logged, when the picture is empty or the write failed.
bool save(const std::string& file_name, const picture_rgb& picture);

} // namespace vesk::picture::ppm
