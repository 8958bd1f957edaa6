#include "vesk/color/chromaticities.h"
#include "vesk/color/colorspace.h"
#include "vesk/color/transforms.h"

#include "color_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace vesk::color {
namespace {

TEST(colorspace, texts_of_primaries_and_colour_spaces)
{
    const std::pair<primaries, const char*> primaries_texts[] = {
        {primaries::unknown, "Unknown"},         {primaries::rec_709, "Rec-709"},
        {primaries::rec_601_625, "Rec-601_625"}, {primaries::rec_601_525, "Rec-601_525"},
        {primaries::aces_ap0, "ACES-AP0"},       {primaries::aces_ap1, "ACES-AP1"},
        {primaries::cie_xyz, "CIE-XYZ"},         {primaries::end, "Unknown"},
        {static_cast<primaries>(-7), "Unknown"},
    };
    for (const auto& [value, text] : primaries_texts) {
        EXPECT_EQ(primaries_to_string(value), text) << static_cast<int>(value);
        const bool known = value >= primaries::begin && value < primaries::end;
        EXPECT_EQ(primaries_from_string(text), known ? value : primaries::unknown) << text;
    }
    for (const char* text : {"rec-709", "Rec-709 ", "Rec-601_PAL", "CIE XYZ", ""})
        EXPECT_EQ(primaries_from_string(text), primaries::unknown) << '"' << text << '"';

    const std::tuple<int, const char*, primaries> colorspace_rows[] = {
        {0, "sRGB", primaries::rec_709},
        {1, "Rec-709", primaries::rec_709},
        {2, "Rec-601_PAL", primaries::rec_601_625},
        {3, "Rec-601_NTSC", primaries::rec_601_525},
        {4, "ACES", primaries::aces_ap0},
        {5, "ACEScct", primaries::aces_ap1},
        {6, "CIE XYZ", primaries::cie_xyz},
        {7, "Unknown", primaries::unknown},
        {-1, "Unknown", primaries::unknown},
    };
    for (const auto& [value, text, p] : colorspace_rows) {
        EXPECT_EQ(colorspace_to_string(static_cast<colorspace>(value)), text) << value;
        EXPECT_EQ(colorspace_primaries(static_cast<colorspace>(value)), p) << value;
    }
}

chromaticities shifted(primaries p, size_t point, int axis, float by)
{
    std::vector<chromaticities::point> points = chromaticities::from_primaries(p).points();
    points[point][axis] += by;
    return chromaticities(points[0], points[1], points[2], points[3]);
}

TEST(chromaticities, match_tolerance_and_primaries_from_chromaticities)
{
    for (int p = 0; p < 6; ++p) {
        const auto value = static_cast<primaries>(p);
        const chromaticities copy = chromaticities::from_primaries(value);
        EXPECT_TRUE(copy.matches(chromaticities::from_primaries(value)));
        EXPECT_EQ(primaries_from_chromaticities(copy), value);
    }
    // Squared distance 1.6e-5 matches, 6.4e-5 does not.
    EXPECT_TRUE(
        shifted(primaries::rec_601_625, 2, 1, 0.004f).matches(chromaticities::from_primaries(primaries::rec_601_625)));
    EXPECT_FALSE(
        shifted(primaries::rec_601_625, 2, 1, 0.008f).matches(chromaticities::from_primaries(primaries::rec_601_625)));
    EXPECT_EQ(primaries_from_chromaticities(shifted(primaries::rec_601_625, 3, 0, 0.004f)), primaries::rec_601_625);
    // Rec-709 and Rec-601_625 differ only in green x: 0.30 against 0.29 (squared distance 1e-4).
    EXPECT_EQ(primaries_from_chromaticities(shifted(primaries::rec_709, 1, 0, -0.01f)), primaries::rec_601_625);
    EXPECT_EQ(primaries_from_chromaticities(shifted(primaries::aces_ap1, 0, 0, 0.05f)), primaries::unknown);
    // A NaN point matches nothing; the all-zero set of "unknown" matches no table row.
    EXPECT_EQ(primaries_from_chromaticities(shifted(primaries::rec_709, 0, 0, std::numeric_limits<float>::quiet_NaN())),
              primaries::unknown);
    EXPECT_EQ(primaries_from_chromaticities(chromaticities({}, {}, {}, {})), primaries::unknown);
}

TEST(chromaticities, element_text_and_round_trip)
{
    std::ostringstream out;
    chromaticities::from_primaries(primaries::aces_ap0).write(out);
    EXPECT_EQ(out.str(), "<chromaticities>\n<r>\n0.7347 0.2653\n</r>\n<g>\n0 1\n</g>\n<b>\n0.0001 -0.077\n</b>\n"
                         "<w>\n0.32168 0.33767\n</w>\n</chromaticities>\n");

    for (int p = 0; p < 6; ++p) {
        std::ostringstream written;
        chromaticities::from_primaries(static_cast<primaries>(p)).write(written);
        std::istringstream in(written.str() + "next");
        chromaticities read({}, {}, {}, {});
        read.read(in);
        EXPECT_EQ(primaries_from_chromaticities(read), static_cast<primaries>(p));
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "next");
    }

