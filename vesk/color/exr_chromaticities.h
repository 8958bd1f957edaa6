#pragma once

#include "vesk/color/chromaticities.h"
#include "vesk/picture/exr_io.h"

#include <filesystem>

namespace vesk::color {

// Reads an OpenEXR file's pixels as half-float RGBA, the file's last row becoming row 0 of the picture,
// and the chromaticities of its header (the Rec-709 set when the header has none). False, with both
// outputs unchanged, for a missing file or a directory; false, logged with the file's name, for a
// file OpenEXR cannot read or whose data window is larger than a picture may be.
// Threads: any; calls share nothing.
bool load_exr(const std::filesystem::path& path, picture::picture_rgba_half& picture, chromaticities& chromaticities);

} // namespace vesk::color
