#include "vesk/color/color_correction_data.h"

namespace vesk::color {

bool color_correction_data::differs_from_neutral() const
{
    struct neutral_value {
        double value;
        double neutral;
    };
    const neutral_value values[] = {
        {shadows_hue, 0.0},
        {shadows_gain, 0.0},
        {midtones_hue, 0.0},
        {midtones_gain, 0.0},
        {highlights_hue, 0.0},
        {highlights_gain, 0.0},
        {hue, 0.0},
        {saturation, 1.0},
        {lightness, 0.0},
        {brightness, 0.0},
        {contrast, 0.0},
        {gamma_r, 1.0},
        {gamma_g, 1.0},
        {gamma_b, 1.0},
        {gain_r, 1.0},
        {gain_g, 1.0},
        {gain_b, 1.0},
        {output_black_level, 0.0},
        {output_white_level, 1.0},
        {input_black_level, 0.0},
        {input_white_level, 1.0},
    };
    for (const auto& v : values)
        if (!(v.value == v.neutral))
            return true;
    return invert_r || invert_g || invert_b;
}

} // namespace vesk::color
