#pragma once

// sg_animation_key_interface: the scene presets manager, held by value by the scene graph: the scene presets
// (per primitive: the key to make current, its fixture preset and blending values), the running preset
// transitions (`preset_transition` records) and the scene's blending interface.
//
// This is the part the scene graph and the keys already call; the scene renderer issue adds recalling,
// mixing, the <spi> form, masks and undo. Present now:
// - one preset after construction ("Preset 1", id 1); add_entry / remove_entry / find_entry per preset;
// - remove_primitive (every preset forgets the id), register_primitive (every preset gets an entry);
// - update: the per-frame step, nothing to advance until transitions land;
// - get_blending_parameters: a projector's blending values: its key's current fixture preset, else the
//   current scene preset's entry, else null;
// - set_view_reference: a display's current view takes a reference primitive and lists it as visible.
//
// Threads: main thread; the renderer reads while the main thread waits.

#include "vesk/blending/blending_interface.h"
#include "vesk/blending/blending_parameters_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::sg {

class scene_graph;
class primitive;

// One primitive's entry in a scene preset.
struct sg_animation_key_data {
    int32_t sg_id = -1;
    int32_t key_id = -1;
    int32_t fixture_preset_id = -1;
    blending::blending_parameters_data bpd;
};

struct scene_preset {
    std::string name;
    int32_t id = -1;
    std::vector<sg_animation_key_data> entries;

    void add_entry(const sg_animation_key_data& entry) { entries.push_back(entry); }
    // Erases the first entry of that id; the others keep their order.
    void remove_entry(int32_t sg_id);
    sg_animation_key_data* find_entry(int32_t sg_id);
};

// A running key transition of one primitive (the scene renderer issue gives it its fields).
struct preset_transition {
    int32_t sg_id = -1;
};

// The transition state of the presets manager; it too knows its scene graph.
struct preset_transition_state {
    scene_graph* scene = nullptr;
    std::vector<preset_transition> running;
};

class sg_animation_key_interface {
public:
    sg_animation_key_interface();
    sg_animation_key_interface(const sg_animation_key_interface&) = delete;
    sg_animation_key_interface& operator=(const sg_animation_key_interface&) = delete;

    void set_scene_graph(scene_graph* scene);
    scene_graph* get_scene_graph() const { return scene_; }

    void update();
    void remove_primitive(int32_t sg_id);
    // Adds an entry (id, the primitive's current key id, fixture preset -1, default blending) to every preset.
    void register_primitive(const primitive& prim);

    scene_preset* get_current_preset();
    int get_preset_count() const { return static_cast<int>(presets_.size()); }
    scene_preset* get_preset(int index);

    blending::blending_parameters_data* get_blending_parameters(int32_t sg_id);
    void set_view_reference(primitive& display, int32_t reference_id);

    blending::blending_interface& get_blending_interface() { return blending_; }
    const blending::blending_interface& get_blending_interface() const { return blending_; }

private:
    scene_graph* scene_ = nullptr;
    std::vector<scene_preset> presets_;
    int current_preset_index_ = 0;
    preset_transition_state transitions_;
    blending::blending_interface blending_;
};

} // namespace vesk::sg
