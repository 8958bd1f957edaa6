#include "vesk/color/color_correction_data.h"

#include <utility>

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

void color_correction_data::reset_values()
{
    color_correction_data neutral;
    neutral.name = std::move(name);
    neutral.target = target;
    neutral.id = id;
    neutral.proj_gamma = proj_gamma;
    neutral.alpha_brightness = alpha_brightness;
    neutral.alpha_contrast = alpha_contrast;
    neutral.alpha_gamma = alpha_gamma;
    neutral.alpha_blend_1 = alpha_blend_1;
    neutral.alpha_offset_x = alpha_offset_x;
    neutral.alpha_offset_y = alpha_offset_y;
    neutral.black_level = black_level;
    neutral.black_level_gamma = black_level_gamma;
    *this = std::move(neutral);
}

} // namespace vesk::color
