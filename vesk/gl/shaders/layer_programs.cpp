#include "vesk/gl/shaders/layer_programs.h"

namespace vesk::gl::cg {

const std::vector<std::string>& transform_parameter_names()
{
    static const std::vector<std::string> names = {
        "texture",
        "alpha_texture",
        "texture_size",
        "alpha_texture_size",
        "crop_params",
        "crop_params_2",
        "texture_back",
        "texture_back_params",
        "alpha_bcg_params",
        "alpha_options",
        "bc",
        "hsl",
        "gamma",
        "gain",
        "invert",
        "input_levels",
        "output_levels",
        "shadows",
        "midtones",
        "highlights",
        "curves_color_map",
        "curves_color_map_options",
    };
    return names;
}

} // namespace vesk::gl::cg
