#pragma once

// panel_wiring: the engine's panels that exist so far, built into the UI toolkit once at start-up by the menu
// component (sorvel_vglui_menu, which owns this part) and fed their events and refreshes by the application:
//
//   Logs window ........... log_window in the widget "Logs" (120237000); its ids +0..+99; the status bar (316,
//                           built with the menu bar) whose double click shows or hides it; refresh_display in
//                           the frame's panel step
//   Advanced Options ...... advanced_options_panel (120215000); its ids +0..+499; refresh_panel
//   Undo Stack ............ undo_stack_panel (120300000)
//   Profiler .............. a profile publication of the monitoring front end's version 2 repository, its view
//                           built into the widget "Profiler" (130003506); ids +0..+119; update_panel per frame.
//                           Its file chooser answers later through the toolkit's file dialog (see below)
//   Code Profiler ......... version 1's table in the widget "Code Profiler" (10003002); the model's frame
//                           rebuilds it while it is shown
//   GPU / Network diagrams  the windows (10003402, 10003403) of the model's two monitoring diagrams, which the
//                           model refreshes per frame
//   Curve editor .......... the scene editor's curve editor (120001701), owned here until the scene editor
//                           lands; ids (base, base + 500]; its export writes through the atomic file writer
//
// The profiler view asks its file chooser for a path at once, while the toolkit's file dialog answers later by
// event. The chooser opens the dialog and answers "nothing chosen"; the dialog's answer event (base + 100 for
// "Open Recording", base + 101 for the settings file) comes back through the router, and the view's own event
// is then replayed with the chosen path ready for its chooser. No loop waits inside the chooser.
//
// Threads: the main thread; the monitoring objects keep their own threads (see vesk/monitoring/view/README.md).

#include <cstdint>
#include <memory>
#include <string>

namespace vesk {
namespace vglui {
class container;
class status_bar;
class widget;
struct event;
} // namespace vglui
namespace monitoring {
class monitoring_diagram;
class profile_publication;
} // namespace monitoring
namespace gl::splines {
class curve_editor_interface;
} // namespace gl::splines
} // namespace vesk

namespace sorvel {

class panel_wiring {
public:
    static constexpr int32_t logs_window_id = 120237000;
    static constexpr int32_t logs_id_count = 100;
    static constexpr int32_t status_bar_id = 316;
    static constexpr int32_t advanced_options_id = 120215000;
    static constexpr int32_t advanced_options_id_count = 500;
    static constexpr int32_t undo_stack_id = 120300000;
    static constexpr int32_t profiler_panel_id = 130003506;
    static constexpr int32_t profiler_id_count = 120;
    // Offsets in the profiler's block that the view leaves free: the file dialog answers.
    static constexpr int32_t profiler_open_recording_answer = 100;
    static constexpr int32_t profiler_load_settings_answer = 101;
    static constexpr int32_t code_profiler_id = 10003002;
    static constexpr int32_t gpu_diagram_id = 10003402;
    static constexpr int32_t network_diagram_id = 10003403;
    static constexpr int32_t curve_editor_base_id = 120000000 + 1701;
    static constexpr int32_t curve_editor_id_count = 500;

    panel_wiring();
    ~panel_wiring();
    panel_wiring(const panel_wiring&) = delete;
    panel_wiring& operator=(const panel_wiring&) = delete;

    // Builds every panel above, hidden, once; a second call does nothing. Makes sure
    // the standard widgets and the confirmation presenters are registered first. The diagrams are the model's
    // (made by monitoring_diagram::make_gpu_diagram and make_network_activity_diagram); null ones get no window.
    void build(vesk::monitoring::monitoring_diagram* gpu_diagram = nullptr,
               vesk::monitoring::monitoring_diagram* network_diagram = nullptr);
    bool is_built() const { return built_; }

    // Hands an event of one of the panels' blocks to its owner; true when the identifier belongs to a panel
    // here (handled or not), false for every other identifier.
    bool route_event(const vesk::vglui::event& value);
    // The status bar's event: a double click on a section shows the Logs window when hidden, hides it when
    // shown. Other kinds of event are ignored.
    void on_status_bar_event(const vesk::vglui::event& value);
    void toggle_logs_window();
    bool logs_window_visible() const;

    // The frame's panel step: the Logs window's display.
    void refresh_display();
    // Per frame: the profiler view, while its widget is visible.
    void update_frame();
    // Pushes the current values into the panels that show settings (Advanced Options).
    void refresh_panels();

    // The panels' windows while the toolkit holds them (looked up by id); null otherwise.
    vesk::vglui::container* logs_window() const;
    vesk::vglui::status_bar* status_bar() const;
    vesk::vglui::container* profiler_window() const;
    vesk::vglui::container* code_profiler_window() const;
    vesk::gl::splines::curve_editor_interface* curve_editor() const { return curve_editor_.get(); }
    vesk::monitoring::profile_publication* publication() const { return publication_.get(); }

private:
    // The profiler view's file chooser: hands over a path chosen earlier, else opens the dialog.
    std::string choose_profiler_file(const std::string& title);
    void on_profiler_file_answer(const vesk::vglui::event& value);

    bool built_ = false;
    std::unique_ptr<vesk::monitoring::profile_publication> publication_;
    std::unique_ptr<vesk::gl::splines::curve_editor_interface> curve_editor_;
    // The path the file dialog answered, waiting for the view's replayed request to ask for it.
    std::string chosen_profiler_file_;
    bool profiler_file_ready_ = false;
};

} // namespace sorvel
