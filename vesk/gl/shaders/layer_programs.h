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

// The texts (see the top of this header for how they are joined).
// hsv_2_rgb, rgb_2_hsv, hue_2_rgb_x, hsl_2_rgb_x, rgb_2_hsl_x (hue in degrees; rgb_2_hsl_x's saturation is
// 2 d L, the product the HSL blend modes are defined with).
const std::string& hsl_functions_text();
// hue_2_rgb, rgbcv_2_hue, hsl_2_rgb, rgb_2_hsl and the colour-correction overloads: the full chain
// color_correction(color, bc, hsl, gamma, gain, invert, input_levels, output_levels, shadows, midtones,
// highlights, curves_color_map, curves_color_map_options) of the layers and the colour-correction pass, and
// the short forms of the scene and particle programs: color_correction(float3 color, float3 (offset, gain,
// gamma)) and the blend-mask curve color_correction(float value, float3 (exponent, gain, gamma)).
const std::string& color_library_text();
// `float3 blend_func_custom(float3 a, float3 b)`, a the background, b the corrected layer colour.
const std::string& blend_formula_text(blend_formula formula);
const std::string& straight_fp_text();
const std::string& transform_fp_text();
// After color_library_text(): entry "color_correction_fp", uniforms `texture` and the twelve of the chain.
const std::string& color_correction_fp_text();
// After color_library_text(): the particle point ("smooth_fp": smoothness, bc, alpha, brightness) and trail
// ("intensity_fp": bc, alpha, brightness) programs.
const std::string& smooth_fp_text();
const std::string& intensity_fp_text();

// How a blend mode (1 to 25; any other value draws with the blend function left as it was) composes.
enum class blend_colour_rule : int32_t {
    opacity_in_alpha,  // colour (m, m, m, g)
    opacity_in_colour, // colour (g m, g m, g m, 1)
    premultiplied,     // colour (g m, g m, g m, g)
};
struct blend_mode_state {
    uint32_t rgb_equation = 0;   // GL_FUNC_ADD, GL_FUNC_SUBTRACT, ...
    uint32_t alpha_equation = 0; // GL_MAX for every mode
    bool sets_function = false;  // false: glBlendFunc is left as it was (modes 0 and above 25)
    uint32_t source_factor = 0;
    uint32_t destination_factor = 0;
    blend_colour_rule colour_rule = blend_colour_rule::opacity_in_alpha;
    blend_formula formula = blend_formula::normal;
    bool background_copy = false; // the draw target is copied into the layer's background texture first
};
const blend_mode_state& blend_mode_state_of(int32_t mode);
// The vertex colour of a compose, from the mode's colour rule, the master factor m and the opacity g.
void blend_colour(const blend_mode_state& state, double m, double g, float colour[4]);

} // namespace vesk::gl::cg
