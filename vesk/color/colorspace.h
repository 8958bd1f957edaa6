#pragma once

#include "vesk/color/primaries.h"

#include <cstdint>
#include <string>

namespace vesk::color {

// A colour space: primaries plus a transfer function. Its texts differ from the primaries' texts
// ("Rec-601_PAL" against "Rec-601_625", "CIE XYZ" against "CIE-XYZ").
enum class colorspace : int32_t {
    begin = 0,
    srgb = 0,
    rec_709 = 1,
    rec_601_pal = 2,
    rec_601_ntsc = 3,
    aces = 4,
    acescct = 5,
    cie_xyz = 6,
    end = 7,
};

// "sRGB", "Rec-709", "Rec-601_PAL", "Rec-601_NTSC", "ACES", "ACEScct", "CIE XYZ"; "Unknown" otherwise.
std::string colorspace_to_string(colorspace value);

// The primaries of a colour space; primaries::unknown for a value outside 0..6.
primaries colorspace_primaries(colorspace value);

} // namespace vesk::color
