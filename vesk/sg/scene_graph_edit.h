#pragma once

// Editing operations on the scene's tree. Each keeps the scene consistent: new primitives get fresh ids and
// an entry in every scene preset; deleted ones leave every preset and every display's projector keys.
//
//   duplicate_primitive ........ a copy of one primitive (no children), named with the next free trailing
//                                number, placed into a target or after the last selected sibling
//   move_descendants ........... moves listed primitives into a target (as its first children) or before /
//                                after it; refused (false, nothing changed) when a moved primitive is the
//                                target or one of its ancestors while moving into it, or an ancestor of the
//                                target otherwise
//   insert_child_at ............ one child at an index (refused for a cycle or a second owner)
//   group_selection ............ the selection (one parent) under a new null primitive at its place
//   delete_primitive,
//   delete_selected_primitives . removes the primitives and their subtrees from presets, keys and tree
//   remove_from_display_keys,
//   forget_primitive ........... a display's projector keys forget an id (view controls referencing it go,
//                                a key never stays without a view; visibility items go)
//   register_with_calibration_displays  the calibration-selected displays show the listed primitives
//
// Refusals happen before anything is used: a refused operation takes no id and touches no preset.
//
// Threads: main thread only, never while output threads draw (the main thread waits for them first).

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::sg {

class scene_graph;
class primitive;
class projector;

primitive* duplicate_primitive(scene_graph& scene, int32_t id, int32_t target_id);
bool move_descendants(primitive& node, const std::vector<int32_t>& ids, int32_t target_id, bool after, bool into);
bool move_descendants(scene_graph& scene, const std::vector<int32_t>& ids, int32_t target_id, bool after, bool into);
bool insert_child_at(primitive& parent, int index, const std::shared_ptr<primitive>& child);
// The new group, or null when nothing was grouped.
primitive* group_selection(scene_graph& scene);
void delete_primitive(scene_graph& scene, int32_t id);
void delete_selected_primitives(scene_graph& scene);
void remove_from_display_keys(scene_graph& scene, int32_t id);
void forget_primitive(primitive& display, int32_t id);
void register_with_calibration_displays(scene_graph& scene, const std::vector<int32_t>& ids);

} // namespace vesk::sg
