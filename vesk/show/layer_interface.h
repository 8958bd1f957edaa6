#pragma once

// layer_interface: the controller module of the clip and layer panels ("Clip Editor", type id 2). The panels
// belong to the clip-panel subsystem; the show calls the operations below.
//
// Threads: main thread.

#include "vesk/core/undo_manager.h"
#include "vesk/show/show_controller_module.h"

#include <cstdint>

namespace vesk::show {

class preview_window_manager;

class layer_interface : public undoable_object, public show_controller_module {
public:
    int32_t get_type_id() const override { return module_layer_interface; }

    // undoable_object: the panels record their own actions once they are installed.
    std::string name() const override { return "layer_interface"; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
    void undo(const undo_action& action) override;

    // Applies a play speed to the media players of the current sub-sequence's layers.
    void apply_play_speed(double speed);
    // For the selected Media clip of the current screen (following a selected composition): size x and y as
    // the media's resolution over the screen's when keep_media_resolution is set (0 and 0 when either is
    // unknown or zero), else 1 and 1.
    void apply_media_size_default();
    void update_media_list_w();
    void update_clip_properties_w();
    void update_clip_header_w();
    void update_audio_config_w();
    // Per frame, while the "Clip Editor" is visible.
    void update();
    bool is_panel_visible() const;

    // --- Panel (show_module_panels.cpp): "Clip Editor", item id base + 4 ---------------------------------
    bool is_panel_in_front() const;
    // Shows (and brings to the front) or hides the panel; nothing while it is not built.
    void set_panel_visible(bool show);

    preview_window_manager* preview_windows = nullptr;
    bool clip_changed = false;
    // Whether the clip panels exist (built with the UI).
    bool has_clip_panel = false;

protected:
    const char* module_name() const override { return "Clip Editor"; }
};

} // namespace vesk::show
