#pragma once

// sorvel_model: the product model. The application owns one for the life of the program; it owns the project
// data (`data`), the cluster communication, the network log, the remote connection and the two monitoring
// diagrams, and runs the product's per-frame update.
//
// Index (files of products/sorvel/app):
//   construction and teardown, complete_construction ....... sorvel_model_construction.cpp
//   the frame: pre_update, timer_update (25 steps), post_update, profiler and diagram refreshes,
//   timer_update_sync, fade ................................ sorvel_model_update.cpp
//   callbacks of other components (cue events, value queries), network activity, adding outputs,
//   start-up hooks, load and save ........................... sorvel_model_callbacks.cpp, sorvel_model.cpp
//   the media system's set-up ............................... media_system_setup.cpp
//   UI events and cluster broadcasts ........................ sorvel_model_events.cpp, sorvel_model_broadcasts.cpp
//
// The frame (main thread), called by the application in this order: pre_update, timer_update, the views'
// update, post_update, update_profiler_view, update_gpu_monitoring, update_network_activity. timer_update runs
// its 25 steps in a fixed order (update_step_names); a step whose subsystem does not exist yet is an empty
// slot in its place, so that later subsystems fill it without reordering. Node graphs evaluate on demand.
//
// Threads: everything on the main thread, except
//   - timer_update_sync, on the application's 5 ms synchronisation timer: it touches only is_main_role_ and
//     is_time_master_, under state_mutex_ (and the time engine, which guards itself);
//   - get_network_activity, also on the "Network Activity" diagram's timer thread (its readings have a lock
//     of their own);
//   - is_master and is_time_master, from any thread (under state_mutex_).
//
// Names: `ip_id` is a server's name in the project's records (sorvel_data); the time engine's `ip_id` is an
// address field. The two are never converted into each other.

#include "products/sorvel/app/sorvel_constants.h"

#include "vesk/core/thread_annotations.h"
#include "vesk/core/undo_manager.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/math/quad.h"
#include "vesk/socket/network_communication.h"
#include "vesk/socket/network_communication_settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vesk {
class network_log_manager;
namespace monitoring {
class monitoring_diagram;
}
namespace media {
class media_system;
}
} // namespace vesk

namespace sorvel {

class views;
class data;
class sorvel_data;
class sorvel_output;
class remote_connexion;

// The counters of one network interface, as the network activity reads them.
struct interface_counters {
    uint64_t in_octets = 0;
    uint64_t out_octets = 0;
    uint64_t receive_link_bits_per_second = 0; // 0: unknown (the loopback, a virtual interface)
    uint64_t transmit_link_bits_per_second = 0;
};

// What the frame's foreground and sleep steps need of the desktop. The default form has no desktop layer to
// ask: no other application is ever in front, nothing is locked and the system is not kept awake (each said
// once in the log). Tests give their own.
class desktop_control {
public:
    virtual ~desktop_control() = default;
    // Asks the system to keep the computer and the display awake (true) or withdraws the request.
    virtual void keep_awake(bool awake);
    // Locks (true) or unlocks the foreground window against other applications; the system's result.
    virtual int32_t lock_foreground(bool lock);
    // True when a window of another application is in front of the application's first window.
    virtual bool other_application_in_front() { return false; }
    // The executable of the process owning the foreground window; nothing when it cannot be read.
    virtual std::optional<std::string> foreground_process_path() { return std::nullopt; }
    // Brings the application's first window back to the front; whether it is in front afterwards.
    virtual bool restore_foreground() { return true; }

private:
    bool keep_awake_said_ = false;
    bool lock_said_ = false;
};

// Everything fixed about one model. Every port is a setting, so tests (and several servers on one machine)
// run on ports of their own; the defaults are the installation's.
struct sorvel_model_settings {
    // The cluster communication; its cluster datagram port is 55504 by default.
    vesk::socket::network_communication_settings cluster;
    // The remote connection's TCP port.
    int32_t remote_port = 8765;
    // The network log's port (every server sends to and receives on it).
    int32_t network_log_port = 55507;
    // The product's key in the key store (the value "CurrentProject" names the current project).
    std::string registry_key = "Software\\Qel\\software\\sorvel";
    // False: the cluster stays on the adapter of its settings (the loopback by default) unless a network id is
    // forced ("-subnet"); true: the machine's first non-loopback adapter is taken at construction.
    bool select_default_adapter = false;
    // The two monitoring diagrams sample once a second on their own timers; false: no diagram is made.
    bool make_monitoring_diagrams = true;
    // A WARNING that the frame would repeat every frame (another application in front) is logged at most once
    // per this period, with the note that it happened several times.
    int64_t repeated_warning_period_ms = 10000;
    // The millisecond clock of the frame's timers (autosave, computer data, profiler panels, time sync) and of
    // the network activity; empty: timing::get_milliseconds64.
    std::function<uint64_t()> clock;
    // The clock of the fade, in milliseconds; empty: timing::get_time_ms.
    std::function<int64_t()> fade_clock;
    // Reads an interface's counters (by its system name, "lo" for the loopback record); empty: the system's
    // (/sys/class/net). False when they cannot be read.
    std::function<bool(const std::string& interface_name, interface_counters& out)> read_interface_counters;
};

class sorvel_model : public vesk::undoable_object {
public:
    // The steps of timer_update, in their order.
    static constexpr size_t update_step_count = 25;
    static const std::array<const char*, update_step_count>& update_step_names();

