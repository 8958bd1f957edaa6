#include "vesk/media/fx/light_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace vesk::media::fx {

namespace {

// The live-effect list. Effects are initialised, released and destroyed by whichever thread draws them, and
// two output threads may do so at the same moment, so every access goes through the mutex. The list is
// made on first use and never destroyed: effects held by other statics may leave it during exit.
struct live_effect_list {
    std::mutex mutex;
    std::vector<light_fx*> effects;
};

live_effect_list& live_list()
{
    static live_effect_list* list = new live_effect_list;
    return *list;
}

void add_live(light_fx* effect)
{
    live_effect_list& list = live_list();
    std::lock_guard lock(list.mutex);
    if (std::find(list.effects.begin(), list.effects.end(), effect) == list.effects.end())
        list.effects.push_back(effect);
}

void remove_live(light_fx* effect)
{
    live_effect_list& list = live_list();
    std::lock_guard lock(list.mutex);
    const auto found = std::find(list.effects.begin(), list.effects.end(), effect);
    if (found != list.effects.end())
        list.effects.erase(found);
}

} // namespace

light_fx::light_fx(const std::string& name_, const std::string& class_id_, int32_t num_inputs_)
    : name(name_), class_id(class_id_), num_inputs(num_inputs_)
{
}

light_fx::~light_fx()
{
    clear_data();
    remove_live(this);
}

std::vector<fx_data*> light_fx::get_data() const
{
    std::vector<fx_data*> copy;
    copy.reserve(data.size());
    for (const std::unique_ptr<fx_data>& object : data)
        copy.push_back(object.get());
    return copy;
}

void light_fx::attach_factory_context(const fx_factory_context&) {}

gl::texture_rectangle* light_fx::create_textures()
{
    clear_data();
    for (int32_t i = 0; i < num_inputs; ++i)
        data.push_back(std::make_unique<fx_data_texture>());
    output = std::make_unique<fx_data_texture>();
    return &output->texture;
}

void light_fx::render_wrapped(int32_t width, int32_t height)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    render(width, height);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

bool light_fx::on_preview_mouse(const vglui::mouse_data&)
{
    return false;
}

void light_fx::set_parameter(int32_t id, double value, bool apply)
{
    for (fx_parameter& parameter : parameters)
        if (parameter.id == id) {
            parameter.value = value;
            if (apply)
                apply_parameters();
            return;
        }
}

void light_fx::set_parameter_text(int32_t id, const std::string& text, bool apply)
{
    for (fx_parameter& parameter : parameters)
        if (parameter.id == id && (parameter.type == fx_parameter_text || parameter.type == fx_parameter_label)) {
            parameter.s_value = text;
            if (apply)
                apply_parameters();
            return;
        }
}

fx_parameter light_fx::get_parameter(int32_t id) const
{
    const fx_parameter* found = find_parameter(id);
    return found != nullptr ? *found : fx_parameter{};
}

const fx_parameter* light_fx::find_parameter(int32_t id) const
{
    for (const fx_parameter& parameter : parameters)
        if (parameter.id == id)
            return &parameter;
    return nullptr;
}

void light_fx::replace_parameter(int32_t id, const fx_parameter& record)
{
    for (fx_parameter& parameter : parameters)
        if (parameter.id == id) {
            parameter = record;
            parameter.id = id;
            return;
        }
}

void light_fx::initialize()
{
    if (initialized)
        return;
    create_resources();
    add_live(this);
    initialized = true;
}

void light_fx::release()
{
    if (!initialized)
        return;
    release_resources();
    inputs.clear();
    remove_live(this);
    initialized = false;
}

void light_fx::process(int32_t width, int32_t height)
{
    initialize();
    render(width, height);
    after_render();
}

void light_fx::set_input(size_t index, const gl::texture_rectangle& texture)
{
    if (inputs.size() <= index)
        inputs.resize(index + 1, gl::texture_rectangle(false));
    inputs[index] = texture;
}

void light_fx::clear_data()
{
    data.clear();
    output.reset();
}

std::vector<light_fx*> light_fx::live_instances()
{
    live_effect_list& list = live_list();
    std::lock_guard lock(list.mutex);
    return list.effects;
}

std::vector<light_fx*> light_fx::find_objects_by_name(const std::vector<light_fx*>& list, const std::string& name)
{
    if (name.empty())
        return list;
    std::vector<light_fx*> found;
    for (light_fx* effect : list)
        if (effect && effect->name == name)
            found.push_back(effect);
    return found;
}

fx_parameter& light_fx::add_parameter(int32_t id, const std::string& name_, int32_t type, double value,
                                      double min_value, double max_value, const std::string& tooltip)
{
    parameters.emplace_back(name_, id, type, value, min_value, max_value, value, tooltip);
    return parameters.back();
}

} // namespace vesk::media::fx
