#include "vesk/color/chromaticities.h"
#include "vesk/color/transforms.h"

#include "color_test_support.h"
#include "tests/vesk/math/math_test_support.h"

#include <gtest/gtest.h>

namespace vesk::color {
namespace {

using vector3f = math::vector<3, float>;

vector3f white_xyz(primaries p)
{
    const auto white = chromaticities::from_primaries(p).white();
    return {{white.x() / white.y(), 1.0f, (1.0f - white.x() - white.y()) / white.y()}};
}

::testing::AssertionResult near(const vector3f& actual, const vector3f& expected, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "component " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

TEST(chromaticities, built_in_table_and_unknown_values)
{
    const auto& rec_709 = chromaticities::from_primaries(primaries::rec_709);
    EXPECT_EQ(rec_709.red(), (chromaticities::point{{0.64f, 0.33f}}));
    EXPECT_EQ(rec_709.white(), (chromaticities::point{{0.3127f, 0.3290f}}));
    EXPECT_EQ(chromaticities().points(), rec_709.points());
    EXPECT_EQ(chromaticities::from_primaries(primaries::rec_601_625).green(), (chromaticities::point{{0.29f, 0.60f}}));
    EXPECT_EQ(chromaticities::from_primaries(primaries::aces_ap0).blue(), (chromaticities::point{{0.0001f, -0.077f}}));
    EXPECT_EQ(chromaticities::from_primaries(primaries::cie_xyz).white(),
              (chromaticities::point{{1.0f / 3, 1.0f / 3}}));

    const std::string check = "( P >= primaries::begin && P < primaries::end )";
    const int before = test::assertion_reports(check);
    for (primaries bad : {primaries::unknown, primaries::end, static_cast<primaries>(42)})
        EXPECT_EQ(chromaticities::from_primaries(bad).white(), (chromaticities::point{}));
    EXPECT_EQ(test::assertion_reports(check), before + 3);
}

TEST(bradford_adaptation, maps_the_source_white_onto_the_destination_white)
{
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(bradford_adaptation(static_cast<primaries>(p), static_cast<primaries>(p)), matrix3f::identity());

    const std::pair<primaries, primaries> pairs[] = {
        {primaries::rec_709, primaries::aces_ap0},    {primaries::aces_ap1, primaries::rec_601_525},
        {primaries::rec_709, primaries::cie_xyz},     {primaries::cie_xyz, primaries::aces_ap1},
        {primaries::rec_709, primaries::rec_601_625}, // same D65 white: no change
    };
    for (const auto& [source, destination] : pairs) {
        const matrix3f adaptation = bradford_adaptation(source, destination);
        EXPECT_TRUE(near(adaptation * white_xyz(source), white_xyz(destination), 2e-6f))
            << static_cast<int>(source) << " -> " << static_cast<int>(destination);
    }
    // The Bradford matrix and its stored inverse: adapting there and back is the identity.
    const matrix3f round_trip = bradford_adaptation(primaries::aces_ap0, primaries::rec_709) *
                                bradford_adaptation(primaries::rec_709, primaries::aces_ap0);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(round_trip[i], matrix3f::identity()[i], 2e-6f) << i;
}

TEST(bradford_adaptation, unknown_primaries_leave_colours_unchanged)
{
    EXPECT_EQ(bradford_adaptation(primaries::unknown, primaries::rec_709), matrix3f::identity());
    EXPECT_EQ(bradford_adaptation(primaries::aces_ap0, static_cast<primaries>(9)), matrix3f::identity());
}

TEST(conversion_matrix, white_stays_white_between_colour_spaces)
{
    const vector3f white{{1, 1, 1}};
    for (int source = 0; source < 7; ++source)
        for (int destination = 0; destination < 7; ++destination) {
            matrix3f m;
            const matrix3f& returned =
                get_conversion_matrix(m, static_cast<colorspace>(source), static_cast<colorspace>(destination));
            EXPECT_EQ(&returned, &m);
            // The stored Rec-709 matrix puts its white 3e-4 off D65 in Z.
            EXPECT_TRUE(near(m * white, white, 5e-4f)) << source << " -> " << destination;
        }

    // Same primaries, no adaptation: the identity within rounding.
    const matrix3f srgb_to_709 = build_conversion_matrix(colorspace::srgb, colorspace::rec_709);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(srgb_to_709[i], matrix3f::identity()[i], 1e-6f) << i;
}

TEST(conversion_matrix, conversions_there_and_back_cancel)
{
    const std::pair<colorspace, colorspace> pairs[] = {
        {colorspace::rec_709, colorspace::acescct},
        {colorspace::rec_601_pal, colorspace::rec_601_ntsc},
        {colorspace::aces, colorspace::cie_xyz},
    };
    for (const auto& [a, b] : pairs) {
        const matrix3f product = build_conversion_matrix(b, a) * build_conversion_matrix(a, b);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(product[i], matrix3f::identity()[i], 1e-5f) << static_cast<int>(a) << " " << i;
    }
}

TEST(conversion_matrix, out_of_range_colour_spaces_give_the_identity)
{
    const std::string check =
        "colorspace::begin <= src && src < colorspace::end && colorspace::begin <= dst && dst < colorspace::end";
    const int before = test::assertion_reports(check);
    EXPECT_EQ(build_conversion_matrix(static_cast<colorspace>(7), colorspace::rec_709), matrix3f::identity());
    EXPECT_EQ(build_conversion_matrix(colorspace::aces, static_cast<colorspace>(-1)), matrix3f::identity());
    EXPECT_EQ(build_conversion_matrix(static_cast<colorspace>(9), static_cast<colorspace>(9)), matrix3f::identity());
    EXPECT_EQ(test::assertion_reports(check), before + 2);
}

} // namespace
} // namespace vesk::color