    explicit sorvel_model(sorvel_model_settings settings = {});
    ~sorvel_model() override;
    sorvel_model(const sorvel_model&) = delete;
    sorvel_model& operator=(const sorvel_model&) = delete;

    // --- undoable_object: the model's project snapshots (applied by the snapshot undo) ---------------------
    std::string name() const override;
    std::unique_ptr<vesk::undo_action> make_inverse_action(const vesk::undo_action& action) override;
    void undo(const vesk::undo_action& action) override;

    // --- Start-up hooks (the application's initialisation, in this order) --------------------------------
    void set_application(views* application);
    views* get_application() const { return application_; }
    // The network id forced at start-up ("-subnet"; 0 = none): becomes the project's local network id and
    // the adapter of the cluster communication, and overrides the local network id after every load.
    void set_forced_network_adapter(uint32_t id);
    uint32_t get_forced_network_adapter() const { return forced_network_adapter_; }
    // Starts the cluster communication's thread (once) with its enabled flag, and the network log.
    void start_network(bool enable = true);

    // --- Project file: "config/default_save.sdx" and the project files of the file commands --------------
    // Loads a project and its companions. companions_only: the command came from another server, whose
    // project data arrives through the cluster; only this server's companions are read. False when the file
    // could not be read or was refused (logged, naming the file and the cause): the project data is then as
    // it was, and a failed load of the default project blocks the save at exit (save_at_exit).
    bool load(const std::string& path, bool companions_only = false);
    // Saves the project with its companion files; false (logged) when nothing or not everything was written.
    bool save(const std::string& path);
    // The save of the default project that the application's destruction runs: refused (logged) while the
    // last load of the default project failed, so that a project that could not be read is never replaced.
    bool save_at_exit(const std::string& path);
    bool is_exit_save_blocked() const { return exit_save_blocked_; }
    const std::string& exit_save_block_reason() const { return exit_save_block_reason_; }
    // The default media preferences, written again after every load.
    void reset_media_preferences();

    // --- The frame (main thread) --------------------------------------------------------------------------
    void pre_update();
    void timer_update();
    void post_update();
    void update_profiler_view();
    void update_gpu_monitoring();
    void update_network_activity();
    // The steps that ran in the last timer_update, by name, in the order they ran.
    const std::vector<const char*>& last_update_steps() const { return last_update_steps_; }

    // The time synchronisation with the other servers (the 5 ms timer thread).
    void timer_update_sync();

    // --- Fade of the output windows ---------------------------------------------------------------------
    void fade_to(double level);
    // The level the windows are given this frame (computed by step 25).
    double fade_level() const { return fade_level_; }
    bool is_fade_running() const;

