#pragma once

#include "vesk/color/color_curves.h"

#include <cstdint>
#include <string>

namespace vesk::color {

// The per-clip colour-correction record (XML element <ccd>). Every value starts neutral.
// Threads: a value; its owners share it and serialise their access.
struct color_correction_data {
    std::string name;
    int32_t target = 0;

    double shadows_hue = 0.0;
    double shadows_gain = 0.0;
    double midtones_hue = 0.0;
    double midtones_gain = 0.0;
    double highlights_hue = 0.0;
    double highlights_gain = 0.0;
    double hue = 0.0;
    double saturation = 1.0;
    double lightness = 0.0;
    double brightness = 0.0;
    double contrast = 0.0;
    double gamma_r = 1.0;
    double gamma_g = 1.0;
    double gamma_b = 1.0;
    double gain_r = 1.0;
    double gain_g = 1.0;
    double gain_b = 1.0;
    bool invert_r = false;
    bool invert_g = false;
    bool invert_b = false;
    double output_black_level = 0.0;
    double output_white_level = 1.0;
    double input_black_level = 0.0;
    double input_white_level = 1.0;
    color_curves curves; // red, green, blue, master; four identity curves

    int32_t id = -1; // the clip's or look's id once its owner sets it

    // A projector's own correction and blend alpha, as older projects' calibration presets carried them
    // (the product's legacy readers fill them; those presets start contrast at 1).
    double proj_gamma = 1.0;
    double alpha_brightness = 0.0;
    double alpha_contrast = 1.0;
    double alpha_gamma = 2.2;
    double alpha_blend_1 = 1.0;
    double alpha_offset_x = 0.0;
    double alpha_offset_y = 0.0;
    double black_level = 0.0;
    double black_level_gamma = 2.2;

    // True as soon as one correction value is not exactly its neutral value (NaN counts as
    // different) or one invert flag is set. Name, target, id and the projector values take no part.
    bool differs_from_neutral() const;

    // Every correction value back to neutral and the four curves to the identity; name, target, id and the
    // projector values stay.
    void reset_values();
    void set_id(int32_t value) { id = value; }
};

} // namespace vesk::color
