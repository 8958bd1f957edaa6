#pragma once

// sorvel_controller: the glue between the UI toolkit and the product model. The application holds one; it
// installs the toolkit's event, mouse-data and event-query callbacks that end in the model, builds the panels
// that exist so far (panel_wiring), takes the keyboard and mouse messages the dialogs forward, and offers the
// views their UI refreshes, workspace slots and the UI layout file.
//
// Start-up (init) runs the application's steps in their order. The steps of subsystems that do not exist in
// this version (the show's timeline, the structured-light engine and the scene editor with their model
// signals, the mapping, I/O manager, colour-correction, cue and input-session panels, the Shortcut Keys
// window, the OBJ exporter) are named hooks (startup_hooks): an empty hook is skipped, so those subsystems
// plug in without reordering. The device modules are created through one factory hook and registered with
// the model's I/O registry under their order keys (io_module_registry.h).
//
// Input takes one path: the dialogs hand every key and mouse message to handle_key_message and
// handle_mouse_message, which apply the interface lock and hand what passes to the UI toolkit; the window
// layer's own input dispatch is not used for these windows, so no key or click arrives twice.
//
// Threads: the main thread only (start-up, the toolkit's callbacks, input forwarding, per-frame work).

#include "products/sorvel/app/io_module_registry.h"
#include "products/sorvel/app/keyboard_input.h"
#include "products/sorvel/app/sorvel_vglui_menu.h"
#include "vesk/gl/gl_window_messages.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::vglui {
struct event;
struct mouse_data;
} // namespace vesk::vglui

namespace sorvel {

class sorvel_model;
class views;
class panel_wiring;

// A 3D model that the structured-light engine or the scene editor produced, as the model callback gets it.
struct produced_model {
    std::string name; // the model's name: the OBJ file's name in the models folder
    std::any model;   // the producer's model, for the OBJ exporter
};

// The start-up steps of subsystems that arrive later, in the order init runs them; each may stay empty.
struct startup_hooks {
    using model_callback = std::function<void(const produced_model&)>;
    using token = std::shared_ptr<void>; // a signal connection: destroying it disconnects

    std::function<void(int32_t id_base)> timeline_ui;                     // the show's timeline, base 20000000
    std::function<token(model_callback)> connect_structured_light_models; // the engine's model signal
    std::function<io_module*(const io_module_slot&)> device_module;       // a device module; null when missing
    std::function<void(int32_t id)> add_show_identifier;                  // the show's identifier list
    std::function<void(int32_t id)> mapping_manager_panel;                // "Mapping Manager", 10500001
    std::function<void(int32_t id_base)> io_manager_panel;                // "I/O Manager", base 10147000
    std::function<token(model_callback)> connect_scene_editor_models;     // the scene editor's model signal
    std::function<void(int32_t id_base, const std::vector<int32_t>& ids)> scene_editor_ui; // base 120000000
    std::function<void()> application_panels;                                              // the menu's panels
    std::function<void(int32_t id_base)> colour_correction_panel;                          // base 120312001, hidden
    std::function<void(int32_t id_base)> cue_editor_panel;                                 // base 70000, hidden
    std::function<void()> shortcut_keys_window;               // the menu's "Shortcut Keys" window
    std::function<void(int32_t id_base)> input_session_panel; // base 120500000
    // The model callback's steps: the media system's event for an imported model (its base UI identifier
    // + 2; not positive: none) and the OBJ exporter (".obj" appended unless the path holds it).
    std::function<int32_t()> media_event_id;
    std::function<bool(const produced_model&, const std::string& path)> export_obj;
};

class sorvel_controller {
public:
    // Identifiers of the start-up.
    static constexpr int32_t timeline_id_base = 20000000;
    static constexpr int32_t show_device_identifier = 10152010;
    static constexpr int32_t show_cue_identifier = 71000;
    static constexpr int32_t mapping_manager_id = 10500001;
    static constexpr int32_t io_manager_id_base = 10147000;
    static constexpr int32_t scene_editor_id_base = 120000000;
    static constexpr int32_t scene_editor_window_id = 120000001;
    static constexpr int32_t colour_correction_id_base = 120312001;
    static constexpr int32_t cue_editor_id_base = 70000;
    static constexpr int32_t input_session_id_base = 120500000;

    sorvel_controller();
    ~sorvel_controller();
    sorvel_controller(const sorvel_controller&) = delete;
    sorvel_controller& operator=(const sorvel_controller&) = delete;

    // The application attaches the model, then itself, then hands the controller to the views.
    void attach_model(sorvel_model* model);
    void set_application(views* application);
    sorvel_model* model() const { return model_; }
    views* application() const { return application_; }

