#pragma once

#include <cstdint>
#include <string>

namespace vesk::picture {

// The largest picture a file may ask for. Sizes come from the file itself, so a damaged or hostile
// file could otherwise make a reader allocate gigabytes (or overflow the size computation) before it
// notices that the pixels are not there. 16384 x 16384 pixels covers every texture a GPU takes.
inline constexpr int64_t max_picture_side = 65535;
inline constexpr int64_t max_picture_pixels = int64_t{1} << 28;

// True when width x height is a picture a reader may allocate. Otherwise logs on the error stream
// "<format> error in file : <file name> - " and why, and returns false.
bool picture_size_allowed(const char* format, const std::string& file_name, int64_t width, int64_t height);

} // namespace vesk::picture
