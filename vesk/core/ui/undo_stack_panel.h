#pragma once

// The Undo Stack panel: a small window of the UI toolkit listing the undo manager's history, "No Action"
// first, then the undoable edits oldest first (the current one blue, older ones grey), then the redoable ones
// in dark grey. It only displays; undo and redo are triggered elsewhere.
//
// The application builds it once at start-up (create_window) and shows or hides it from one of its commands.
// The rows come from undo_manager::window_rows; the manager calls the refresh the panel installs after every
// change of its stacks, and the panel leaves the toolkit when the manager goes.
//
// Threads: the main thread.

#include "vesk/core/singleton.h"

#include <cstdint>
#include <memory>

namespace vesk {

namespace vglui {
class widget;
} // namespace vglui

class undo_stack_panel : public singleton<undo_stack_panel> {
    friend class singleton<undo_stack_panel>;

public:
    static constexpr int32_t undo_stack_window_id = 120300000;

    // Builds the panel with that id, registers it and fills it (a panel with another id is removed first; one
    // with the same id is kept and refreshed). The id is stored as the undo manager's window id.
    void create_window(int32_t id);
    // The panel is the front-most top-level container.
    bool is_window_foreground() const;
    // The panel's own visible flag; false without a panel.
    bool is_window_visible() const;
    // Shows or hides the panel; nothing without one.
    void set_window_visible(bool visible);
    // The panel while the toolkit and the undo manager that it shows still hold it; null otherwise.
    vglui::widget* window() const;

private:
    undo_stack_panel() = default;
    ~undo_stack_panel() = default;

    // Held by the manager's refresh: when that goes, the panel leaves the toolkit.
    struct panel_holder;
    std::weak_ptr<panel_holder> holder_;
};

} // namespace vesk
