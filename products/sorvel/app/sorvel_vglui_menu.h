#pragma once

// sorvel_vglui_menu: the application's menu and panel component, a plain value member of the controller. It
// builds the menu bar (295) and the status bar (316) once at start-up, then the application panels in their
// order (build_panels), and afterwards pushes the model's values into them when asked: one panel by its
// identifier (refresh_panel) or all of them (refresh_all). The panels never pull; a refresh writes values
// straight into the controls and raises no UI event; a control that is missing is skipped.
//
// The menus: "File", "System" (with "Tools" and "Tools" > "Monitoring"), "Show", "View" (with "Canvas view"
// and "Workspaces"), "Help". Every entry raises its fixed identifier; the model's handler applies it (the
// global menu commands, global_menu_commands.cpp; the File commands are the project commands'). The check
// marks of the window toggles follow the windows' visibility and those of "Canvas view" the local canvas
// view; they change only through refresh_check_marks, which the handler calls after each menu event.
//
// The engine's panels built so far (Logs, Advanced Options, Undo Stack, the profilers, the monitoring
// diagrams, the curve editor) are wired by panel_wiring, which this component owns and builds in its place
// of the order. The panels of the settings pages (Settings, Output Control, the Network Monitor's table,
// About, Shortcut Keys) and their large refreshes are hooks (panel_hooks) that the settings issue fills;
// until then those windows are empty or absent and their refreshes do nothing.
//
// Threads: the main thread only.

#include "products/sorvel/app/panel_wiring.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vesk::vglui {
class container;
class contextual_menu;
class menu;
} // namespace vesk::vglui

namespace sorvel {

class sorvel_model;

class sorvel_vglui_menu {
public:
    // --- Identifiers ---
    static constexpr int32_t menu_bar_id = 295;
    static constexpr int32_t status_bar_id = panel_wiring::status_bar_id;
    // The block of the global menu commands, one block of 500 per menu.
    static constexpr int32_t first_menu_id = 130000000;
    static constexpr int32_t last_menu_id = 130999999;
    static constexpr int32_t menu_block_size = 500;
    static constexpr int32_t file_menu_id = 130001000;
    static constexpr int32_t system_menu_id = 130001500;
    static constexpr int32_t show_menu_id = 130002000;
    static constexpr int32_t tools_menu_id = 130002500;
    static constexpr int32_t monitoring_menu_id = 130003500;
    static constexpr int32_t view_menu_id = 130004000;
    static constexpr int32_t canvas_view_menu_id = 130004500;
    static constexpr int32_t workspaces_menu_id = 130005000;
    static constexpr int32_t help_menu_id = 130005500;
    // Windows the menus show and hide, and the panels refreshed by identifier.
    static constexpr int32_t output_control_id = 8;
    static constexpr int32_t network_monitor_id = 15;
    static constexpr int32_t connection_table_id = 270;
    static constexpr int32_t network_page_id = 317;
    static constexpr int32_t autosave_panel_id = 344;
    static constexpr int32_t fx_graph_panel_id = 1501;
    static constexpr int32_t code_profiler_id = panel_wiring::code_profiler_id;
    static constexpr int32_t settings_window_id = 10003078;
    static constexpr int32_t server_page_id = 10003008;
    static constexpr int32_t timeline_defaults_id = 10003035;
    static constexpr int32_t sync_page_id = 10003200;
    static constexpr int32_t control_page_id = 10003300;
    static constexpr int32_t gpu_monitoring_id = panel_wiring::gpu_diagram_id;
    static constexpr int32_t network_activity_id = panel_wiring::network_diagram_id;
    static constexpr int32_t texture_explorer_id = 10141002;
    static constexpr int32_t scene_editor_window_id = 120000001;
    static constexpr int32_t advanced_options_id = panel_wiring::advanced_options_id;
    static constexpr int32_t logs_window_id = panel_wiring::logs_window_id;
    static constexpr int32_t undo_stack_id = panel_wiring::undo_stack_id;
    static constexpr int32_t shortcut_keys_id = 120310001;
    static constexpr int32_t about_id = 120310002;
    static constexpr int32_t library_notices_id = 120310007;
    static constexpr int32_t profiler_v2_id = panel_wiring::profiler_panel_id;
    static constexpr int32_t mapping_manager_id = 10500001;

    // The menu whose block holds the identifier (its first identifier), or 0 outside every menu's block
    // (and for 130003000 to 130003499, which no menu takes).
    static int32_t menu_of(int32_t id);
    // The title of a system mode: "Sorvel Controller", "Sorvel Display Master", "Sorvel Display",
    // "Sorvel Corvax"; empty for any other mode.
    static std::string mode_title(int32_t mode);

