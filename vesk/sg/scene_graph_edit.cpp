#include "vesk/sg/scene_graph_edit.h"

#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/sg/animation_key.h"
#include "vesk/sg/object.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"

#include <algorithm>

namespace vesk::sg {

namespace {

bool edit_name_taken(const scene_graph& scene, const std::string& name)
{
    for (const primitive* prim : scene.get_primitive_list())
        if (prim->get_name() == name)
            return true;
    return false;
}

int edit_index_in_parent(const primitive& node)
{
    const primitive* parent = node.get_parent();
    if (parent == nullptr)
        return -1;
    const auto& siblings = parent->get_shared_children();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == &node)
            return static_cast<int>(i);
    return -1;
}

// The removals that deleting a primitive makes for it and its subtree: display keys and presets forget them.
void edit_forget_subtree(scene_graph& scene, primitive& prim)
{
    std::vector<primitive*> nodes{&prim};
    prim.get_all_children(nodes);
    for (const primitive* node : nodes) {
        remove_from_display_keys(scene, node->id);
        scene.get_animation_key_interface().remove_primitive(node->id);
    }
}

void edit_remove_first_item(fixture_preset& preset, int32_t id)
{
    const auto it = std::find_if(preset.items.begin(), preset.items.end(),
                                 [id](const visibility_item& item) { return item.id == id; });
    if (it != preset.items.end())
        preset.items.erase(it);
}

} // namespace

primitive* duplicate_primitive(scene_graph& scene, int32_t id, int32_t target_id)
{
    if (id < 0)
        return nullptr;
    null_primitive& root = scene.get_root();
    primitive* source = root.find_by_id(id);
    if (source == nullptr)
        return nullptr;
    std::shared_ptr<primitive> copy = primitive_factory::copy(source);
    if (!copy)
        return nullptr; // refused (Corvax, automation): the factory said why

    copy->sel_anim = false;
    copy->id = scene.take_primitive_id();
    std::string name = source->get_name();
    do
        name = string_utils::increment_trailing_number(name, ' ');
    while (edit_name_taken(scene, name));
    copy->set_name(name);
    copy->invalidate_recursive();

    bool first = true;
    for (automation_data& entry : copy->get_automation_data_list()) {
        entry.ad_id = scene_graph::next_automation_data_id++;
        if (first)
            copy->set_current_ad_id(entry.ad_id);
        first = false;
    }

    sg_animation_key_interface& presets = scene.get_animation_key_interface();
    for (int i = 0; i < presets.get_preset_count(); ++i) {
        scene_preset* preset = presets.get_preset(i);
        preset->add_entry(sg_animation_key_data(copy->id, copy->get_keys().current_id, -1));
        const sg_animation_key_data* from = preset->find_entry(source->id);
        sg_animation_key_data* to = preset->find_entry(copy->id);
        if (from != nullptr && to != nullptr) {
            to->bpd = from->bpd;
            to->spd = from->spd;
        }
    }

    root.add_child(copy);
    if (target_id >= 0) {
        move_descendants(root, {copy->id}, target_id, false, true);
    } else {
        const primitive* anchor = nullptr;
        for (const primitive* prim : scene.get_primitive_list())
            if (prim->sel && prim != copy.get() && prim->get_parent() == source->get_parent())
                anchor = prim;
        if (anchor == nullptr)
            anchor = source;
        move_descendants(root, {copy->id}, anchor->id, true, false);
    }
    return copy.get();
}

bool move_descendants(primitive& node, const std::vector<int32_t>& ids, int32_t target_id, bool after, bool into)
{
    const std::shared_ptr<primitive> target = node.find_shared_by_id(target_id);
    if (!target || !primitive::is_ancestor_of(&node, target.get()))
        return false;

    std::vector<std::shared_ptr<primitive>> moved;
    for (const int32_t id : ids) {
        std::shared_ptr<primitive> found = node.find_shared_by_id(id);
        if (!found || !primitive::is_ancestor_of(&node, found.get()))
            continue;
        if (std::find(moved.begin(), moved.end(), found) == moved.end())
            moved.push_back(std::move(found));
    }
    for (const auto& prim : moved) {
        if (primitive::is_ancestor_of(prim.get(), target.get()))
            return false;
        // Into itself would make the target its own child: refused before anything moves.
        if (into && prim == target)
            return false;
    }

    // Top-most members only: a primitive below another listed one moves with it.
    std::vector<std::shared_ptr<primitive>> top;
    for (const auto& prim : moved) {
        const bool below_listed = std::any_of(moved.begin(), moved.end(), [&](const auto& other) {
            return other != prim && primitive::is_ancestor_of(other.get(), prim.get());
        });
        if (!below_listed)
            top.push_back(prim);
    }

    bool target_moved = false;
    for (const auto& prim : top) {
        if (prim == target) {
            target_moved = true;
            continue;
        }
        if (primitive* parent = prim->get_parent())
            parent->remove_descendant(prim.get());
    }

    if (into) {
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            target->insert_child(0, *it);
        target->children_collapsed = false;
        target->invalidate_recursive();
    } else {
        primitive* parent = target->get_parent();
        int index = edit_index_in_parent(*target);
        if (target_moved)
            parent->remove_descendant(target.get());
        else if (after)
            ++index;
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            parent->insert_child(index, *it);
    }
    node.invalidate_recursive();
    return true;
}

