#include "vesk/color/color_correction_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vesk::color {
namespace {

TEST(color_correction_data, neutral_record_and_each_value_that_breaks_it)
{
    const color_correction_data neutral;
    EXPECT_FALSE(neutral.differs_from_neutral());

    color_correction_data renamed;
    renamed.name = "clip 7";
    renamed.target = 3;
    renamed.id = 12;
    EXPECT_FALSE(renamed.differs_from_neutral());

    using field = double color_correction_data::*;
    const field fields[] = {
        &color_correction_data::shadows_hue,
        &color_correction_data::shadows_gain,
        &color_correction_data::midtones_hue,
        &color_correction_data::midtones_gain,
        &color_correction_data::highlights_hue,
        &color_correction_data::highlights_gain,
        &color_correction_data::hue,
        &color_correction_data::saturation,
        &color_correction_data::lightness,
        &color_correction_data::brightness,
        &color_correction_data::contrast,
        &color_correction_data::gamma_r,
        &color_correction_data::gamma_g,
        &color_correction_data::gamma_b,
        &color_correction_data::gain_r,
        &color_correction_data::gain_g,
        &color_correction_data::gain_b,
        &color_correction_data::output_black_level,
        &color_correction_data::output_white_level,
        &color_correction_data::input_black_level,
        &color_correction_data::input_white_level,
    };
    ASSERT_EQ(std::size(fields), 21u);
    for (size_t i = 0; i < std::size(fields); ++i) {
        for (double delta : {0.5, 1e-12}) {
            color_correction_data changed;
            changed.*fields[i] += delta;
            EXPECT_TRUE(changed.differs_from_neutral()) << "field " << i << " + " << delta;
        }
        color_correction_data not_a_number;
        not_a_number.*fields[i] = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(not_a_number.differs_from_neutral()) << "field " << i << " NaN";
    }

    using flag = bool color_correction_data::*;
    for (flag f :
         {&color_correction_data::invert_r, &color_correction_data::invert_g, &color_correction_data::invert_b}) {
        color_correction_data inverted;
        inverted.*f = true;
        EXPECT_TRUE(inverted.differs_from_neutral());
    }
}

} // namespace
} // namespace vesk::color