    // --- State shared with other threads -----------------------------------------------------------------
    bool is_master();
    void set_master(bool master);
    bool is_main_role();
    bool is_time_master();

    // --- Project and servers ---------------------------------------------------------------------------
    data& get_data() { return *data_; }
    const data& get_data() const { return *data_; }
    // The local server's record; a default record (and the assertion "local_sorvel_data != 0") when missing.
    sorvel_data& local_data();
    std::string local_server_name() const;
    sorvel_data* find_server_data(const std::string& name);
    vesk::socket::network_communication& get_network_communication() { return *network_communication_; }
    vesk::network_log_manager* get_network_log() { return network_log_.get(); }
    remote_connexion* get_remote_connexion() { return remote_connexion_.get(); }
    vesk::media::media_system* get_media_system();
    const std::string& get_current_project() const { return current_project_; }
    // The cluster's three ports (TCP, UDP, show control), taken at construction and edited by the network page.
    std::vector<std::array<int32_t, 3>>& network_ports() { return network_ports_; }

    // Adds an output to the selected server (the event's text becomes its name): the new output, or null.
    sorvel_output* add_output_to_selected_server(vesk::vglui::event& e);
    void set_canvas_view_mode(int32_t mode);
    // Percentage (0 to 100) of the cluster adapter's capacity used since the previous reading.
    double get_network_activity();
    // The load of one interval: in / (receive speed / 8 × seconds) + out / (transmit speed / 8 × seconds),
    // clamped to 0..1, times 100. A direction whose link speed is unknown (0) adds nothing.
    static double network_load(const interface_counters& previous, const interface_counters& current, double seconds);

    vesk::monitoring::monitoring_diagram* gpu_diagram() { return gpu_diagram_.get(); }
    vesk::monitoring::monitoring_diagram* network_diagram() { return network_diagram_.get(); }
    // The icons of the media types (-1 unknown, 1 image ... 7 plug-in), 64 × 64 RGB, made by the media set-up.
    struct media_icon {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> rgb;
    };
    const std::map<int32_t, media_icon>& media_icons() const { return media_icons_; }

    // The desktop the foreground steps ask (the model keeps the default one unless given another).
    void set_desktop_control(std::unique_ptr<desktop_control> control);

    // --- Callbacks of other components ------------------------------------------------------------------
    // The cue interface's event hook: the show's event ranges get type 31 and go to the show.
    bool on_cue_event(vesk::vglui::event& e);
    // The UI toolkit's value query: fills the event with the value its identifier stands for.
    bool query_event_value(vesk::vglui::event& e);

    // --- Steps of the frame used by the update alone (public for their tests) --------------------------
    // Which device families run on this server (step 14).
    struct device_hosting {
        bool main = false;
        bool io_modules = false;
        bool depth_sensors = false;
        bool camera_tracking = false;
        bool structured_light = false;
        bool dmx = false;
        bool input_devices = false;
    };
    struct host_choices {
        std::string corvax_master, autocalib_master, dmx_master, ds_master, io_master;
    };
    static device_hosting decide_device_hosting(const std::string& local_ip_id, bool is_time_master, bool is_main_role,
                                                bool offline, const host_choices& choices);
    // Which families ran at the last frame.
    const device_hosting& get_device_hosting() const { return device_hosting_; }
    // The linked outputs handed to the scene graph at the last frame (empty for a Controller).
    const std::vector<int32_t>& linked_outputs() const { return linked_outputs_; }

    // UI events and cluster broadcasts
    // (the event handler and the cluster state broadcasts add their declarations in this block only)
    // End of UI events and cluster broadcasts

private:
    void complete_construction();
    void setup_media_system();
    void make_media_icons();
    void register_media_filters();
    uint64_t now_ms() const;
    int64_t fade_now_ms() const;
    void log_repeated_warning(const std::string& text);

