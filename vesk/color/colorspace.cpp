#include "vesk/color/colorspace.h"

namespace vesk::color {

primaries colorspace_primaries(colorspace value)
{
    switch (value) {
    case colorspace::srgb:
    case colorspace::rec_709: return primaries::rec_709;
    case colorspace::rec_601_pal: return primaries::rec_601_625;
    case colorspace::rec_601_ntsc: return primaries::rec_601_525;
    case colorspace::aces: return primaries::aces_ap0;
    case colorspace::acescct: return primaries::aces_ap1;
    case colorspace::cie_xyz: return primaries::cie_xyz;
    default: return primaries::unknown;
    }
}

} // namespace vesk::color
