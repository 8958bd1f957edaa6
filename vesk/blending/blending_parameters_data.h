#pragma once

// blending_parameters_data: one projector's blending values: the shape of the blending ramp (gain, gamma,
// exponent), the black-level compensation and held colour values. Every fixture preset and every
// scene-preset entry holds one; the projector pass hands alpha_blend_1, alpha_contrast, 1 / alpha_gamma_new
// and black_level to the blending shader and the integer part of black_level_gamma as the projector limit.
//
// Text form <blending_parameters_data>: black_level is written before the two offsets (the order files
// have always had). The reader takes tags in any order, skips unknown tokens, reports a wrong closing tag
// and goes on; older <proj_gamma>, <alpha_gamma> and <gamma> hold the reciprocal of today's value and are
// taken only when above 0. Without the opening tag the stream is put back and nothing changes.
//
// Threads: main thread for changes; the renderer reads it while the main thread waits for its frame.

#include <iosfwd>

namespace vesk::blending {

struct blending_parameters_data {
    double brightness = 0.0;
    double contrast = 1.0;
    double proj_gamma_new = 1.0;
    double alpha_brightness = 0.0;
    double alpha_contrast = 1.0;  // gain of the blending ramp (panel: x100 "contrast")
    double alpha_gamma_new = 2.2; // gamma of the ramp; negative switches the shader to mask computation
    double alpha_blend_1 = 1.0;   // exponent of the ramp ("func")
    double alpha_offset_x = 0.0;
    double alpha_offset_y = 0.0;
    double black_level = 0.0;       // floor of the black-level compensation (panel: x1000)
    double black_level_gamma = 2.0; // most projectors blending onto one surface in the channel (integer part)

    std::ostream& write_xml(std::ostream& out) const;
    std::istream& read_xml(std::istream& in);

    bool operator==(const blending_parameters_data&) const = default;
};

} // namespace vesk::blending