bool move_descendants(scene_graph& scene, const std::vector<int32_t>& ids, int32_t target_id, bool after, bool into)
{
    return move_descendants(scene.get_root(), ids, target_id, after, into);
}

bool insert_child_at(primitive& parent, int index, const std::shared_ptr<primitive>& child)
{
    if (!child)
        return false;
    return parent.insert_child(index, child);
}

primitive* group_selection(scene_graph& scene)
{
    const std::vector<primitive*> selected = scene.get_selected_primitives();
    if (selected.empty())
        return nullptr;
    primitive* parent = selected.front()->get_parent();
    for (const primitive* prim : selected)
        if (prim->get_parent() != parent) {
            log_warning << "3D Scene : Unable to create Group from current selection" << log_end();
            return nullptr;
        }
    std::shared_ptr<primitive> group = scene_graph::create_primitive_by_name("Null");
    if (!group || parent == nullptr)
        return nullptr;
    group->id = scene.take_primitive_id();
    group->sel = true;
    group->invalidate_recursive();
    scene.get_animation_key_interface().register_primitive(*group);
    parent->add_child(group);

    null_primitive& root = scene.get_root();
    move_descendants(root, {group->id}, selected.front()->id, false, false);
    group->sel = false;
    std::vector<int32_t> ids;
    for (const primitive* prim : selected)
        ids.push_back(prim->id);
    move_descendants(root, ids, group->id, false, true);
    return group.get();
}

void delete_primitive(scene_graph& scene, int32_t id)
{
    primitive* prim = scene.get_root().find_by_id(id);
    if (prim == nullptr)
        return;
    edit_forget_subtree(scene, *prim);
    scene.get_root().remove_descendant_by_id(id);
}

void delete_selected_primitives(scene_graph& scene)
{
    std::vector<int32_t> ids;
    for (primitive* prim : scene.get_selected_primitives()) {
        edit_forget_subtree(scene, *prim);
        ids.push_back(prim->id);
    }
    for (const int32_t id : ids)
        scene.get_root().remove_descendant_by_id(id);
}

void remove_from_display_keys(scene_graph& scene, int32_t id)
{
    for (primitive* display : scene.get_displays(false, false))
        forget_primitive(*display, id);
}

void forget_primitive(primitive& display, int32_t id)
{
    for (const auto& any_key : display.get_keys().keys) {
        auto* key = dynamic_cast<projector_animation_key*>(any_key.get());
        if (key == nullptr)
            continue;
        for (size_t i = 0; i < key->view_controls.size();) {
            if (key->view_controls[i].prim_ref_id != id) {
                ++i;
                continue;
            }
            key->view_controls.erase(key->view_controls.begin() + static_cast<std::ptrdiff_t>(i));
            if (key->cur_vc >= static_cast<int32_t>(key->view_controls.size()))
                key->cur_vc = static_cast<int32_t>(key->view_controls.size()) - 1;
        }
        if (key->view_controls.empty())
            key->add_view_control();
        for (view_control& view : key->view_controls)
            edit_remove_first_item(view.get_fixture_preset(), id);
        for (fixture_preset& preset : key->fixture_presets)
            edit_remove_first_item(preset, id);
    }
}

void register_with_calibration_displays(scene_graph& scene, const std::vector<int32_t>& ids)
{
    null_primitive& root = scene.get_root();
    for (const int32_t id : ids) {
        const primitive* prim = root.find_by_id(id);
        if (prim == nullptr)
            continue;
        const auto* as_object = dynamic_cast<const object*>(prim);
        const bool eligible =
            (prim->is_type_of(default_object_type) && as_object != nullptr && as_object->get_display_mode() != 1) ||
            prim->type() == corvax_primitive_type || prim->type() == depth_sensor_type;
        if (!eligible)
            continue;
        for (primitive* display : scene.get_primitive_list()) {
            if (!display->sel_anim || !is_display(*display))
                continue;
            projector_animation_key* key = get_current_projector_key(*display);
            if (key == nullptr)
                continue;
            fixture_preset* preset = key->get_current_fixture_preset();
            if (preset == nullptr || preset->find_item(id) != nullptr)
                continue;
            preset->items.push_back(visibility_item{id, false});
        }
    }
}

} // namespace vesk::sg
