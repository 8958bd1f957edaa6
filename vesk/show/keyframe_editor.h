#pragma once

// keyframe_editor: the controller module of the keyframe editor (type id 5). Its views and panels belong to
// the controllers; the show hands it view ranges and asks for its refresh.
//
// Threads: main thread.

#include "vesk/core/undo_manager.h"
#include "vesk/show/show_controller_module.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {
class container;
class item;
} // namespace vesk::vglui

namespace vesk::show {

class keyframe_editor : public undoable_object, public show_controller_module {
public:
    // One view of the editor: whether it follows the time line, and its ranges.
    struct view {
        bool linked = true;
        bool has_panel = false;
        bool panel_visible = false;
        // The view's panel once built (null until then).
        vglui::container* panel = nullptr;
        double time_min = 0.0;
        double time_max = 0.0;
        double second_min = 0.0;
        double second_max = 0.0;
        int32_t zoom_slider_updates = 0;
    };

    int32_t get_type_id() const override { return module_keyframe_editor; }

    std::string name() const override { return "keyframe_editor"; }
    std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
    void undo(const undo_action& action) override;

    // Every linked view takes the time range and, unless lock, the second range; then its zoom slider.
    void set_view_range(double time_min, double time_max, double second_min, double second_max, bool lock);
    void update_vglui_interface();
    bool is_view_panel_visible(int32_t index) const;

    // --- View panels (show_module_panels.cpp) ------------------------------------------------------------------
    // False for an index outside the view list or a view without a panel.
    bool is_view_panel_in_front(int32_t index) const;
    // Nothing for an index outside the view list or a view without a panel.
    void set_view_panel_visible(bool show, int32_t index);

    std::vector<view> views;

protected:
    const char* module_name() const override { return "Keyframe Editor"; }
};

} // namespace vesk::show
