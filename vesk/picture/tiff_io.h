#pragma once

#include "vesk/picture/picture.h"

#include <string>

namespace vesk::picture {

// Reads the first image of a TIFF file (libtiff's RGBA interface: any bit depth, grey, palette, RGB,
// CMYK, YCbCr, strips or tiles) into an RGBA picture, the image's bottom row first. Alpha is as that
// interface gives it: a file with unassociated alpha comes with its colour premultiplied by alpha.
// False, with libtiff's explanation logged and the picture unchanged, when the file cannot be opened,
// lacks its width or height, asks for more than the size limit or than the file holds, uses a layout
// libtiff cannot convert, or any strip or tile cannot be read (a truncated file is refused, not padded).
// Threads: any; calls share nothing.
bool load_tiff(const std::string& file_name, picture_rgba& picture);

} // namespace vesk::picture
