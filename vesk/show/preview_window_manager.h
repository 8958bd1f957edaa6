#pragma once

// preview_window_manager: the controller module of the preview windows (type id 7) and its section of the show
// XML, <pwm> (the older <canvas> reads too, adding to the windows present).
//
// Threads: main thread.

#include "vesk/core/undo_manager.h"
#include "vesk/show/show_controller_module.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vesk::show {

class preview_window_manager : public undoable_object, public show_controller_module {
public:
    // One preview window: the saved fields with a new window's defaults, then run-time state.
    struct window {
        double width = 640.0;
        double height = 480.0;
        double view_zoom = 0.95;
        double view_pan_x = 0.0;
        double view_pan_y = 0.0;
        int32_t canvas_manipulation_tool = 1;
        int32_t view_type = -2;
        double path_opacity = 1.0;
        int32_t preview_mode = 0;
        int32_t base_container_id = -1;
        int32_t clips_alignment_mode = 0;
        bool display_clip_info = false;
        // Not saved.
        int32_t source_index = -1;
        int32_t size_applied = 0;
    };

    int32_t get_type_id() const override { return module_preview_window_manager; }

    std::string name() const override { return "preview_window_manager"; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
    void undo(const undo_action& action) override;

    bool read_xml(std::istream& in);
    void write_xml(std::ostream& out) const;

    // Setters that also update the window's panel widgets; an index outside the list is ignored.
    void set_window_size(size_t index, double width, double height);
    void set_path_opacity(size_t index, double opacity);
    void set_canvas_manipulation_tool(size_t index, int32_t tool);
    void set_view_type(size_t index, int32_t view_type);
    void set_preview_mode(size_t index, int32_t mode);
    // Every window takes the source index.
    void set_source_index(int32_t index);

    void relayout();
    void update_vglui_interface();
    bool is_window_panel_visible(int32_t index) const;

    // --- Panels (show_module_panels.cpp): preview window n is item id base + 37 + n ------------------------
    // Looked up whatever the length of the window list.
    bool is_window_panel_in_front(int32_t index) const;
    // The window's preview mode (0 "Preview 2D", 1 "Layer View", 2 "Preview 3D", 3 "Screens
    // Multi-Preview"); -1 for an index outside the list.
    int32_t get_window_mode(int32_t index) const;

    std::vector<window> windows;
    bool preview_option = false;

protected:
    const char* module_name() const override { return "Preview Windows"; }
};

} // namespace vesk::show
