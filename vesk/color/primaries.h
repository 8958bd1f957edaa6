#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::color {

// A set of RGB primaries with a white point. Values 0..5 are stored in media descriptions by their
// number, and shown and written in clip information files by their text.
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

// "Rec-709", "Rec-601_625", "Rec-601_525", "ACES-AP0", "ACES-AP1", "CIE-XYZ"; "Unknown" otherwise.
std::string primaries_to_string(primaries value);

// The value 0..5 whose text equals `text` exactly (case and length), else primaries::unknown.
primaries primaries_from_string(std::string_view text);

} // namespace vesk::color
