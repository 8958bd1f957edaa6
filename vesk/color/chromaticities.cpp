#include "vesk/color/chromaticities.h"

#include "vesk/core/assert.h"

#include <map>

namespace vesk::color {

namespace chromaticities_detail {

const std::map<primaries, chromaticities>& table()
{
    static const std::map<primaries, chromaticities> rows = [] {
        const float third = 1.0f / 3.0f;
        std::map<primaries, chromaticities> entries;
        entries.emplace(primaries::unknown, chromaticities({}, {}, {}, {}));
        entries.emplace(primaries::rec_709,
                        chromaticities({{0.64f, 0.33f}}, {{0.30f, 0.60f}}, {{0.15f, 0.06f}}, {{0.3127f, 0.3290f}}));
        entries.emplace(primaries::rec_601_625,
                        chromaticities({{0.64f, 0.33f}}, {{0.29f, 0.60f}}, {{0.15f, 0.06f}}, {{0.3127f, 0.3290f}}));
        entries.emplace(primaries::rec_601_525,
                        chromaticities({{0.63f, 0.34f}}, {{0.31f, 0.595f}}, {{0.155f, 0.07f}}, {{0.3127f, 0.3290f}}));
        entries.emplace(primaries::aces_ap0, chromaticities({{0.7347f, 0.2653f}}, {{0.0f, 1.0f}}, {{0.0001f, -0.077f}},
                                                            {{0.32168f, 0.33767f}}));
        entries.emplace(primaries::aces_ap1, chromaticities({{0.713f, 0.293f}}, {{0.165f, 0.830f}}, {{0.128f, 0.044f}},
                                                            {{0.32168f, 0.33767f}}));
        entries.emplace(primaries::cie_xyz,
                        chromaticities({{1.0f, 0.0f}}, {{0.0f, 1.0f}}, {{0.0f, 0.0f}}, {{third, third}}));
        return entries;
    }();
    return rows;
}

} // namespace chromaticities_detail

chromaticities::chromaticities() : chromaticities(from_primaries(primaries::rec_709)) {}

chromaticities::chromaticities(point red, point green, point blue, point white) : points_{red, green, blue, white} {}

const chromaticities& chromaticities::from_primaries(primaries P)
{
    const auto& rows = chromaticities_detail::table();
    // clang-format off
    if (!VESK_ASSERT(( P >= primaries::begin && P < primaries::end ), "Unknown primaries"))
        return rows.at(primaries::unknown);
    // clang-format on
    return rows.at(P);
}

} // namespace vesk::color
