#pragma once

#include <cstdint>

namespace vesk::color {

// A set of RGB primaries with a white point. Values 0..5 are stored in media descriptions.
enum class primaries : int32_t {
    unknown = -1,
    begin = 0,
    rec_709 = 0,
    rec_601_625 = 1,
    rec_601_525 = 2,
    aces_ap0 = 3,
    aces_ap1 = 4,
    cie_xyz = 5,
    end = 6,
};

} // namespace vesk::color
