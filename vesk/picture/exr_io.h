#pragma once

#include "vesk/picture/picture.h"

#include <Imath/half.h>
#include <OpenEXR/ImfForward.h>

#include <string>

namespace vesk::picture {

// Four half-float channels: red, green, blue, alpha.
using picture_rgba_half = picture<Imath::half, 4>;

// Reads an OpenEXR file's RGBA (or luminance) image into a half RGBA picture, the image's bottom row
// first. Float channels are converted to half, a missing alpha reads as 1, missing colours as 0. The
// data window gives the size. False, with OpenEXR's explanation logged and the picture unchanged, when
// the file cannot be opened or decoded, is truncated, or asks for more than the size limit.
// With `header`, on success also a copy of the file's header, read by the same open (so the colour library reads
// the chromaticities without opening the file again); the header is unchanged on failure.
// Threads: any; calls share nothing.
bool load_exr(const std::string& file_name, picture_rgba_half& picture, Imf::Header* header = nullptr);

} // namespace vesk::picture
