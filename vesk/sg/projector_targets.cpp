// Which surfaces a display or an LED processor needs: the application shell asks it to know what the outputs
// of a server draw.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/object.h"
#include "vesk/sg/projector.h"

namespace vesk::sg {

std::vector<int32_t> get_display_target_ids(primitive& root, int32_t display_id)
{
    std::vector<int32_t> ids;
    if (display_id < 0)
        return ids;
    const std::shared_ptr<primitive> display = root.find_shared_by_id(display_id);
    if (!display)
        return ids;

    if (display->is_type_of(led_processor_type)) {
        const primitive_animation_key* key = display->get_keys().get_current_key();
        if (key != nullptr && key->type() == led_processor_key_kind)
            ids = static_cast<const led_processor_animation_key*>(key)->linked_ids;
        return ids;
    }
    if (!display->is_type_of(projector_type))
        return ids;
    const projector_animation_key* key = get_current_projector_key(*display);
    if (key == nullptr)
        return ids;
    const fixture_preset* preset = key->cur_fd >= 0 ? key->get_current_fixture_preset() : nullptr;
    const auto take_surfaces = [&ids](const fixture_preset& from) {
        for (const visibility_item& item : from.items)
            if (!item.blocker)
                ids.push_back(item.id);
    };
    if (preset != nullptr) {
        take_surfaces(*preset);
    } else {
        for (const view_control& view : key->view_controls)
            take_surfaces(view.fix_data);
    }
    // An LED surface is lit through its parent: the parent is needed too (and is examined in its turn).
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::shared_ptr<primitive> target = root.find_shared_by_id(ids[i]);
        if (!target || target->type() != default_object_type)
            continue;
        const auto* surface = dynamic_cast<const object*>(target.get());
        if (surface != nullptr && surface->get_display_mode() == 2 && surface->get_parent() != nullptr)
            ids.push_back(surface->get_parent()->id);
    }
    return ids;
}

} // namespace vesk::sg
