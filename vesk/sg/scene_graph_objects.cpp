// The scene graph's operations that read the object primitive's own settings: the per-frame post-update, the
// splitting objects and the mask-blending targets of a display.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/object.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/view_control.h"

namespace vesk::sg {

namespace {

const object* as_object(const primitive* prim)
{
    return prim != nullptr && prim->is_type_of(default_object_type) ? dynamic_cast<const object*>(prim) : nullptr;
}

} // namespace

void scene_graph::post_update()
{
    for (primitive* prim : get_primitive_list()) {
        if (!prim->is_type_of(default_object_type))
            continue;
        auto* surface = dynamic_cast<object*>(prim);
        if (surface == nullptr)
            continue;
        surface->draw_callback = nullptr;
        if (surface->get_display_mode() == 4)
            show_request_ids.insert(surface->id);
    }
}

std::vector<int32_t> scene_graph::get_splitting_object_ids() const
{
    std::vector<int32_t> ids;
    for (const primitive* prim : get_primitive_list())
        if (const object* surface = as_object(prim); surface != nullptr && surface->splitting)
            ids.push_back(surface->id);
    return ids;
}

std::vector<std::string> scene_graph::get_splitting_object_names() const
{
    std::vector<std::string> names;
    for (const primitive* prim : get_primitive_list())
        if (const object* surface = as_object(prim); surface != nullptr && surface->splitting)
            names.push_back(surface->get_name());
    return names;
}

bool scene_graph::has_mask_blending_targets(const scene_graph* scene, const animation_key_list* keys)
{
    if (scene == nullptr || keys == nullptr || keys->size() == 0)
        return false;
    const primitive_animation_key* current = keys->get_current_key();
    if (current == nullptr || current->type() != projector_key_kind)
        return false;
    const auto& key = static_cast<const projector_animation_key&>(*current);

    const auto counts = [scene](int32_t id, bool blocker) {
        if (id < 0 || blocker)
            return false;
        const object* surface = as_object(scene->get_primitive(id));
        return surface != nullptr && surface->takes_part_in_blending();
    };
    // With a fixture preset chosen, its items (blockers included) stand for every view; an id's blocker flag
    // is that of its first item in the current fixture preset.
    std::vector<std::pair<int32_t, bool>> preset_ids;
    if (key.cur_fd >= 0) {
        const fixture_preset* preset = key.get_current_fixture_preset();
        for (const int32_t id : key.get_fixture_preset_items(true)) {
            const visibility_item* item = preset ? preset->find_item(id) : nullptr;
            preset_ids.emplace_back(id, item != nullptr && item->blocker);
        }
    }
    for (const view_control& view : key.view_controls) {
        if (key.cur_fd >= 0) {
            for (const auto& [id, blocker] : preset_ids)
                if (counts(id, blocker))
                    return true;
        } else {
            for (const visibility_item& item : view.fix_data.items)
                if (counts(item.id, item.blocker))
                    return true;
        }
    }
    return false;
}

} // namespace vesk::sg
