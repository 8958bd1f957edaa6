#pragma once

// scene_preset_panel: the scene editor's preset panels, built with the UI toolkit over the scene presets
// manager (sg_animation_key_interface) and registered with it as its panel view, so the manager's refresh
// calls reach them. Every item id is the base id plus an offset (+n below); replayed and show-control events
// carry these ids, so they never change.
//
//   build_panel ..................... the whole panel (+0): the three panels below and a blending widget
//   build_scene_presets_panel ....... "Scene Presets" (+8): "add animation key" +3, "auto save locked" +7, the
//                                     preset list +6 with its menu ("Delete" +4, "Add All Primmitives" +12,
//                                     "Remove All Primitives" +13)
//   build_scene_preset_fades_panel .. "Scene Preset" (+73): "fade out" +74, "fade in" +75, "black duration" +76
//   build_primitive_presets_panel ... "Primitive Presets" (+42) around build_primitive_panel (+16)
//   build_primitive_panel ........... state keys (+17), display keys, references, fixture presets, visibility,
//                                     "DMX" (+51), "Blending" (+58), "Alignment Tools" (+138), "LED Properties"
//                                     (+100)
//   build_blending_group, build_blending_widget  the projector's blending parameters (+58) and the scene's
//                                     blending options (+43)
//   refresh_* ....................... the manager's refresh operations (preset_panel_view)
//   on_ui_event ..................... every event the editor's own handler did not take; true when taken
//
// The fixture preset list starts with the row "Reference Visibility" (fixture preset index -1: the current
// view's own fixture data); row i + 1 is fixture preset i.
//
// Undo: a preset-level event records one "scene_preset_undo" action holding the <spi> text from before it
// (sliders only when released: b_value set); a per-primitive event records one "primitive_undo_action"
// holding the touched primitives' keys and settings from before it. Undoing puts that text back; when the
// current preset id changed, the restored current preset is recalled.
//
// Events from the network (event::network_event) never copy or paste a calibration.
//
// Threads: main thread only.

#include "vesk/core/undo_manager.h"
#include "vesk/sg/sg_animation_key_interface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {
class item;
class container;
class widget;
class message_box;
struct event;
} // namespace vesk::vglui

namespace vesk::sg {

class primitive;
class scene_graph;

class scene_preset_panel : public preset_panel_view, public undoable_object {
public:
    // Offsets from the base id.
    enum offset : int32_t {
        panel = 0,
        add_preset_button = 3,
        delete_preset_menu = 4,
        auto_save_event = 5,
        preset_list = 6,
        auto_save_locked_toggle = 7,
        scene_presets_widget = 8,
        add_to_preset = 10,
        remove_from_preset = 11,
        add_all_primitives = 12,
        remove_all_primitives = 13,
        properties = 16,
        state_key_group = 17,
        display_group = 18,
        state_calibration = 19,
        state_parameters = 20,
        translate_duration = 24,
        translate_acceleration = 25,
        rotate_duration = 26,
        rotate_acceleration = 27,
        scale_duration = 28,
        scale_acceleration = 29,
        add_key_button = 30,
        locked_key_toggle = 31,
        state_key_list = 32,
        add_display_key_button = 33,
        display_key_list = 34,
        visibility_model_combo = 35,
        reference_model_combo = 36,
        visibility_list = 38,
        add_reference_button = 39,
        reference_list = 40,
        primitive_presets_widget = 42,
        blending_widget = 43,
        blending_enable = 44,
        paste_calibration = 45,
        blending_type_combo = 46,
        compute_mask_button = 47,
        mask_width_slider = 48,
        mask_height_slider = 49,
        blending_blur_slider = 50,
        dmx_group = 51,
        beacon_slider = 52,
        blending_zone_slider = 53,
        add_point_button = 54,
        blending_debug_toggle = 56,
        reset_masks_button = 57,
        blending_group = 58,
        contrast_slider = 59,
        gamma_slider = 60,
        func_slider = 61,
        black_level_slider = 64,
        max_projector_slider = 65,
        replace_reference_button = 66,
        fixture_preset_group = 67,
        add_fixture_preset_button = 68,
        fixture_preset_list = 69,
        save_fixture_preset_button = 70,
        load_button = 71,
        objects_visibility = 72,
        fades_panel = 73,
        fade_out_slider = 74,
        fade_in_slider = 75,
        black_duration_slider = 76,
        add_calibration_to_preset = 77,
        remove_calibration_from_preset = 78,
        hide_show = 79,
        blocker_toggle = 80,
        opacity_slider = 81,
        opacity_duration_slider = 82,
        translate_x = 84,
        rotate_x = 87,
        scale_x = 90,
        scale_z = 92,
        reset_blending_button = 93,
        blending_options = 94,
        reference_list_alias = 96,
        reference_list_other = 97,
        led_group = 100,
        led_add_quad = 101,
        led_quad_list = 102,
        led_view_combo = 103,
        led_width = 104,
        led_height = 105,
        led_width_offset = 106,
        led_height_offset = 107,
        led_last = 130,
        reset_points_button = 131,
        add_select_preset_button = 132,
        add_preset_window = 133,
        add_preset_name = 134,
        add_preset_apply = 135,
        add_preset_cancel = 136,
        reset_saved_pose_menu = 137,
        alignment_tools = 138,
        alignment_type_combo = 139,
        alignment_iterations = 140,
        alignment_anisotropy = 144,
    };