    // The hooks init runs; set before init.
    void set_startup_hooks(startup_hooks hooks) { hooks_ = std::move(hooks); }
    startup_hooks& hooks() { return hooks_; }
    // Start-up, once, before the default project is loaded, in this order: the "Global" shortcuts, the
    // toolkit's highlight colours and callbacks, the timeline UI, the structured-light model callback, the
    // device modules (create_managers), the mapping and I/O manager panels, the scene editor's model
    // callback and UI, the application panels (panel_wiring and the menu's hook), colour correction, the
    // cue editor, the show's cue identifier, the Shortcut Keys window, the input-session panel; every
    // top-level container hidden at the end. Reported and nothing done without a model.
    void init();
    // Registers the "Global" shortcut table with the toolkit (a shortcut with the same keys replaces it).
    void register_global_shortcuts();
    // Creates the device modules (the factory hook; a missing one is said once in the log) and registers
    // each with the model's I/O registry under its order key; then the keyboard mappable module.
    void create_managers();

    // The model callback: writes the produced model as "<models folder>/<name>.obj" and tells the media
    // system. A name that is not one plain path component (empty, ".", "..", or holding "/" or "\") is
    // refused with an ERROR: a model's name never writes outside the models folder.
    void on_model_produced(const produced_model& produced, const std::string& models_folder);
    // The OBJ path of a model name, or empty when the name is not one plain path component.
    static std::string model_obj_path(const std::string& models_folder, const std::string& model_name);

    // Stores the flag and shows or hides the whole UI.
    void set_ui_visible(bool shown);
    void set_ui_shown(bool shown) { set_ui_visible(shown); }
    bool ui_shown() const { return ui_shown_; }

    // Per-frame work the views forward (controller_update): the panels' per-frame refreshes that need no
    // event (panel_wiring::update_frame); the joystick navigation slot.
    void update();
    // Refreshes the UI parts that depend on the identifier (the built panels' refresh; the menu's refresh of
    // that panel once the menu exists).
    void update_vglui(int32_t id);
    // Refreshes every built panel.
    void update_vglui();

    // Load or save a UI workspace slot, only while the UI is shown.
    void vglui_load_workspace(int32_t slot);
    void vglui_save_workspace(int32_t slot);
    // Reads the UI layout file ("<vglui_save_v2>") into the toolkit. A file that cannot be opened prints
    // "error: \nunable to find file : <path>" on standard output; false then, or when the text did not read.
    bool load_ui(const std::string& path);
    // Writes the UI layout file through a temporary file renamed over the target, so a failed write leaves
    // the previous layout. Same standard-output line when the file cannot be created; false on any failure.
    bool save_ui(const std::string& path);
    // "<vglui_save> " + compressed length + " " + the zlib bytes of the listed containers' UI text, for the
    // remote clients; empty (and logged) when compression fails.
    std::string get_ui_data(const std::vector<int32_t>& container_ids);

    // Keyboard and mouse messages a dialog forwards (the window layer's message numbers). The interface
    // lock mode of the model gates them: locked takes only Ctrl+left Alt+left Shift+F11, sleep also F12.
    // What passes goes to the UI toolkit from here, and only from here (the dialogs do not call the window
    // layer's default dispatch). Keys the UI did not use go to the keyboard mappable module unless a text
    // field has the keyboard; a shortcut active while typing still fires then.
    void handle_key_message(uint32_t message, vesk::gl::wparam_t wparam);
    // Reads Ctrl, left Alt and left Shift for the lock keys (tests); null: the window layer's key table.
    void set_lock_keys_reader(std::function<lock_keys_state()> reader) { lock_keys_reader_ = std::move(reader); }
    void handle_mouse_message(uint32_t message, vesk::gl::wparam_t wparam, vesk::gl::lparam_t lparam,
                              int32_t client_width, int32_t client_height, int32_t window_left, int32_t window_top);

    // The toolkit's callbacks (installed by init; public so tests and the views can drive them).
    // Applies the controller's own UI settings (snap distance, brightness, opacity, display scale, text
    // colour), then hands the event to the model's handler as a local event.
    void on_ui_event(const vesk::vglui::event& value);
    // Mouse data of a drop or a click on an item: redirections, then the model's mouse-data dispatch.
    void on_mouse_data(const vesk::vglui::mouse_data& data);

    // The menu and panel component, and its engine panels (null before init).
    sorvel_vglui_menu& menu() { return menu_; }
    panel_wiring* panels() { return menu_.is_built() ? &menu_.panels() : nullptr; }
    // Sees every event the controller hands to the model, first (tests count them).
    void set_event_tap(std::function<void(const vesk::vglui::event&)> tap) { event_tap_ = std::move(tap); }

private:
    void send_to_model(vesk::vglui::event& value);
    bool fire_typing_shortcut(int32_t key, bool key_down);
    bool text_input_active() const;

    sorvel_model* model_ = nullptr;
    views* application_ = nullptr;
    bool ui_shown_ = true;
    startup_hooks hooks_;
    startup_hooks::token calibration_model_token_;
    startup_hooks::token scene_model_token_;
    std::function<lock_keys_state()> lock_keys_reader_;
    std::function<void(const vesk::vglui::event&)> event_tap_;
    // The typing rule's own key state: the last key down and whether it repeats.
    int32_t typing_last_key_ = 0;
    bool typing_key_held_ = false;
    sorvel_vglui_menu menu_;
};

} // namespace sorvel
