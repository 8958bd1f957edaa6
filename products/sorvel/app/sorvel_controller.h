#pragma once

// sorvel_controller: the glue between the UI toolkit and the product model. The application holds one; it
// installs the toolkit's event, mouse-data and event-query callbacks that end in the model, builds the panels
// that exist so far (panel_wiring), takes the keyboard and mouse messages the dialogs forward, and offers the
// views their UI refreshes, workspace slots and the UI layout file.
//
// Thin for now: the device managers are created in create_managers, an empty hook that the device issues fill
// in their fixed update order; the joystick navigation of update, the scene editor's and the input session's
// refreshes and the keyboard as a mappable source are empty slots of the same kind.
//
// Threads: the main thread only (start-up, the toolkit's callbacks, input forwarding, per-frame work).

#include "products/sorvel/app/sorvel_vglui_menu.h"
#include "vesk/gl/gl_window_messages.h"

#include <cstdint>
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

class sorvel_controller {
public:
    sorvel_controller();
    ~sorvel_controller();
    sorvel_controller(const sorvel_controller&) = delete;
    sorvel_controller& operator=(const sorvel_controller&) = delete;

    // The application attaches the model, then itself, then hands the controller to the views.
    void attach_model(sorvel_model* model);
    void set_application(views* application);
    sorvel_model* model() const { return model_; }
    views* application() const { return application_; }

    // Start-up, once, before the default project is loaded: the toolkit's highlight colours and callbacks,
    // the device managers (create_managers), the built panels (panel_wiring::build), every top-level container
    // hidden at the end. Reported and nothing done without a model.
    void init();
    // Where the device managers are created and registered with the model's I/O manager in their update
    // order; nothing yet.
    void create_managers();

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
    // What passes goes to the UI toolkit from here: the window layer's own input handler
    // (vglui_interface::install_input_handler) stays unset, or every key and click would arrive twice.
    void handle_key_message(uint32_t message, vesk::gl::wparam_t wparam);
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

private:
    sorvel_model* model_ = nullptr;
    views* application_ = nullptr;
    bool ui_shown_ = true;
    sorvel_vglui_menu menu_;
};

} // namespace sorvel
