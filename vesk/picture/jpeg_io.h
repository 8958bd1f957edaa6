#pragma once

#include "vesk/picture/picture.h"

#include <string>

namespace vesk::picture {

// Reads a JPEG file (libjpeg-turbo, libjpeg 6.2 interface) into an RGB picture, the image's bottom row
// first. Grey files give equal red, green and blue; CMYK and YCCK files (Adobe's inverted convention
// when the Adobe marker says so) are converted to RGB without a colour profile. Prints
// "loading jpeg: <name> <w>x<h>x<components>" on standard output.
// False, logged, and the picture unchanged when the file cannot be opened or decoded, when it is
// truncated or its compressed data is corrupt (libjpeg would fill the missing part with grey), when it
// asks for more than the size limit or runs more than 500 progressive scans.
// Threads: any; calls share nothing.
bool load_jpeg(const std::string& file_name, picture_rgb& picture);

} // namespace vesk::picture