    std::ostringstream odd;
    shifted(primaries::rec_709, 0, 1, std::numeric_limits<float>::infinity()).write(odd);
    EXPECT_NE(odd.str().find("<r>\n0.64 0\n</r>"), std::string::npos) << odd.str();
}

TEST(chromaticities, reading_probes_and_keeps_the_value_on_a_damaged_element)
{
    const chromaticities rec_601 = chromaticities::from_primaries(primaries::rec_601_525);
    const std::string closing = "get_close_tag( main_tag ) == token";
    struct read_case {
        const char* name;
        std::string text;
        primaries expected;     // what the value matches afterwards
        int closing_reports;    // "Invalid closing tag!" reports
        std::string next_token; // what the stream gives next
    };
    const read_case cases[] = {
        {"another element", "<primaries> 1 </primaries>", primaries::rec_601_525, 0, "<primaries>"},
        {"points in another order, unknown tokens skipped",
         "<chromaticities> <w> 0.3127 0.3290 </w> <extra> <b> 0.15 0.06 </b> <g> 0.30 0.60 </g> "
         "<r> 0.64 0.33 </r> </chromaticities> after",
         primaries::rec_709, 0, "after"},
        {"cut off before its closing tag", "<chromaticities> <r> 0.64 0.33 </r> <g> 0.3 0.6 </g>",
         primaries::rec_601_525, 1, ""},
        {"a value that is not a number", "<chromaticities> <r> 0.64 x </r> </chromaticities>", primaries::rec_601_525,
         1, "x"},
    };
    for (const auto& c : cases) {
        chromaticities value = rec_601;
        std::istringstream in(c.text);
        const int before = test::assertion_reports(closing);
        value.read(in);
        EXPECT_EQ(primaries_from_chromaticities(value), c.expected) << c.name;
        EXPECT_EQ(test::assertion_reports(closing), before + c.closing_reports) << c.name;
        in.clear();
        std::string next;
        in >> next;
        EXPECT_EQ(next, c.next_token) << c.name;
    }

    // Points the element lacks read as (0, 0).
    chromaticities partial = rec_601;
    std::istringstream in("<chromaticities> <g> 0.3 0.6 </g> </chromaticities>");
    partial.read(in);
    EXPECT_EQ(partial.green(), (chromaticities::point{{0.3f, 0.6f}}));
    EXPECT_EQ(partial.red(), (chromaticities::point{}));
    EXPECT_EQ(partial.white(), (chromaticities::point{}));
}

TEST(colorspace_matrix, rec_709_to_cie_xyz_is_the_stored_matrix_adapted_to_the_equal_energy_white)
{
    // CIE XYZ has the white (1/3, 1/3): the stored Rec-709 matrix is followed by the Bradford
    // adaptation from D65, so Rec-709 white lands on XYZ (1, 1, 1).
    const matrix3f to_xyz = get_colorspace_matrix(colorspace::rec_709, colorspace::cie_xyz);
    const matrix3f stored{
        {0.412453f, 0.35758f, 0.180423f, 0.212671f, 0.71516f, 0.072169f, 0.019334f, 0.119193f, 0.950227f}};
    const matrix3f expected = bradford_adaptation(primaries::rec_709, primaries::cie_xyz) * stored;
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(to_xyz[i], expected[i]) << i;
    const math::vector<3, float> white = to_xyz * math::vector<3, float>{{1, 1, 1}};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(white[i], 1.0f, 5e-4f) << i;
    const matrix3f product = get_colorspace_matrix(colorspace::cie_xyz, colorspace::rec_709) * to_xyz;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], matrix3f::identity()[i], 1e-6f) << i;

    // The older names give the same matrix.
    matrix3f out;
    for (int s = 0; s < 7; ++s)
        for (int d = 0; d < 7; ++d) {
            const auto source = static_cast<colorspace>(s);
            const auto destination = static_cast<colorspace>(d);
            EXPECT_EQ(get_conversion_matrix(out, source, destination), get_colorspace_matrix(source, destination));
        }
}

} // namespace
} // namespace vesk::color
