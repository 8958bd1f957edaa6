#include "vesk/sg/sg_animation_key_interface.h"

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"

#include <algorithm>

namespace vesk::sg {

void scene_preset::remove_entry(int32_t sg_id)
{
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [sg_id](const sg_animation_key_data& e) { return e.sg_id == sg_id; });
    if (it != entries.end())
        entries.erase(it);
}

sg_animation_key_data* scene_preset::find_entry(int32_t sg_id)
{
    for (auto& entry : entries)
        if (entry.sg_id == sg_id)
            return &entry;
    return nullptr;
}

sg_animation_key_interface::sg_animation_key_interface()
{
    // The scene offers only the two mask-blending methods.
    blending_.options.blending_types = {blending::blending_real_time, blending::blending_static};
    presets_.push_back(scene_preset{"Preset 1", 1, {}});
}

void sg_animation_key_interface::set_scene_graph(scene_graph* scene)
{
    scene_ = scene;
    transitions_.scene = scene;
}

void sg_animation_key_interface::update()
{
    // Key transitions land with the scene presets; finished records are dropped here already.
    transitions_.running.clear();
}

void sg_animation_key_interface::remove_primitive(int32_t sg_id)
{
    for (auto& preset : presets_)
        preset.remove_entry(sg_id);
}

void sg_animation_key_interface::register_primitive(const primitive& prim)
{
    sg_animation_key_data entry;
    entry.sg_id = prim.id;
    entry.key_id = prim.get_keys().current_id;
    entry.fixture_preset_id = -1;
    for (auto& preset : presets_)
        preset.add_entry(entry);
}

scene_preset* sg_animation_key_interface::get_current_preset()
{
    return get_preset(current_preset_index_);
}

scene_preset* sg_animation_key_interface::get_preset(int index)
{
    return index >= 0 && index < get_preset_count() ? &presets_[index] : nullptr;
}

blending::blending_parameters_data* sg_animation_key_interface::get_blending_parameters(int32_t sg_id)
{
    if (sg_id < 0 || scene_ == nullptr)
        return nullptr;
    primitive* prim = scene_->get_root().find_by_id(sg_id);
    if (prim == nullptr || !prim->is_type_of(projector_type))
        return nullptr;
    projector_animation_key* key = get_current_projector_key(*prim);
    if (key == nullptr)
        return nullptr;
    if (fixture_preset* preset = key->get_current_fixture_preset())
        return &preset->bpd;
    scene_preset* preset = get_current_preset();
    sg_animation_key_data* entry = preset ? preset->find_entry(sg_id) : nullptr;
    return entry ? &entry->bpd : nullptr;
}

void sg_animation_key_interface::set_view_reference(primitive& display, int32_t reference_id)
{
    if (scene_ == nullptr)
        return;
    if (!display.is_type_of(projector_type) && !display.is_type_of(camera_type) &&
        !display.is_type_of(moving_light_type))
        return;
    projector_animation_key* key = get_current_projector_key(display);
    if (key == nullptr || reference_id < 0)
        return;
    const primitive* reference = scene_->get_primitive(reference_id);
    view_control* view = key->get_current_view_control();
    if (reference == nullptr || view == nullptr)
        return;
    view->set_reference_primitive(reference, false);
    view->add_visibility_id(reference->id);
}

} // namespace vesk::sg
