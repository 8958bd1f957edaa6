#pragma once

// application: the one application object. It is the views (the windows), owns the product model and the
// controller, and runs the frame. run_program (start_up.h) creates it, initialises it in six announced steps,
// runs the main loop over it and deletes it first in the shutdown.
//
// Construction: the views, then the model (with its settings: ports, clocks), then the controller; the calling
// thread becomes the owner of the main-thread action queue, so work posted from it runs at once and work
// posted from other threads waits for the frame.
//
// init, in this order (each "progress" text goes to the splash):
//   1. bind: the model gets the application, the controller the model and the application, the views both;
//   2. "Network Initialization...": the forced network id ("-subnet"), the cluster communication started;
//   3. "OpenGL Initialization...": the windows (the local server's auto_window_creation); the shader record;
//   4. "FXs Initialization...": the effects and the node-graph modules (empty slots until they are built);
//   5. "Fonts & Skins Initialization...": the skin from the skins folder, the fonts folder, "default_font" 11;
//   6. "Plugins Initialization...": stage-automation plug-ins (an empty slot);
//   7. "Loading Project...": the controller's managers and panels, then the default project. Without a default
//      project the local server starts as Display Master (a first start shows the UI); a project that cannot be
//      read is refused with its file and cause in the log, the server runs empty and the exit save is blocked.
//      A local server that is neither Controller nor Display Master, or "-no_gui", hides the UI;
//   8. the splash closes, the application counts as initialised and the windows are shown.
//
// The frame (timer_update): the action queue, the model's pre-update and 25-step update, the views' update,
// the post-update, the profiler and diagram refreshes, each in its profiler scope. Without a window the frame
// ends after the frame limiter, before any GL work.
//
// Destruction, in this order: the default project is saved (unless its load failed), "config/tmp" goes when
// empty, "Sorvel 10.3.9639 is shutting down" is logged and sent to the event log, the project's temporary
// folder goes when this run made it, the shader record goes, the controller, the model, then the windows.
//
// Threads: the main thread, except timer_update_sync (the 5 ms timer's thread).

#include "products/sorvel/app/main_loop.h"
#include "products/sorvel/app/sorvel_controller.h"
#include "products/sorvel/app/sorvel_model.h"
#include "products/sorvel/app/views.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sorvel {

// What init needs of the start-up.
struct application_options {
    bool no_gui = false;
    uint32_t subnet = 0; // the forced network id; 0: none
    std::string default_project = "config/default_save.sdx";
    // The project folder and its temporary folder, and whether this run made that folder (only then does the
    // destruction remove it).
    std::string project_folder;
    std::string temporary_folder;
    bool temporary_folder_made = false;
    // The splash: a progress text, and its closing (returns once it has faded out). Unset: no splash.
    std::function<void(const std::string&)> progress;
    std::function<void()> close_splash;
};

class application : public views {
public:
    static constexpr const char* default_project_file = "config/default_save.sdx";

    explicit application(sorvel_model_settings settings = {});
    ~application() override;
    application(const application&) = delete;
    application& operator=(const application&) = delete;

    // The six initialisation steps; false when a step could not be done (logged; the program still runs).
    bool init(const application_options& options);

    // Around the main loop: start makes the main thread's GL context current (the console the design hides
    // does not exist here); stop withdraws the model's request that the display stay on.
    void start();
    void stop();
    // One frame.
    void timer_update();
    // The frame's message steps alone, when the loop was woken by arriving messages between two frames.
    void message_update();
    // The cluster's time synchronisation, on the 5 ms timer's thread.
    void timer_update_sync();
    // The main loop's view of the application: its frame, its synchronisation and the project's frame rate.
    main_loop_client loop_client();

    sorvel_model& model() { return *model_; }
    sorvel_controller& controller() { return *controller_; }
    const application_options& options() const { return options_; }
    // The project's frame limiter: accurate vsync and its frame rate (60 without a project value).
    bool accurate_vsync() const;
    double vsync_frames_per_second() const;

private:
    std::unique_ptr<sorvel_model> model_;
    std::unique_ptr<sorvel_controller> controller_;
    // The node-graph services object: an empty slot until the node graphs are built.
    application_options options_;
    bool profiling_between_frames_ = false;
    // The show-control handle the loop's wait watches between start and stop (-1: none).
    int show_control_wait_handle_ = -1;
    // The link clients' handle, the same way.
    int link_wait_handle_ = -1;
};

// The one application, from its creation in run_program until the shutdown deletes it.
application* current_application();

} // namespace sorvel
