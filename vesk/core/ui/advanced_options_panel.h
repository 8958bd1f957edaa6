#pragma once

// The Advanced Options panel: the configuration's settings in the engine's UI toolkit. The OpenGL context and
// debug-output options, four network and crash flags, one toggle per menu setting and four numeric sliders.
//
// The application builds it once at start-up with advanced_options_base_id and hands every UI event whose id
// lies in [base, base + advanced_options_id_count - 1] to on_ui_event; the event with the base id shows or
// hides it. The panel reads and changes the configuration through its public interface only. It leaves the
// UI when the configuration goes or when this object goes, whichever comes first.
//
// Threads: the main thread.

#include "vesk/core/singleton.h"

#include <cstdint>

namespace vesk {

namespace vglui {
class widget;
struct event;
} // namespace vglui

class advanced_options_panel : public singleton<advanced_options_panel> {
    friend class singleton<advanced_options_panel>;

public:
    static constexpr int32_t advanced_options_base_id = 120215000;
    static constexpr int32_t advanced_options_id_count = 500;

    // Builds the panel, hidden, and registers it with the UI (a second build replaces the first).
    void build_panel(int32_t base_id);
    // Applies one event of the panel; true when it belonged to the panel and was handled.
    bool on_ui_event(const vglui::event& value);
    // Sets the flags, sliders and menu-setting toggles to the current values; nothing without a panel.
    void refresh_panel();
    // The panel while the UI still holds it; null otherwise.
    vglui::widget* panel();
    int32_t panel_base_id() const { return base_vglui_id_; }

private:
    advanced_options_panel() = default;
    ~advanced_options_panel();

    // Takes the panel out of the UI when it is still there, and forgets it.
    void remove_panel();

    int32_t base_vglui_id_ = -999999999; // the toolkit's no-id value: no panel
    vglui::widget* panel_ = nullptr;     // owned by the UI's list of top-level containers
};

} // namespace vesk
