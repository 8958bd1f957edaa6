#include "vesk/show/clip_dependencies.h"

#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/layer_editing.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sub_sequence.h"

#include <algorithm>

namespace vesk::show {

namespace {

template <typename Map>
bool dependencies_map_holds(const Map& sources, int32_t layer_id)
{
    return std::any_of(sources.begin(), sources.end(),
                       [layer_id](const auto& entry) { return entry.second == layer_id; });
}

bool dependencies_type_refers(const layer_container& clip, int32_t layer_id)
{
    const auto& state = clip.state;
    switch (clip.get_clip_type()) {
    case clip_type_fx_stack: return state.fx_src_1 == layer_id || state.fx_src_2 == layer_id;
    case clip_type_proxy:
    case clip_type_virtual_projector: return state.fx_src_1 == layer_id;
    case clip_type_particle_system: return dependencies_map_holds(state.particle_system.texture_sources, layer_id);
    case clip_type_fx_graph: return dependencies_map_holds(state.fx_graph_source.sources, layer_id);
    default: return false;
    }
}

} // namespace

bool references_layer(const layer_container& clip, int32_t layer_id)
{
    if (dependencies_type_refers(clip, layer_id))
        return true;
    const int32_t alpha_source = clip.state.alpha_transfer.source_layer;
    return alpha_source != -1 && alpha_source == layer_id;
}

bool containers_overlap(const layer_container& a, const layer_container& b)
{
    return (a.duration.is_zero() || b.start < a.end()) && (b.duration.is_zero() || a.start < b.end());
}

std::vector<std::shared_ptr<layer_container>>
get_containers_using_layer_of(const sequence& target, const std::shared_ptr<layer_container>& clip)
{
    std::vector<std::shared_ptr<layer_container>> users;
    if (!clip)
        return users;
    const auto* own = find_container_layer(target, *clip);
    if (!own)
        return users;
    for (auto& other : target.get_containers()) {
        if (other != clip && containers_overlap(*other, *clip) && references_layer(*other, own->id))
            users.push_back(other);
    }
    return users;
}

bool is_container_layer_used(const sequence& target, const std::shared_ptr<layer_container>& clip)
{
    return !get_containers_using_layer_of(target, clip).empty();
}

bool selection_move_changes_sources(sequence& target, int32_t from_layer_id, int32_t to_layer_id, bool skip)
{
    if (skip)
        return false;
    auto selected = target.get_selected_containers();
    std::erase_if(selected, [](const auto& clip) { return clip->get_clip_type() == clip_type_base; });
    if (selected.empty())
        return false;
    sub_sequence* holder = nullptr;
    for (const auto& clip : selected) {
        auto* sub = find_sub_sequence_of_container(target, clip->id);
        if (!sub || (holder && sub != holder))
            return false;
        holder = sub;
    }
    if (from_layer_id == to_layer_id)
        return false;
    auto* destination = target.find_sub_sequence_by_layer(to_layer_id);
    if (!destination)
        return false;
    // The user is about to drop into it: show it expanded.
    destination->minimized = false;
    int32_t to_position = destination->get_layer_index(to_layer_id);
    if (to_position <= 0)
        to_position = 1;
    int32_t from_position = 0;
    if (target.find_layer(from_layer_id))
        from_position = holder->get_layer_index(from_layer_id);
    if (destination == holder && from_position == to_position)
        return false;
    return std::any_of(selected.begin(), selected.end(),
                       [&target](const auto& clip) { return is_container_layer_used(target, clip); });
}

} // namespace vesk::show
