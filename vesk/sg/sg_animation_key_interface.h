#pragma once

// sg_animation_key_interface: the scene presets manager, one per scene graph (held by value). It owns the
// presets (scene_preset.h), the current preset id, the three recall durations, the auto-save lock, the
// running key transitions (preset_transition.h) and the scene's blending interface.
//
// Rules
// - There is always at least one preset: construction adds "Scene Preset 0" (id 0, current); deleting the
//   last one and reading an <spi> without presets add a fresh one.
// - New ids are the smallest free non-negative id ({0, 1, 3} gives 2).
// - add_preset copies the current preset's entries (masks shared); without a current preset it takes one
//   entry per primitive of the scene, each for its current key.
// - recall_preset (apply_preset) switches objects and null primitives at once, starts fades for displays and
//   LED processors (a projector already on the entry's key and fixture preset is left alone; a camera uses
//   durations 0) and eases other primitives; the id becomes current. An unknown id does nothing.
// - store_preset writes each entry's primitive's current key (and fixture preset of a display) back and drops
//   entries of missing primitives; auto_save / store_current_preset do it for the current preset unless
//   auto_save_locked.
//
// Text form <spi> (inside the scene's <sg_animation_key_interface>):
//   " <spi>\n " " <cur> " id " </cur> \n" " <auto_save_locked> " b " </auto_save_locked> \n"
//   "\n<blending_interface>\n" <bi> "\n</blending_interface>\n" "\n<new_preset_name>\n" name
//   "\n</new_preset_name>\n" "\n<pfod>\n" .. "\n<pfid>\n" .. "\n<pbd>\n" .. "\n<caci>\n" ..
//   per preset "<spi_sp_iter>\n" <ssk> "</spi_sp_iter>\n", then "</spi>"
// The name is escaped as the preset names are (scene_preset.h). Reading replaces the preset list, does not
// recall the current preset and adds a default preset when none was read.
//
// Selection text: "<selection> " ids each followed by " " "</selection>\n" and, with user data,
// "<user_data>\n" text "\n</user_data>\n"; read_selection gives the primitives found and the user data.
//
// Threads: main thread; the renderer reads presets and blending values while the main thread waits.

#include "vesk/blending/blending_interface.h"
#include "vesk/blending/blending_parameters_data.h"
#include "vesk/sg/preset_transition.h"
#include "vesk/sg/scene_preset.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vesk::sg {

class scene_graph;
class primitive;

// What the preset panels show. The UI library above this one fills it (vesk/sg/ui: scene_preset_panel) and
// registers it with set_panel_view; without one the refresh calls do nothing. One name per operation; the
// older names are kept in the comments because replayed scripts and notes use them.
class preset_panel_view {
public:
    virtual ~preset_panel_view() = default;
    virtual void refresh_panel() = 0;               // refresh_scene_preset_panels
    virtual void refresh_primitive_presets() = 0;   // refresh_primitive_panel
    virtual void refresh_blending_parameters() = 0; // refresh_blending_panel
    virtual void refresh_blending_options() = 0;    // refresh_blending_widget
    // show_add_preset_popup: the "Add Preset..." window with the selection text as its user data.
    virtual void show_add_preset_window(bool visible, const std::string& data) = 0;
};

class sg_animation_key_interface {
public:
    sg_animation_key_interface();
    sg_animation_key_interface(const sg_animation_key_interface&) = delete;
    sg_animation_key_interface& operator=(const sg_animation_key_interface&) = delete;

    void set_scene_graph(scene_graph* scene);
    scene_graph* get_scene_graph() const { return scene_; }

    // --- Preset list ----------------------------------------------------------------------------------------
    void add_preset(const std::string& name);
    void add_preset_from(const scene_preset& record);
    void delete_preset(int32_t id);
    void remove_preset(int32_t id) { delete_preset(id); }
    void clear_presets();
    scene_preset* find_preset(int32_t id);
    scene_preset* get_preset(int index);
    scene_preset* get_current_preset();
    const scene_preset* get_current_preset() const;
    int get_current_preset_index() const;
    int32_t get_current_preset_id() const { return cur; }
    void set_current_preset_id(int32_t id) { cur = id; }
    int get_preset_count() const { return static_cast<int>(presets_.size()); }
    std::vector<std::string> get_preset_names() const;
    bool move_preset(int index, bool up);