    // The builders and large refreshes of the settings pages, filled by the issue that brings them. A hook
    // left empty does nothing.
    struct panel_hooks {
        // Builders, in build_panels' order.
        std::function<void()> build_settings_window; // the Settings window and its pages (10003078)
        std::function<void()> build_output_control;  // the "Output Control" window (8)
        std::function<void(vesk::vglui::container&)> fill_network_monitor; // the connection table (270)
        std::function<void()> build_about;                                 // the About window (120310002)
        std::function<void()> write_network_page; // ports, host name and address into "Network"
        // Refreshes.
        std::function<void()> refresh_server_page;       // "Sorvel" page (10003008)
        std::function<void()> refresh_network_monitor;   // "Network Monitor" (15)
        std::function<void()> refresh_output_control;    // "Output Control" (8)
        std::function<void()> refresh_control_page;      // "Control" page (10003300)
        std::function<void()> refresh_shortcut_list;     // "Shortcut Keys" (120310001)
        std::function<void()> refresh_undo_redo;         // the "Undo / Redo" panel
        std::function<void()> refresh_timeline_defaults; // the show's values of 10003035
        std::function<void()> refresh_sync_page;         // the time engine's and show's tolerances (10003200)
        std::function<void()> refresh_fx_graph;          // the effect-graph editor's grid (1501)
        std::function<void()> refresh_clip_colours;      // the show's default clip colours (401)
        std::function<void()> refresh_layer_heights;     // the show's two layer heights (20001849, 20001850)
    };

    sorvel_vglui_menu();
    ~sorvel_vglui_menu();
    sorvel_vglui_menu(const sorvel_vglui_menu&) = delete;
    sorvel_vglui_menu& operator=(const sorvel_vglui_menu&) = delete;

    // The model the refreshes read; may be null (the refreshes that need it then do nothing).
    void set_model(sorvel_model* model) { model_ = model; }
    sorvel_model* model() const { return model_; }
    void set_hooks(panel_hooks hooks) { hooks_ = std::move(hooks); }
    panel_hooks& hooks() { return hooks_; }

    // --- Building (once, at the controller's start-up, after the "Global" shortcuts) ---
    // The menu bar first, then the other panels, then the "Network" page's values; a second call does
    // nothing.
    void build_application_panels();
    void build_panels();
    bool is_built() const { return built_; }
    // The menu bar (295) with its five menus and the status bar (316), handed to the UI interface.
    void build_menu_bar();
    vesk::vglui::contextual_menu* build_file_menu();
    vesk::vglui::contextual_menu* build_system_menu();
    vesk::vglui::contextual_menu* build_tools_menu();
    vesk::vglui::contextual_menu* build_monitoring_menu();
    vesk::vglui::contextual_menu* build_show_menu();
    vesk::vglui::contextual_menu* build_view_menu();
    vesk::vglui::contextual_menu* build_canvas_view_menu();
    vesk::vglui::contextual_menu* build_workspaces_menu();
    vesk::vglui::contextual_menu* build_help_menu();

    // --- Refreshes ---
    // The panel with that identifier (8, 15, 317, 344, 1501, 10003008, 10003035, 10003200, 10003300,
    // 120237000, 120310001, and the Advanced Options' 120215000); any other identifier does nothing.
    void refresh_panel(int32_t id);
    void refresh_all();
    // The menu bar's label: mode title, " - ", project name, " - ", the cluster adapter's address.
    void refresh_title();
    void refresh_network_ports();
    void refresh_autosave();
    void refresh_os_panel();
    void refresh_network_interfaces();
    void refresh_ui_panel();
    // The "Sync" page's values the model holds: the frame limiter's flag (10003206) and rate (10003207, in
    // the default stream form); then the refresh_sync_page hook for the time engine's and the show's.
    void refresh_sync_tolerances();
    // Selects the "Frame rate" combo's (10003038) entry of a rate given times 1000 (23976, 24000, 25000,
    // 29970, 30000, 50000, 59940, 60000); any other rate leaves the combo as it is. For the timeline
    // defaults' refresh, which reads the master time engine's rate.
    void refresh_frame_rate(int32_t rate_times_1000);
    // The combo entry's value of such a rate; invalid_id for any other rate.
    static int32_t frame_rate_entry(int32_t rate_times_1000);
    // The check marks, after a command of any menu's block: a window toggle is checked exactly when its
    // window is visible (itself, its parents and the UI shown); a "Canvas view" toggle exactly when the
    // local canvas view is its mode. Every menu's marks are set, whichever block the identifier is in.
    // Identifiers outside the menus' blocks do nothing.
    void refresh_check_marks(int32_t id);

    // --- The windows of the toggles ---
    // The window a toggle (or a command without an entry, such as 130001507) shows and hides; invalid_id
    // while the module that owns it does not exist. Modules that arrive later register theirs.
    int32_t window_of(int32_t toggle_id) const;
    void set_window_of(int32_t toggle_id, int32_t window_id) { windows_[toggle_id] = window_id; }
    // The window's top-level container, when the UI holds it.
    static vesk::vglui::container* window(int32_t window_id);
    // Shown: visible itself, in visible parents, with the UI shown.
    static bool window_visible(int32_t window_id);
    // The toggle rule: true (show) unless the window is visible and the front-most top-level container.
    static bool toggle_shows(int32_t window_id);
    // Shows (and brings to the front) or hides the window; nothing when it does not exist.
    static void show_window(int32_t window_id, bool shown);

    // Per frame: the panels that refresh themselves while shown (the profiler view).
    void update_frame() { panels_.update_frame(); }
    panel_wiring& panels() { return panels_; }
    vesk::vglui::menu* menu_bar() const;

private:
    sorvel_model* model_ = nullptr;
    panel_hooks hooks_;
    panel_wiring panels_;
    bool built_ = false;
    std::map<int32_t, int32_t> windows_;
};

} // namespace sorvel
