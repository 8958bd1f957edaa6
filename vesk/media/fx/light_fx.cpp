#include "vesk/media/fx/light_fx.h"

#include <utility>

namespace vesk::media::fx {

light_fx::light_fx(std::string registered_name, std::string class_name, int32_t num_inputs)
    : registered_name_(std::move(registered_name)), class_name_(std::move(class_name)), num_inputs_(num_inputs)
{
}

light_fx::~light_fx() = default;

void light_fx::set_input(size_t index, const gl::texture_rectangle& texture)
{
    if (inputs_.size() <= index)
        inputs_.resize(index + 1, gl::texture_rectangle(false));
    inputs_[index] = texture;
}

void light_fx::initialize()
{
    if (initialised_)
        return;
    initialised_ = true;
    create_resources();
}

void light_fx::process(int32_t width, int32_t height)
{
    initialize();
    render(width, height);
    after_render();
}

fx_parameter light_fx::get_parameter(int32_t id) const
{
    for (const fx_parameter& parameter : parameters_)
        if (parameter.id == id)
            return parameter;
    return fx_parameter{};
}

void light_fx::set_parameter(int32_t id, double value, bool apply)
{
    for (fx_parameter& parameter : parameters_)
        if (parameter.id == id) {
            parameter.value = value;
            if (apply)
                apply_parameters();
            return;
        }
}

void light_fx::add_parameter(int32_t id, const std::string& name, int32_t type, double value, double min, double max)
{
    parameters_.push_back(fx_parameter{name, "", id, type, value, min, max, value});
}

} // namespace vesk::media::fx
