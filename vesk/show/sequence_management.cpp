#include "vesk/show/sequence_management.h"

#include "vesk/show/layer.h"
#include "vesk/show/layer_container.h"
#include "vesk/show/sequence.h"
#include "vesk/show/sequence_interface.h"
#include "vesk/show/show_ids.h"
#include "vesk/show/sub_sequence.h"

#include <algorithm>
#include <map>
#include <utility>

namespace vesk::show {

namespace {

sequence_stopper& management_installed_stopper()
{
    static sequence_stopper stopper;
    return stopper;
}

void management_remap(int32_t& layer_id, const std::map<int32_t, int32_t>& map)
{
    const auto found = map.find(layer_id);
    if (found != map.end())
        layer_id = found->second;
}

// The references an import repairs: every field that can hold a layer id, whatever the clip's type, so that a
// clip whose type changes later still points inside its own sequence.
void management_remap_all_references(layer_container& clip, const std::map<int32_t, int32_t>& map)
{
    management_remap(clip.state.fx_src_1, map);
    management_remap(clip.state.fx_src_2, map);
    management_remap(clip.state.alpha_transfer.source_layer, map);
    auto graph = clip.state.fx_graph_source;
    for (auto& [module, layer_id] : graph.sources)
        management_remap(layer_id, map);
    clip.state.fx_graph_source = graph;
    for (auto& [key, layer_id] : clip.state.particle_system.texture_sources)
        management_remap(layer_id, map);
    for (auto& source : clip.composer.sources)
        management_remap(source.id, map);
}

// The references a whole-show renumbering repairs (graph and particle sources are left as read).
void management_remap_renumbered(layer_container& clip, const std::map<int32_t, int32_t>& map)
{
    management_remap(clip.state.fx_src_1, map);
    management_remap(clip.state.fx_src_2, map);
    for (auto& source : clip.composer.sources)
        management_remap(source.id, map);
    management_remap(clip.state.alpha_transfer.source_layer, map);
}

} // namespace

void set_sequence_stopper(sequence_stopper stopper)
{
    management_installed_stopper() = std::move(stopper);
}

void stop_sequence(sequence& left)
{
    if (const auto& stopper = management_installed_stopper())
        stopper(left);
}

void update_id_generators(sequence_interface& list)
{
    auto& counters = id_counters();
    int32_t sequence_top = 0;
    int32_t sub_top = 0;
    int32_t layer_top = 0;
    int32_t clip_top = 0;
    for (const auto* held : list.sequences) {
        sequence_top = std::max(sequence_top, held->id);
        for (const auto* sub : held->sub_sequences)
            sub_top = std::max(sub_top, sub->id);
        for (const auto* row : held->get_layers()) {
            layer_top = std::max(layer_top, row->id);
            for (const auto& clip : row->containers)
                clip_top = std::max(clip_top, clip->id);
        }
    }
    // Ids are never negative, so the highest id is below INT32_MAX only when a counter can pass it; take_id
    // wraps a counter at the top without overflow.
    list.next_sequence_id = sequence_top;
    counters.next_sub_sequence_id = sub_top;
    counters.next_layer_id = layer_top;
    counters.next_container_id = clip_top;
    take_id(list.next_sequence_id);
    take_id(counters.next_sub_sequence_id);
    take_id(counters.next_layer_id);
    take_id(counters.next_container_id);
}

void renumber_ids(sequence_interface& list)
{
    auto& counters = id_counters();
    list.next_sequence_id = 0;
    counters.next_sub_sequence_id = 0;
    counters.next_layer_id = 0;
    counters.next_container_id = 0;
    std::map<int32_t, int32_t> layer_map;
    bool current_moved = false;
    for (auto* held : list.sequences) {
        const int32_t old_id = held->id;
        held->id = list.generate_sequence_id();
        // Only the first sequence carrying the current id takes the current mark along.
        if (!current_moved && old_id == list.current_sequence_id) {
            list.current_sequence_id = held->id;
            current_moved = true;
        }
        for (auto* sub : held->sub_sequences)
            sub->id = generate_sub_sequence_id();
        for (auto* sub : held->sub_sequences) {
            for (auto* row : sub->layers) {
                const int32_t old_layer = row->id;
                row->id = generate_layer_id();
                if (sub->current_layer_id == old_layer)
                    sub->current_layer_id = row->id;
                layer_map[old_layer] = row->id;
                for (auto& clip : row->containers) {
                    clip->set_container_id(generate_container_id());
                    management_remap_renumbered(*clip, layer_map);
                }
            }
        }
    }
}

void renew_ids(sequence& target)
{
    std::map<int32_t, int32_t> sub_map;
    for (auto* sub : target.sub_sequences) {
        const int32_t fresh = generate_sub_sequence_id();
        sub_map[sub->id] = fresh;
        sub->id = fresh;
    }
    for (auto* sub : target.sub_sequences) {
        if (sub->linked_id == -1)
            continue;
        management_remap(sub->linked_id, sub_map);
    }
    std::map<int32_t, int32_t> layer_map;
    for (auto* sub : target.sub_sequences) {
        for (auto* row : sub->layers) {
            const int32_t fresh = generate_layer_id();
            layer_map[row->id] = fresh;
            if (sub->current_layer_id == row->id)
                sub->current_layer_id = fresh;
            row->id = fresh;
        }
    }
    // The layer map is complete before any clip is touched: a reference to a layer further down the
    // sequence is repaired as well as one to a layer above.
    for (auto* row : target.get_layers()) {
        for (auto& clip : row->containers) {
            clip->set_container_id(generate_container_id());
            management_remap_all_references(*clip, layer_map);
        }
    }
}

} // namespace vesk::show
