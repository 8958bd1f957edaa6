#pragma once

#include "vesk/color/primaries.h"

#include <cstdint>

namespace vesk::color {

// A colour space: primaries plus a transfer function.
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

// The primaries of a colour space; primaries::unknown for a value outside 0..6.
primaries colorspace_primaries(colorspace value);

} // namespace vesk::color
