#pragma once

// The layer programs of the transform effect and the compositing that picks them: the shader texts (colour
// library, HSL functions, the sixteen blend formulas, "straight_fp" and "transform_fp"), the parameter
// table both entry points share (ids 0 to 21, the positions the transform renderer sets by), and the one
// table blend mode -> (GL equations, factors, colour rule, program, background copy) that layers,
// composer sources and the cross mix use alike.
//
// The texts are Cg-style GLSL for cg::fragment_program::load_cg (the prelude gives them the Cg names).
// The transform program of a formula is load_cg({color_library_text(), hsl_functions_text(),
// blend_formula_text(f), transform_fp_text()}, "transform_fp", transform_parameter_names()); the straight
// program load_cg({hsl_functions_text(), straight_fp_text()}, "straight_fp", transform_parameter_names()).
//
// Colour dodge, colour burn and divide divide by 1 - b, b and b: the denominators are clamped to
// blend_denominator_epsilon so that their poles give large finite values, never inf or NaN.
//
// Threads: any (constant tables and texts).

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::gl::cg {

// The parameter ids of "straight_fp" and "transform_fp", in declaration order.
enum transform_parameter : int32_t {
    transform_texture = 0,
    transform_alpha_texture = 1,
    transform_texture_size = 2,
    transform_alpha_texture_size = 3,
    transform_crop_params = 4,
    transform_crop_params_2 = 5,
    transform_texture_back = 6,
    transform_texture_back_params = 7,
    transform_alpha_bcg_params = 8,
    transform_alpha_options = 9,
    transform_bc = 10,
    transform_hsl = 11,
    transform_gamma = 12,
    transform_gain = 13,
    transform_invert = 14,
    transform_input_levels = 15,
    transform_output_levels = 16,
    transform_shadows = 17,
    transform_midtones = 18,
    transform_highlights = 19,
    transform_curves_color_map = 20,
    transform_curves_color_map_options = 21,
    transform_parameter_count = 22,
};

// Parameter position -> uniform name ("texture", "alpha_texture", ... "curves_color_map_options").
const std::vector<std::string>& transform_parameter_names();

// The sixteen blend formulas, in the order the transform effect builds its programs (after "straight_fp").
enum class blend_formula : int32_t {
    normal = 0, // returns the layer colour b
    overlay,
    soft_light,
    hard_light,
    multiply,
    color,
    color_dodge,
    color_burn,
    linear_burn,
    divide,
    difference,
    screen,
    exclusion,
    hue,
    saturation,
    luminosity,
};
constexpr int blend_formula_count = 16;

constexpr float blend_denominator_epsilon = 1.0f / 4096.0f;

} // namespace vesk::gl::cg
