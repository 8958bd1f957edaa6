#include "vesk/media/fx/gradient_fx.h"

#include "vesk/gl/engine.h"

#include <GL/glew.h>

namespace vesk::media::fx {

gradient_core_fx::gradient_core_fx(const std::string& name, const std::string& class_id, int32_t num_inputs)
    : light_fx(name, class_id, num_inputs)
{
    add_parameter(show_markers_id, "show_markers", fx_parameter_toggle, 0, 0, 1, "Show the position markers");
    add_parameter(fuzzyness_id, "fuzzyness", fx_parameter_slider, 1, 0, 10,
                  "Adjust the softness of the gradient transition zone");
    add_parameter(15, "Gradient geometry", fx_parameter_label, 0, 0, 1);
    add_parameter(start_pos_x_id, "start_pos_x", fx_parameter_slider, start_pos[0], 0, 1);
    add_parameter(start_pos_y_id, "start_pos_y", fx_parameter_slider, start_pos[1], 0, 1);
    add_parameter(final_pos_x_id, "final_pos_x", fx_parameter_slider, final_pos[0], 0, 1);
    add_parameter(final_pos_y_id, "final_pos_y", fx_parameter_slider, final_pos[1], 0, 1);
    add_parameter(16, "initial_color", fx_parameter_label, 0, 0, 1);
    const char* const initial_names[] = {"initial_r", "initial_g", "initial_b", "initial_a"};
    for (int32_t i = 0; i < 4; ++i)
        add_parameter(initial_color_id + i, initial_names[i], fx_parameter_slider,
                      initial_color[static_cast<size_t>(i)], 0, 1);
    add_parameter(17, "final_color", fx_parameter_label, 0, 0, 1);
    const char* const final_names[] = {"final_r", "final_g", "final_b", "final_a"};
    for (int32_t i = 0; i < 4; ++i)
        add_parameter(final_color_id + i, final_names[i], fx_parameter_slider, final_color[static_cast<size_t>(i)], 0,
                      1);
    store_parameters();
}

void gradient_core_fx::apply_parameters()
{
    for (size_t i = 0; i < 4; ++i)
        initial_color[i] = get_parameter(initial_color_id + static_cast<int32_t>(i)).value;
    start_pos = {get_parameter(start_pos_x_id).value, get_parameter(start_pos_y_id).value};
    for (size_t i = 0; i < 4; ++i)
        final_color[i] = get_parameter(final_color_id + static_cast<int32_t>(i)).value;
    final_pos = {get_parameter(final_pos_x_id).value, get_parameter(final_pos_y_id).value};
    fuzzyness = static_cast<float>(get_parameter(fuzzyness_id).value);
    show_markers = get_parameter(show_markers_id).value > 0.5;
}

void gradient_core_fx::store_parameters()
{
    set_parameter(start_pos_x_id, start_pos[0], false);
    set_parameter(start_pos_y_id, start_pos[1], false);
    for (size_t i = 0; i < 4; ++i)
        set_parameter(initial_color_id + static_cast<int32_t>(i), initial_color[i], false);
    set_parameter(final_pos_x_id, final_pos[0], false);
    set_parameter(final_pos_y_id, final_pos[1], false);
    for (size_t i = 0; i < 4; ++i)
        set_parameter(final_color_id + static_cast<int32_t>(i), final_color[i], false);
    set_parameter(fuzzyness_id, fuzzyness, false);
    set_parameter(show_markers_id, show_markers ? 1.0 : 0.0, false);
}

void gradient_core_fx::render(int32_t width, int32_t height)
{
    gl::engine* engine = gl::engine::instance();
    engine->push_ortho(0, 1, 0, 1, -1, 1);
    draw_gradient(width, height);
    engine->pop_ortho();
}

} // namespace vesk::media::fx