    // The 25 steps of timer_update.
    void update_linked_outputs();
    void update_server_names();
    bool auto_move_foreground_window();
    void update_sleep_prevention();
    void update_foreground_lock();
    void update_main_role();
    void update_crash_filter();
    void update_system_sleep();
    void receive_system_state();
    void update_interface();
    void update_mapping_context();
    void process_show_control_messages();
    void process_hovrane_messages();
    void update_device_hosting();
    void update_computer_data();
    void update_autosave();
    void network_update();
    void update_mappings();
    void update_io_modules();
    void update_controller();
    void update_active_cues();
    void release_textures();
    void trim_decoder_pool();
    void update_camera_tracking();
    void update_vglui_view();
    void update_media_tasks();

    // Time synchronisation with the time engine (empty until the time engine synchronises over the network).
    void time_sync_receive();
    void time_sync_send();
    bool time_sync_heard_own_message();

    const sorvel_model_settings settings_;

    // state_mutex_ guards the flags the 5 ms timer thread shares with the main thread.
    vesk::annotated_mutex state_mutex_;
    bool is_main_role_ VESK_GUARDED_BY(state_mutex_) = false;
    bool is_time_master_ VESK_GUARDED_BY(state_mutex_) = false;
    bool is_master_ VESK_GUARDED_BY(state_mutex_) = false;

    std::unique_ptr<data> data_;
    views* application_ = nullptr;
    vesk::math::quad quad_;
    std::unique_ptr<vesk::socket::network_communication> network_communication_;
    std::unique_ptr<vesk::network_log_manager> network_log_;
    std::unique_ptr<remote_connexion> remote_connexion_;
    std::unique_ptr<vesk::monitoring::monitoring_diagram> gpu_diagram_;
    std::unique_ptr<vesk::monitoring::monitoring_diagram> network_diagram_;
    std::vector<std::array<int32_t, 3>> network_ports_{{0, 0, 0}};
    std::string current_project_;
    bool apply_on_connected_systems_ = false;
    bool import_show_data_only_ = false;
    uint32_t forced_network_adapter_ = 0;

    // The event held back until the fade-out ends, and the fade.
    vesk::vglui::event pending_fade_event_{0, 0};
    int64_t fade_start_ms_ = 0;
    int64_t fade_duration_ms_ = 1000;
    double fade_target_ = 0.0;
    double fade_origin_ = 0.0;
    double fade_level_ = 0.0;

    // Project file: a failed load of the default project blocks the save at exit.
    bool exit_save_blocked_ = false;
    std::string exit_save_block_reason_;

    // The frame's own state, set at the first frame.
    bool first_frame_done_ = false;
    bool foreground_lock_ = false;
    bool crash_restart_ = false;
    uint64_t computer_data_timer_ms_ = 0;
    uint64_t autosave_timer_ms_ = 0;
    uint64_t profiler_panel_timer_ms_ = 0;
    bool profiler_panel_timer_started_ = false;
    uint64_t last_repeated_warning_ms_ = 0;
    uint64_t repeated_warning_count_ = 0;
    bool repeated_warning_logged_ = false;
    std::vector<const char*> last_update_steps_;
    std::vector<int32_t> linked_outputs_;
    device_hosting device_hosting_;
    std::unique_ptr<desktop_control> desktop_;

    // The synchronisation timer's own state (its thread only).
    bool first_sync_ = true;
    uint64_t last_sync_send_ms_ = 0;

    // The network activity's previous reading (main thread and the diagram's timer thread).
    std::mutex activity_mutex_;
    bool activity_has_previous_ = false;
    bool activity_started_ = false;
    uint64_t activity_previous_ms_ = 0;
    interface_counters activity_previous_;
    double activity_last_ = 0.0;

    std::map<int32_t, media_icon> media_icons_;
};

// Shows or hides the program's console window. There is none to hide on this platform: the first call says
// so in the log, standard output keeps its lines.
void set_console_visible(bool show);

// The value of a key of the key store's machine hive; false, leaving the output, when key or value is missing.
bool read_registry_string(const std::string& key, const std::string& value_name, std::string& out);

} // namespace sorvel
