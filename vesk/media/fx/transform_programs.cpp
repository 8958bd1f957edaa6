#include "vesk/media/fx/transform_programs.h"

#include "vesk/gl/shaders/layer_programs.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

std::array<gl::cg::fragment_program, transform_program_count>& programs()
{
    static std::array<gl::cg::fragment_program, transform_program_count> all;
    return all;
}

std::mutex build_mutex;

static_assert(transform_program_count == gl::cg::blend_formula_count + 1);

// The layer programs' texts: the straight entry point, or the colour library, the HSL functions, one
// blend formula and the transform entry point.
std::vector<std::string> transform_program_texts(transform_program which)
{
    if (which == transform_program::straight)
        return {gl::cg::hsl_functions_text(), gl::cg::straight_fp_text()};
    const auto formula = static_cast<gl::cg::blend_formula>(static_cast<int32_t>(which) - 1);
    return {gl::cg::color_library_text(), gl::cg::hsl_functions_text(), gl::cg::blend_formula_text(formula),
            gl::cg::transform_fp_text()};
}

} // namespace

void build_transform_programs()
{
    std::lock_guard lock(build_mutex);
    if (programs()[static_cast<size_t>(transform_program::normal)].is_loaded())
        return;
    for (int32_t i = 0; i < transform_program_count; ++i) {
        const auto which = static_cast<transform_program>(i);
        programs()[static_cast<size_t>(i)].load_cg(
            transform_program_texts(which), which == transform_program::straight ? "straight_fp" : "transform_fp",
            gl::cg::transform_parameter_names());
    }
}

gl::cg::fragment_program& get_transform_program(transform_program which)
{
    return programs()[static_cast<size_t>(which)];
}

transform_program transform_program_for_blend_mode(int32_t blend_mode)
{
    switch (blend_mode) {
    case 10: return transform_program::overlay;
    case 11: return transform_program::soft_light;
    case 12: return transform_program::hard_light;
    case 13:
    case 14: return transform_program::multiply;
    case 15: return transform_program::colour;
    case 16: return transform_program::colour_dodge;
    case 17: return transform_program::colour_burn;
    case 18: return transform_program::linear_burn;
    case 19: return transform_program::divide;
    case 20: return transform_program::difference;
    case 21: return transform_program::screen;
    case 22: return transform_program::exclusion;
    case 23: return transform_program::hue;
    case 24: return transform_program::saturation;
    case 25: return transform_program::luminosity;
    default: return transform_program::normal;
    }
}

} // namespace vesk::media::fx
