#pragma once

// The seventeen fragment programs of the transform renderer, built from the layer programs' texts
// (vesk/gl/shaders/layer_programs.h): straight_fp (a plain textured draw) and transform_fp compiled once
// per blend formula. Both entry points take the same 22 parameters in the same order, so the renderer
// sets them by id 0..21 whatever program it picked.
//
// Threads: built with a GL context current (all contexts share objects); the programs live to the end
// of the process.

#include "vesk/gl/shaders/cg_fragment_program.h"

#include <cstdint>
#include <string>

namespace vesk::media::fx {

enum class transform_program : int32_t {
    straight = 0,
    normal,
    overlay,
    soft_light,
    hard_light,
    multiply,
    colour,
    colour_dodge,
    colour_burn,
    linear_burn,
    divide,
    difference,
    screen,
    exclusion,
    hue,
    saturation,
    luminosity,
};
inline constexpr int32_t transform_program_count = 17;

// The parameter ids are gl::cg::transform_parameter (vesk/gl/shaders/layer_programs.h).

// Compiles all seventeen, in enum order, while the normal program is not loaded; otherwise nothing.
void build_transform_programs();
gl::cg::fragment_program& get_transform_program(transform_program which);
// The program of a mix mode number: 10..25 their blend function, anything else normal.
transform_program transform_program_for_blend_mode(int32_t blend_mode);

} // namespace vesk::media::fx