    // --- Entries --------------------------------------------------------------------------------------------
    void add_entries(scene_preset* preset, const std::vector<primitive*>& primitives);
    void remove_entries(scene_preset* preset, const std::vector<primitive*>& primitives);
    // Every preset forgets the id (the scene calls it when it deletes a primitive).
    void remove_primitive(int32_t sg_id);
    // Every preset gets an entry (id, current key id, -1, defaults) unless it has one.
    void register_primitive(const primitive& prim);
    void remove_missing_entries();
    void sort_current_preset_entries();
    void sort_current_preset() { sort_current_preset_entries(); }
    std::vector<primitive*> get_current_preset_primitives(int type) const;
    std::vector<primitive*> get_preset_display_primitives(int32_t id) const;
    std::vector<primitive*> get_current_preset_display_primitives() const;

    // --- Recall, store, transitions ---------------------------------------------------------------------------
    void recall_preset(int32_t id);
    void apply_preset(int32_t id) { recall_preset(id); }
    void apply_entry(primitive* prim, const sg_animation_key_data* entry);
    void start_transition(primitive* prim, const sg_animation_key_data* entry, double fade_out, double black,
                          double fade_in);
    // The per-frame step: advances the transitions.
    void update();
    void store_preset(scene_preset* preset);
    void store_current_preset();
    void auto_save() { store_current_preset(); }
    preset_transition_list& get_transitions() { return transitions_; }
    const preset_transition_list& get_transitions() const { return transitions_; }

    // --- Blending -------------------------------------------------------------------------------------------
    // A projector's blending values: its key's current fixture preset, else the current scene preset's entry,
    // else null.
    blending::blending_parameters_data* get_blending_parameters(int32_t sg_id);
    // With blending type 8 every projector's mask is marked for recomputation; the renderer's mask pass
    // (prepared through the blending interface) does the rest.
    void compute_masks();
    void set_view_reference(primitive& display, int32_t reference_id);
    blending::blending_interface& get_blending_interface() { return blending_; }
    const blending::blending_interface& get_blending_interface() const { return blending_; }

    // --- Panels (filled by the UI library; nothing without a view) -------------------------------------------
    void set_panel_view(preset_panel_view* view) { panel_view_ = view; }
    preset_panel_view* get_panel_view() const { return panel_view_; }
    void refresh_panel()
    {
        if (panel_view_)
            panel_view_->refresh_panel();
    }
    void refresh_primitive_presets()
    {
        if (panel_view_)
            panel_view_->refresh_primitive_presets();
    }
    void refresh_blending_parameters()
    {
        if (panel_view_)
            panel_view_->refresh_blending_parameters();
    }
    void refresh_blending_options()
    {
        if (panel_view_)
            panel_view_->refresh_blending_options();
    }
    void show_add_preset_window(bool visible, const std::string& data)
    {
        if (panel_view_)
            panel_view_->show_add_preset_window(visible, data);
    }

    // --- Text forms ------------------------------------------------------------------------------------------
    std::ostream& write_xml(std::ostream& out) const; // <spi>
    std::istream& read_xml(std::istream& in);         // <spi>
    // Ids of the selected primitives (the calibration selection when calibration_task is set).
    std::string make_selection_text(const std::string& user_data, bool calibration_task) const;
    std::vector<primitive*> read_selection(const std::string& text, std::string& user_data) const;

    // --- Fields ---------------------------------------------------------------------------------------------
    std::string new_preset_name;
    double pfod = 0.0; // fade-out seconds
    double pfid = 0.0; // fade-in seconds
    double pbd = 0.0;  // black seconds
    int32_t cur = 0;
    uint32_t caci = 0;
    bool auto_save_locked = false;

private:
    scene_graph* scene_ = nullptr;
    std::vector<scene_preset> presets_;
    preset_transition_list transitions_;
    blending::blending_interface blending_;
    preset_panel_view* panel_view_ = nullptr;
};

} // namespace vesk::sg
