#pragma once

// The product's top-level windows and how they cover the displays: the list of dialogs (sorvel_dialog;
// index 0 is the main, UI window), the one main view (sorvel_view) that draws the show and the scene, the
// projector views that draw the outputs, and a hidden 256x256 window "dummy" whose GL objects every
// dialog's context shares. The application is a views; the model keeps a pointer to it.
//
// Three layouts, built from the local server's sorvel_data (outputs, UI options, display list):
// - per display (auto_window_creation on): one dialog covering each attached display;
// - single window (auto_window_creation off, reset_dialogs): one dialog spanning the UI and every output;
// - default (auto_window_creation off at start-up): one or two dialogs sized from the projector resolution.
//
// Each frame update_views draws the dialogs in list order (a dialog whose picture did not change keeps it), each on the main thread or on its own render
// thread in lock-step with the main thread, so two dialogs never draw at once. At destruction the views
// print "~views() duration : <seconds> sec" on standard output.
//
// Threads: every operation on the main thread.

#include "products/sorvel/app/render_thread.h"
#include "products/sorvel/app/sorvel_view.h"
#include "vesk/gl/gl_window_messages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::gl {
class gl_context;
class gl_window;
} // namespace vesk::gl

namespace sorvel {

class projector_view;
class sorvel_controller;
class sorvel_data;
class sorvel_dialog;
class sorvel_model;
struct dialog_frame_state;

class views {
public:
    static constexpr const char* dummy_window_title = "dummy";
    static constexpr int dummy_window_size = 256;
    // The flag with which dialogs are placed: show the window.
    static constexpr uint32_t show_window_flag = 0x40;

    views();
    // Deletes the projector views, the dialogs and the dummy window, prints the timing line, then the
    // main view goes.
    virtual ~views();
    views(const views&) = delete;
    views& operator=(const views&) = delete;

    // --- Set-up and state ---
    void set_model(sorvel_model* model);
    sorvel_model* get_model() const { return sorvel_model_; }
    void set_controller(sorvel_controller* controller);
    sorvel_controller* get_controller() const { return sorvel_controller_; }
    // Secondary windows are shown only once the application has finished starting.
    void set_initialized(bool initialized) { initialized_ = initialized; }
    bool is_initialized() const { return initialized_; }
    // Take effect at the next create_dialogs.
    void set_msaa(bool msaa) { msaa_ = msaa; }
    void set_context_type(int context_type) { context_type_ = context_type; }
    // Swap interval 1 (on) or 0 on every dialog's context; the last dialog's context stays current.
    void set_vsync(bool vsync);
    bool is_vsync() const { return vsync_; }
    // How long the main thread waits for a render thread (dialogs made afterwards take it).
    void set_render_thread_settings(const render_thread_settings& settings) { render_settings_ = settings; }

    // --- Building and layout ---
    // The first build at start-up.
    void init(bool auto_window_creation);
    void create_projector_views(bool per_display);
    void create_default_projector_views();
    void delete_projector_views();
    // Rebuilds every dialog and its GL context (and the dummy window once).
    void create_dialogs(bool per_display);
    void set_dialog_layout(bool per_display);
    void set_default_dialog_layout();
    // Rebuilds after a change of outputs, resolutions, window mode, MSAA or bit depth, after a project load
    // and when server settings arrive; the single-window layout when auto_window_creation is off.
    void reset_dialogs(bool auto_window_creation);
    // Dialog 0 takes visible; the others only on a display-mode server with outputs, else hidden.
    void show_dialogs(bool visible);
    // The controller resolution becomes the first display's current mode.
    void adjust_controller_resolution();

    // --- Frame and queries ---
    // Draws every dialog once; the first call starts the fade-in.
    void update_views();
    // The context the main thread makes current: dialog 0's, or a hidden sharing window's while the last
    // dialog draws threaded or the per-display layout is on. Null without dialogs.
    vesk::gl::gl_context* get_shared_gl_context();
    int number_of_dialogs() const { return int(sorvel_dialog_list_.size()); }
    // Null for an index outside the list.
    vesk::gl::window_handle get_hwnd(int index) const;
    sorvel_dialog* get_dialog(int index) const;
    bool is_foreground() const;
    bool is_fullscreen() const;
    // Brings dialog 0 to the front (with an Alt press around it); true when it became the foreground window.
    bool set_foreground();
    void update_mouse_cursor();
    // The brightness of every dialog (the model's fade level, each frame).
    void set_fade(double level);
    // Every dialog draws and swaps at the next update_views (the model or the show changed what they show;
    // a dialog otherwise keeps its last picture while nothing it shows changed).
    void request_redraw();
    sorvel_view& get_view() { return view_; }
    const std::vector<std::unique_ptr<projector_view>>& get_projector_views() const { return projector_view_list_; }
    vesk::gl::gl_window* get_dummy_window() const { return dummy_window_.get(); }

    // --- Forwarders to the controller (each asserts "sorvel_controller_ != 0") ---
    void controller_update();
    void vglui_load_workspace(int slot);
    void vglui_save_workspace(int slot);
    // False when the file could not be read or written (or without a controller).
    bool load_ui(const std::string& path);
    bool save_ui(const std::string& path);
    void update_vglui(int event_id);
    void update_vglui();
    // Empty without a controller.
    std::string get_ui_data(const std::vector<int>& container_ids);

    // The local server's record (the model's); null, with the assertion "sorvel_model_ != 0", without a model.
    // The main and projector views read it through here too.
    virtual sorvel_data* local_data();

protected:
    // What the dialogs read of the model this frame (taken once per frame on the main thread).
    virtual dialog_frame_state frame_state();

private:
    std::unique_ptr<sorvel_dialog> make_dialog(int index);
    void delete_dialogs_from(size_t first);
    void set_screen_areas(int width, int height);

    sorvel_model* sorvel_model_ = nullptr;
    sorvel_controller* sorvel_controller_ = nullptr;
    std::unique_ptr<vesk::gl::gl_window> dummy_window_;
    std::vector<std::unique_ptr<sorvel_dialog>> sorvel_dialog_list_;
    sorvel_view view_;
    std::vector<std::unique_ptr<projector_view>> projector_view_list_;
    bool initialized_ = true;
    bool msaa_ = false;
    bool vsync_ = true;
    bool single_window_ = true;
    int context_type_ = 0;

    render_thread_settings render_settings_;
    // The hidden sharing window the main thread uses while dialogs draw threaded; taken once.
    std::unique_ptr<vesk::gl::gl_window> offscreen_window_;
    bool offscreen_window_taken_ = false;
    bool fade_started_ = false;
};

} // namespace sorvel
