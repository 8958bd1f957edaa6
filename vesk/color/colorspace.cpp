#include "vesk/color/colorspace.h"

#include <array>

namespace vesk::color {

namespace {

constexpr std::array<const char*, 6> primaries_texts = {"Rec-709",  "Rec-601_625", "Rec-601_525",
                                                        "ACES-AP0", "ACES-AP1",    "CIE-XYZ"};
constexpr std::array<const char*, 7> colorspace_texts = {"sRGB", "Rec-709", "Rec-601_PAL", "Rec-601_NTSC",
                                                         "ACES", "ACEScct", "CIE XYZ"};

} // namespace

std::string primaries_to_string(primaries value)
{
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && index < static_cast<int32_t>(primaries_texts.size()) ? primaries_texts[index] : "Unknown";
}

primaries primaries_from_string(std::string_view text)
{
    for (size_t i = 0; i < primaries_texts.size(); ++i)
        if (text == primaries_texts[i])
            return static_cast<primaries>(i);
    return primaries::unknown;
}

std::string colorspace_to_string(colorspace value)
{
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && index < static_cast<int32_t>(colorspace_texts.size()) ? colorspace_texts[index] : "Unknown";
}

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
