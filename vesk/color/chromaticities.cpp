#include "vesk/color/chromaticities.h"

#include "vesk/core/assert.h"
#include "vesk/core/xml_utils.h"

#include <cmath>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>
#include <utility>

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

constexpr const char* point_tags[4] = {"r", "g", "b", "w"};
const std::string main_tag = "chromaticities";

// A coordinate as a fresh string stream writes it (six significant digits); not finite as 0.
std::string coordinate_text(float value)
{
    std::ostringstream text;
    text << (std::isfinite(value) ? value : 0.0f);
    return text.str();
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

bool chromaticities::matches(const chromaticities& other) const
{
    if (this == &other)
        return true;
    for (size_t i = 0; i < 4; ++i) {
        const point a = get(i);
        const point b = other.get(i);
        const float dx = a.x() - b.x();
        const float dy = a.y() - b.y();
        if (!(dx * dx + dy * dy < 5e-5f))
            return false;
    }
    return true;
}

void chromaticities::write(std::ostream& out) const
{
    out << "<" << chromaticities_detail::main_tag << ">\n";
    for (size_t i = 0; i < 4; ++i) {
        const std::string tag = chromaticities_detail::point_tags[i];
        const point p = get(i);
        out << "<" << tag << ">\n"
            << chromaticities_detail::coordinate_text(p.x()) << " " << chromaticities_detail::coordinate_text(p.y())
            << "\n"
            << xml_utils::get_close_tag(tag) << "\n";
    }
    out << xml_utils::get_close_tag(chromaticities_detail::main_tag) << "\n";
}

void chromaticities::read(std::istream& in)
{
    using chromaticities_detail::main_tag;
    using xml_utils::get_close_tag;
    const std::streampos start = in.tellg();
    std::string token;
    if (!(in >> token) || token != "<" + main_tag + ">") {
        in.clear();
        in.seekg(start);
        return;
    }
    std::vector<point> read_points(4, point{});
    while (in >> token && token != xml_utils::get_close_tag(main_tag)) {
        for (size_t i = 0; i < 4; ++i) {
            const std::string tag = chromaticities_detail::point_tags[i];
            if (token != "<" + tag + ">")
                continue;
            std::pair<float, float> value;
            if (xml_utils::read_value(in, tag, value))
                read_points[i] = point{{value.first, value.second}};
        }
    }
    // clang-format off
    if (VESK_ASSERT(get_close_tag( main_tag ) == token, "Invalid closing tag!"))
        points_ = std::move(read_points);
    // clang-format on
}

primaries primaries_from_chromaticities(const chromaticities& value)
{
    for (auto p = static_cast<int32_t>(primaries::begin); p < static_cast<int32_t>(primaries::end); ++p)
        if (chromaticities::from_primaries(static_cast<primaries>(p)).matches(value))
            return static_cast<primaries>(p);
    return primaries::unknown;
}

} // namespace vesk::color