    // Toolkit values the panels use: the id of an item without one, skin styles, the list rows' icon.
    static constexpr int32_t no_id = -999999999;
    static constexpr int32_t button_style = 60;
    static constexpr int32_t toggle_style = 130;
    static constexpr int32_t list_icon_element = 23;

    // The first row of the fixture preset list (index -1).
    static constexpr const char* reference_visibility_row = "Reference Visibility";

    // Registers itself as the manager's panel view; unregisters on destruction.
    scene_preset_panel(sg_animation_key_interface& presets, int32_t base_id);
    ~scene_preset_panel() override;
    scene_preset_panel(const scene_preset_panel&) = delete;
    scene_preset_panel& operator=(const scene_preset_panel&) = delete;

    int32_t base_id() const { return base_id_; }
    int32_t id_of(int32_t offset_value) const { return base_id_ + offset_value; }

    // --- Building (the caller owns what it gets) ------------------------------------------------------------
    // The whole panel (+0); it becomes the panel the refresh fills.
    vglui::widget* build_panel();
    vglui::widget* build_scene_presets_panel();
    vglui::container* build_scene_preset_fades_panel(int32_t width);
    vglui::widget* build_primitive_presets_panel();
    vglui::widget* build_primitive_panel();
    vglui::container* build_alignment_tools_panel();
    vglui::container* build_blending_group();
    vglui::widget* build_blending_widget(int32_t control_width);
    // The panel the refresh fills (an item with id +0 holding the others); null: none.
    void set_panel(vglui::container* root) { root_ = root; }
    vglui::container* get_panel() const { return root_; }

    // --- preset_panel_view ----------------------------------------------------------------------------------
    void refresh_panel() override;
    void refresh_primitive_presets() override;
    void refresh_blending_parameters() override;
    void refresh_blending_options() override;
    void show_add_preset_window(bool visible, const std::string& data) override;
    void refresh_depth_sensor_panel();
    void refresh_led_processor_panel(primitive& led);
    // Blending widgets built elsewhere (calibration, operation and study settings) refresh through this.
    void refresh_blending_options(vglui::container& holder);

    // --- Events ---------------------------------------------------------------------------------------------
    bool on_ui_event(const vglui::event& value);

    // --- What the scene editor tells the panel --------------------------------------------------------------
    // The shown primitive: the calibration display in the calibration task (task mode 1), else the editor's
    // selected primitive id; with no id set, the single selected primitive of the scene.
    int32_t task_mode = 0;
    int32_t selected_sg_model = -1;
    int32_t selected_calibration_display = -1;
    primitive* get_target_primitive() const;

    // Panel state kept across refreshes.
    int32_t reference_model_id = -1;
    int32_t add_primitive_index = 0;

    // How the paste prompt is shown (default: the toolkit's interface, modal and centred); tests answer it.
    std::function<void(vglui::message_box*)> present_message_box;
    // The "Add Preset..." window once built (owned by the panel).
    vglui::widget* get_add_preset_window() const { return add_preset_window_.get(); }

    // --- undoable_object ------------------------------------------------------------------------------------
    std::string name() const override { return "scene_preset_panel"; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
    void undo(const undo_action& action) override;

private:
    scene_graph* scene() const { return presets_.get_scene_graph(); }
    vglui::item* find(int32_t offset_value, int32_t type) const;
    std::string selection_text() const;

    bool on_preset_event(const vglui::event& value, int32_t k);
    bool on_primitive_event(const vglui::event& value, int32_t k);
    bool apply_to_primitive(primitive& p, const vglui::event& value, int32_t k, const std::string& user_data,
                            bool first);
    bool on_key_list_event(primitive& p, const vglui::event& value, int32_t k, bool first);
    bool on_reference_list_event(primitive& p, const vglui::event& value);
    bool on_visibility_list_event(primitive& p, const vglui::event& value);
    bool on_fixture_preset_list_event(primitive& p, const vglui::event& value);
    bool on_led_key_event(primitive& p, const vglui::event& value, int32_t k);
    bool on_blending_parameter_event(const std::vector<primitive*>& targets, const vglui::event& value, int32_t k);
    void add_reference_object(primitive& p, int32_t model_id);
    void add_moving_light_point(primitive& p, int32_t beacon_id);
    void reset_moving_light_points(primitive& p);
    void show_paste_prompt(const vglui::event& trigger);

    std::string write_presets_text() const;
    std::string write_primitives_text(const std::vector<primitive*>& targets) const;
    void push_undo(const std::string& action_name, const std::string& before);

    sg_animation_key_interface& presets_;
    int32_t base_id_;
    vglui::container* root_ = nullptr;
    std::shared_ptr<vglui::container> preset_list_menu_;
    std::shared_ptr<vglui::container> fixture_preset_menu_;
    std::unique_ptr<vglui::widget> add_preset_window_;
    std::unique_ptr<vglui::message_box> paste_prompt_;
};

} // namespace vesk::sg
