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
//   - timer_update_sync, on the application's 5 ms synchronisation timer: of the model's state it touches only
//     is_main_role_ and is_time_master_, under state_mutex_, besides its own send time (the time engine
//     guards itself);
//   - get_network_activity, also on the "Network Activity" diagram's timer thread (its readings have a lock
//     of their own);
//   - is_master and is_time_master, from any thread (under state_mutex_).
//
// Names: `ip_id` is a server's name in the project's records (sorvel_data); the time engine's `ip_id` is an
// address field. The two are never converted into each other.

#include "products/sorvel/app/io_module_registry.h"
#include "products/sorvel/app/mouse_input.h"
#include "products/sorvel/app/remote_queries.h"
#include "products/sorvel/app/sorvel_constants.h"
#include "products/sorvel/project/project_file.h"

#include "vesk/core/thread_annotations.h"
#include "vesk/core/undo_manager.h"
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/math/quad.h"
#include "vesk/socket/network_communication.h"
#include "vesk/socket/network_communication_settings.h"
#include "vesk/socket/report_limiter.h"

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
namespace show {
class show_interface;
}
namespace sg {
class scene_graph;
}
} // namespace vesk

namespace sorvel {

class views;
class data;
class sorvel_data;
struct sorvel_output;
class remote_connexion;
class remote_calibration_exchange;
class show_layer_query;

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

// Settings for a model that works on its own (the example tool, benchmarks, fuzzers): every port chosen by the
// system, no cluster settings file, no monitoring diagrams.
sorvel_model_settings standalone_model_settings(const std::string& host_name);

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
    // Loads a project and its companions (project_file). companions_only: the command came from another
    // server, whose project data arrives through the cluster; only this server's companions are read. False
    // when the project was not loaded; a file that exists but could not be read or was refused (logged,
    // naming the file and the cause) leaves the project as it was and blocks every save at exit over that
    // file (save_at_exit) until it is loaded or saved explicitly.
    bool load(const std::string& path, bool companions_only = false);
    // Saves the project with its companion files, all or none; false (logged) when nothing was written.
    bool save(const std::string& path);
    // The save of the default project that the application's destruction runs: refused, with an ERROR that
    // names the file and why, while the last load of that file failed.
    bool save_at_exit(const std::string& path);
    bool is_save_blocked(const std::string& path) const;
    const project_status& last_load_status() const { return last_load_status_; }
    const project_status& last_save_status() const { return last_save_status_; }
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

    // The interface lock mode (0 none, 1 system sleep: each frame then waits 100 ms, 2 locked).
    void set_interface_lock_mode(int32_t mode) { interface_lock_mode_ = mode; }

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
    // --- UI event handler (sorvel_model_events.cpp) -------------------------------------------------------------
    // Where an event entered the handler. The entry decides, never the event's own text: local (the toolkit,
    // the product's shortcuts, the controller, the model itself, the fade-out gate's re-send), cue (the cue
    // interface), remote (the remote connection, show control, the Hovrane tool), relayed (another server of
    // the cluster). Remote and relayed sources carry the peer's address when the entry knows it; an empty
    // address means the entry checked its peer itself (the remote connection takes loopback and known
    // cluster hosts only).
    enum class event_origin { local, cue, remote, relayed };
    struct event_source {
        event_origin origin = event_origin::local;
        std::string address;
    };
    static constexpr int32_t relay_offset = 1000000000;
    // The key store value (DWORD under the product's key) that lets reboot, shutdown and the operating
    // system's commands run on this machine; missing or 0: they are logged and not run.
    static constexpr const char* system_commands_value = "AllowSystemCommands";

    // Applies an event of the toolkit's dispatch and of every in-process caller. Its origin comes from its
    // flags: remote_event set (the remote connection marks what it hands in) is remote, cue_trigger is cue,
    // anything else is local; an identifier above the relay offset from here is a relayed event of unknown
    // origin and is refused.
    void on_event(vesk::vglui::event& value);
    // The handler itself with the source given by the entry (the cluster's receiver passes the sender).
    void process_event(vesk::vglui::event& value, const event_source& source);
    // The source the entry's flags stand for (on_event's rule).
    static event_source source_of(const vesk::vglui::event& value);
    // Why the handler refuses the event from that source ("" when it accepts it): remote and relayed events
    // only from the loopback or a known cluster host; from them, no operating-system or program-starting
    // identifier and no identifier that takes a path. The identifier is read after the relay offset is
    // taken off.
    std::string event_refusal(const vesk::vglui::event& value, const event_source& source);
    // Reboot, shutdown, commit, the operating system's panels, the console, restart and "Apply & Restart".
    static bool is_os_level_event(int32_t id);
    // The project chooser, the support archive and the project open and save commands.
    static bool is_path_event(int32_t id);
    // Quit, restart, reboot and shutdown: true when a fade event is pending (the request acts now);
    // otherwise the event is stored, the windows fade to black, and false.
    bool fade_out_gate(const vesk::vglui::event& value);
    const vesk::vglui::event& pending_fade_event() const { return pending_fade_event_; }
    // The panels the handler routes to (the controller's, set at its start-up).
    void set_panels(class panel_wiring* panels) { panels_ = panels; }
    class panel_wiring* get_panels() const { return panels_; }
    int32_t interface_lock_mode() const { return interface_lock_mode_; }
    // Whether the key store lets this machine run reboot, shutdown and operating-system commands.
    bool system_commands_allowed() const;
    // Runs an operating-system command (argument list, no shell); returns its exit status, -1 when it could
    // not be started. Tests give their own; the default spawns the program and waits for it.
    using system_command_runner = std::function<int(const std::vector<std::string>& arguments)>;
    void set_system_command_runner(system_command_runner runner);
    // Events refused by the origin rules since construction.
    uint64_t refused_event_count() const { return refused_event_count_; }
    // The handlers of subsystems that do not exist yet, by name, with how often each was reached (each is
    // logged once).
    const std::map<std::string, uint64_t>& unbuilt_handler_hits() const { return unbuilt_handler_hits_; }
    // The support archive's entries: (name in the archive, file) for each "|"-separated path of the list.
    // A path inside the project folder (the folder a case-insensitive prefix of it, ending at a separator) is
    // named relative to it; any other path by itself without its leading separators. Empty paths are skipped.
    static std::vector<std::pair<std::string, std::string>>
    support_archive_entries(const std::vector<std::string>& file_list, const std::string& project_folder);
    // Writes the support archive of that name (".zip" appended unless it ends so); false (logged) on failure.
    bool write_support_archive(const std::string& name);
    const std::vector<std::string>& support_file_list() const { return support_file_list_; }

    // --- Cluster state broadcasts and undo snapshots (sorvel_model_broadcasts.cpp) ----------------------------
    // Kind 1: the event with its identifier raised by the relay offset.
    void broadcast_event(const vesk::vglui::event& value);
    // Kind 0: the whole project.
    void broadcast_project();
    // Kind 9: the whole show, at most once per show_broadcast_interval_ms. A change inside the interval is
    // not dropped: it is sent by update_broadcasts once the interval has passed (one send for any number
    // of changes).
    void broadcast_show();
    // Kind 18: one sequence; an index outside the show's list sends nothing.
    void broadcast_sequence(int32_t index);
    // Kind 17: the I/O manager's configuration.
    void broadcast_io_manager();
    // Kind 16: one undo action.
    void broadcast_undo_action(const vesk::undo_action& action);
    // Kind 12: a mouse record, given as its "<mouse_data>" text.
    void broadcast_mouse(const std::string& mouse_record);
    // Per frame (the controller's update): the show's trailing send.
    void update_broadcasts();
    static constexpr uint64_t show_broadcast_interval_ms = 300;
    // The text of a compressible message of that kind: "kind payload", or with compression on
    // "15 kind length bytes". False when compression failed (nothing is to be sent; logged by the caller).
    // compressor: zlib's compression of the payload into the bytes, its result code (0 success); empty: zlib at
    // level 1 in 16 KiB steps.
    using compressor = std::function<int(const std::string& payload, std::string& bytes)>;
    static bool compose_compressible(int32_t kind, const std::string& payload, bool compress, std::string& out,
                                     int& zlib_result, const compressor& compress_with = {});
    // The compression of the state messages (tests give a failing one); empty: zlib.
    void set_compressor(compressor compress_with) { compressor_ = std::move(compress_with); }
    // Snapshots pushed on the undo manager before a change; null while the model records no undo or the
    // undo manager is disabled.
    std::unique_ptr<vesk::undo_action> snapshot_project_for_undo();
    std::unique_ptr<vesk::undo_action> snapshot_servers_for_undo();
    void set_records_undo(bool on) { records_undo_ = on; }
    bool records_undo() const { return records_undo_; }
    // Writers of what other subsystems own; until they land the show, its sequences, the I/O manager and the
    // mappings have no text and their broadcasts send nothing (logged once each).
    struct broadcast_writers {
        std::function<void(std::ostream&)> show;
        // Writes the sequence at the index with its identifier; false when there is none.
        std::function<bool(int32_t index, std::string& sequence_id, std::ostream&)> sequence;
        std::function<void(std::ostream&)> io_manager;
        std::function<void(std::ostream&)> mappings;
    };
    void set_broadcast_writers(broadcast_writers writers) { broadcast_writers_ = std::move(writers); }
    // The clock of the show throttle (tests); empty: the model's millisecond clock.
    void set_broadcast_clock(std::function<uint64_t()> clock) { broadcast_clock_ = std::move(clock); }
    // Messages handed to the cluster communication since construction, and the ones compression lost.
    uint64_t broadcast_count() const { return broadcast_count_; }
    uint64_t failed_compression_count() const { return failed_compression_count_; }

private:
    // The handler's steps and rows (sorvel_model_events.cpp).
    bool route_event(vesk::vglui::event& value, bool local);
    void apply_own_event(vesk::vglui::event& value, bool local);
    bool apply_gated_event(vesk::vglui::event& value, bool local);
    void unbuilt_handler(const char* name, const vesk::vglui::event& value);
    void run_system_command(const char* what, const std::vector<std::string>& arguments);
    void save_before_system_command();
    void restart_program();
    // Starts the restart launcher on this program with the arguments, then asks the loop to quit; false, with
    // nothing asked, when the launcher could not be started.
    bool launch_restart(const std::vector<std::string>& arguments);
    uint64_t broadcast_now_ms() const;
    void send_to_cluster(const std::string& text);
    void send_compressible(int32_t kind, const std::string& payload, const char* what);
    void send_show_now();

    class panel_wiring* panels_ = nullptr;
    int32_t interface_lock_mode_ = 0;
    bool records_undo_ = true;
    uint64_t refused_event_count_ = 0;
    std::map<std::string, uint64_t> unbuilt_handler_hits_;
    std::vector<std::string> support_file_list_;
    system_command_runner system_command_runner_;
    broadcast_writers broadcast_writers_;
    std::function<uint64_t()> broadcast_clock_;
    bool show_clock_started_ = false;
    uint64_t last_show_send_ms_ = 0;
    bool show_change_pending_ = false;
    uint64_t broadcast_count_ = 0;
    uint64_t failed_compression_count_ = 0;
    compressor compressor_;

public:
    // End of UI events and cluster broadcasts

    // --- Cluster messages, system state and the early message steps (cluster_messages.cpp, system_state.cpp) ---
    // The frame's message steps, run when arriving messages woke the main loop between two frames, in frame
    // order: the state messages of the other servers, the show-control step, the Hovrane step. The control
    // datagram of the cluster stays one per frame (read by the frame's step only); message_update_running()
    // tells the steps that read datagrams that this is not the frame.
    void message_update();
    bool message_update_running() const { return message_update_running_; }
    // 9.122: the local server's block measured now; the computer-data text without the periodic parts
    // ("GET_SYSTEM_STATE"); the periodic send (the frame's step 15); a received type 8 or 10 text.
    void update_system_state();
    std::string write_computer_data();
    void send_system_state();
    void receive_computer_data(const std::string& text);
    // 9.123: the state messages of the other servers (given with who sent them) and one control text with
    // its sender's address. Public for their tests.
    void apply_state_message(const std::string& text, const std::string& host, const std::string& address);
    void apply_control_text(const std::string& text, const std::string& sender);
    void receive_server_record(const std::string& text);
    void receive_mouse_record(const std::string& text);
    // The settings of the cluster message handling.
    struct cluster_message_settings {
        // The ports a server removed from its group returns to (data, time sync, show control).
        std::array<int32_t, 3> standalone_ports{4997, 4998, 4999};
        // The largest text a compressed state message may inflate to; a larger one is dropped and logged.
        size_t max_inflated_bytes = size_t(256) << 20;
        // A refused message of the same kind is warned about at most once per this period.
        uint64_t refusal_report_period_ms = 5000;
    };
    void set_cluster_message_settings(const cluster_message_settings& settings) { cluster_settings_ = settings; }
    // The state messages and control texts refused since construction (not from a cluster host).
    uint64_t refused_cluster_message_count() const { return refused_cluster_message_count_; }
    // Hooks of subsystems that do not exist yet (the show, the I/O manager, mouse records, the time engine's
    // synchronisation port); empty: the message is logged once and dropped.
    struct cluster_message_hooks {
        std::function<void(const std::string& show_text)> show;
        std::function<void(const std::string& sequence_text)> sequence;
        std::function<void(const std::string& configuration)> io_manager;
        std::function<void(const std::string& mouse_record)> mouse;
        std::function<void(int32_t port)> time_sync_port;
    };
    void set_cluster_message_hooks(cluster_message_hooks hooks) { cluster_hooks_ = std::move(hooks); }

private:
    void receive_cluster_messages();
    void announce_name();
    void apply_state_messages();
    void apply_control_datagram();
    bool cluster_sender_refused(const char* what, const std::string& host, const std::string& address);
    void apply_inflated(int32_t inner_kind, const std::string& text);
    void apply_relayed_undo_action(std::istream& in);
    void unbuilt_cluster_message(const char* receiver);
    std::map<std::string, uint64_t> unbuilt_cluster_messages_;
    void apply_discovery_request(std::istream& in);
    void apply_discovery_reply(std::istream& in, const std::string& sender);
    void apply_removal(std::istream& in, const std::string& sender);
    bool directory_host(const std::string& sender, std::string* name = nullptr);
    void apply_ports(const std::string& ports_text);
    void refresh_server_views(bool group_page);
    bool message_update_running_ = false;
    cluster_message_settings cluster_settings_;
    cluster_message_hooks cluster_hooks_;
    uint64_t refused_cluster_message_count_ = 0;
    uint64_t last_refusal_report_ms_ = 0;
    bool refusal_reported_ = false;
    uint64_t last_announcement_ms_ = 0;
    bool announcement_clock_started_ = false;
    // System state: the processor times of the previous reading, the last summary line.
    struct cpu_times {
        uint64_t idle = 0;
        uint64_t kernel = 0;
        uint64_t user = 0;
        bool valid = false;
    };
    cpu_times previous_cpu_times_;
    uint64_t last_state_summary_ms_ = 0;
    bool state_summary_started_ = false;
    void count_frame_for_fps();
    bool disk_bw_started_ = false;
    uint64_t previous_disk_bytes_ = 0;
    uint64_t previous_disk_ms_ = 0;
    uint64_t fps_frames_ = 0;
    uint64_t fps_last_ms_ = 0;
    double fps_ = 0.0;

public:
    // End of cluster messages and system state

    // --- The show (show_wiring.cpp) ------------------------------------------------------------------------
    // The show the model owns (null only during construction and teardown).
    vesk::show::show_interface* get_show();
    // The show's frame (the main view's show slot), once per drawn frame on the drawing thread.
    void render_show(bool low_res);
    // The show's picture moves (its clock runs, a cross fade mixes): the windows draw every frame.
    bool show_picture_changing();
    // After a project was loaded: the time sync's adapter and the show's full refresh.
    void show_project_loaded();

private:
    void setup_show();
    void show_frame_start();
    bool show_time_sync_receive();
    bool show_time_sync_send();
    bool show_time_sync_is_master();
    std::unique_ptr<class show_wiring> show_wiring_;

public:
    // End of the show

    // --- The scene (scene_wiring.cpp) -----------------------------------------------------------------------
    // The scene graph the model owns (null only during construction and teardown).
    vesk::sg::scene_graph* get_scene_graph();
    // The scene's per-frame step (the main view runs it before the scene is drawn).
    void update_scene_frame();
    // The scene's post-frame step: render callbacks reset, post-FX objects request their content.
    void post_update_scene();

private:
    // The scene graph, the model library's "<assets>/models" folder and the project's <scene_graph> section.
    void setup_scene();
    // The linked outputs become the scene's output display ids.
    void scene_take_linked_outputs();
    std::unique_ptr<class scene_wiring> scene_wiring_;

public:
    // End of the scene

    // Project commands, project chooser, display settings and network actions (project_commands.cpp,
    // project_chooser.cpp, display_settings_actions.cpp, network_actions.cpp)
    // The "File" menu's commands 130001001 to 130001014. May rewrite s_value (the relayed copy carries the
    // chosen path) or clear the identifier (nothing is relayed). A relayed load or save takes a path of plain
    // name components only (no "..", not absolute), resolved under the project folder; anything else is
    // refused with a warning naming it.
    void on_file_command(vesk::vglui::event& e, bool local);
    void open_project_dialog();
    void save_project_dialog();
    // The project folder a relayed path is resolved in: the directory manager's project folder, else ".".
    // Empty (why in `why`) when the path is not a plain relative path.
    static std::string relayed_project_path(const std::string& path, const std::string& project_folder,
                                            std::string& why);
    bool import_show_data_only() const { return import_show_data_only_; }
    // The project file commands that take a path (130001005, 130001008, 130001011, 130001012) and the
    // chooser's names and "Apply & Restart" (334, 335, 342, 352, 354): accepted from a cluster host, checked
    // by their rows.
    static bool accepts_relayed_project_event(int32_t id);
    // The chooser's rows 275, 333 to 336, 342, 350 to 355.
    void on_project_chooser_event(vesk::vglui::event& e, bool local);
    void open_project_chooser();
    void build_project_chooser(bool edit_name);
    void open_new_project_dialog();
    // Records current_project_ as "CurrentProject" under the product's key, makes its folder (one level) and
    // restarts through the restart launcher. False when nothing was done (no "ProjectsDir", refused name, the
    // key store's write failed).
    bool apply_project_and_restart();
    // The project name being chosen (the chooser edits current_project_ in place).
    const std::string& chosen_project() const { return current_project_; }
    bool apply_on_connected_systems() const { return apply_on_connected_systems_; }
    // The restart launcher the chooser and the restart use (empty: the one beside the executable); tests
    // give a program of their own, started as "<launcher> <pid> <program> <arguments...>".
    void set_restart_launcher(std::string launcher) { restart_launcher_ = std::move(launcher); }
    // The key store values of the product's key: "ProjectsDir" (empty when missing).
    std::string projects_dir() const;
    // Server display settings (8.221) and network and server group actions (8.222).
    void on_display_settings_event(vesk::vglui::event& e, bool local);
    void on_network_event(vesk::vglui::event& e, bool local);
    // The display options the windows read each frame ("GL Sync Outputs" and its companions). gl_threaded,
    // gsync_time, alt_tab_fix and genlock_no_framelock are the project's (saved with it); the flash is a
    // debugging switch kept in memory.
    struct display_options {
        bool gl_threaded = false;
        bool gsync_time = false;
        bool gsync_flash = false;
        bool alt_tab_fix = true;
        bool genlock_no_framelock = false;
    };
    display_options get_display_options() const;
    // The Hovrane tool has no window to look for: it runs when a process of this user is named "hovrane"
    // (/proc/<pid>/comm). It is started from the key store's "InstallDir" under hovrane_key.
    static constexpr const char* hovrane_key = "Software\\Qel\\software\\Qel Hovrane";
    static bool is_hovrane_running();
    // The load test's bounds: one message at most max_flood_mib MiB, at most max_flood_count messages.
    static constexpr int32_t max_flood_mib = 64;
    static constexpr int32_t max_flood_count = 1000;
    int32_t flood_payload_mib() const { return flood_payload_mib_; }
    int32_t flood_packet_count() const { return flood_packet_count_; }
    const std::vector<std::string>& group_recipients() const { return group_recipients_; }
    const std::array<int32_t, 3>& group_ports() const { return group_ports_; }
    // The outputs copied by "Copy Outputs Config" (its clipboard text; empty when none).
    const std::string& copied_outputs_text() const { return copied_outputs_text_; }

private:
    bool gsync_flash_ = false;
    bool flood_said_ = false;
    int32_t flood_payload_mib_ = 1;
    int32_t flood_packet_count_ = 1;
    std::vector<std::string> group_recipients_;
    std::array<int32_t, 3> group_ports_{55501, 55502, 55503};
    std::string copied_outputs_text_;
    std::string restart_launcher_;
    uint64_t last_synchronize_ms_ = 0;
    bool synchronized_once_ = false;

public:
    // End of project commands, project chooser, display settings and network actions

    // --- I/O modules and mouse data (io_module_registry.cpp, mouse_input.cpp) ----------------------------------
    // The device modules the frame's I/O step updates in their order (the controller registers them).
    io_module_registry& io_modules() { return io_modules_; }
    // The mouse-data dispatch by item block; the owners of the blocks install their handlers in it.
    mouse_data_dispatch& mouse_dispatch() { return mouse_dispatch_; }
    // A local mouse record (the controller's mouse-data callback, after its redirections).
    void on_mouse_data(const vesk::vglui::mouse_data& record);

private:
    io_module_registry io_modules_;
    mouse_data_dispatch mouse_dispatch_;
    bool mouse_dispatch_wired_ = false;

public:
    // End of I/O modules and mouse data

    // Global menu commands (global_menu_commands.cpp)
    // The identifiers 130,000,000 to 130,999,999: the menu bar's entries and the "Global" shortcuts. Window
    // toggles, view commands, the canvas view, workspaces and help, by sub-range (one block of 500 per
    // menu); the File block is the project commands'. The menu's check marks are set after each one.
    void on_menu_command(vesk::vglui::event& value, bool local);
    // The menu component the commands tick (the controller's, set at its start-up); null: no check marks.
    void set_menu(class sorvel_vglui_menu* menu) { menu_ = menu; }
    class sorvel_vglui_menu* get_menu() const { return menu_; }
    // The address "Online Documentation" opens in the desktop's browser (xdg-open): the one given here, else
    // the key store value below under the product's key (a setting of the deployment, none by default); with
    // neither the entry only says so in the log.
    static constexpr const char* documentation_value = "OnlineDocumentation";
    void set_documentation_address(std::string address) { documentation_address_ = std::move(address); }
    const std::string& documentation_address() const { return documentation_address_; }

private:
    void open_documentation();
    class sorvel_vglui_menu* menu_ = nullptr;
    std::string documentation_address_;

public:
    // End of global menu commands

private:
    void complete_construction();
    void setup_media_system();
    void make_media_icons();
    void register_media_filters();
    uint64_t now_ms() const;
    int64_t fade_now_ms() const;
    // Logs a WARNING that a frame step would repeat every frame: the first time, then at most once per period
    // with the repeated-report note; true when it was logged.
    bool log_repeated_warning(const std::string& text);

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

    // Project file: files whose load failed (by absolute path), with why; the exit save skips them.
    std::map<std::string, std::string> blocked_saves_;
    project_status last_load_status_;
    project_status last_save_status_;

    // The frame's own state, set at the first frame.
    bool first_frame_done_ = false;
    bool foreground_lock_ = false;
    bool crash_restart_ = false;
    uint64_t computer_data_timer_ms_ = 0;
    uint64_t autosave_timer_ms_ = 0;
    uint64_t profiler_panel_timer_ms_ = 0;
    bool profiler_panel_timer_started_ = false;
    uint64_t last_repeated_warning_ms_ = 0;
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

    // Remote replies and the calibration exchange (remote_information.cpp, remote_calibration_exchange.cpp)
public:
    // What the remote replies read besides the project data; the scene, DMX and cue owners install theirs.
    remote_queries& remote_query_providers() { return remote_queries_; }
    // The show's layers for <layer_list>: the show's owner hands it the show's sequences.
    show_layer_query& remote_layer_source() { return *remote_layers_; }
    remote_calibration_exchange& remote_calibration() { return *remote_calibration_; }

private:
    // Registers the handlers of the remote replies and calibration requests on the remote connection.
    void setup_remote_replies();
    remote_queries remote_queries_;
    std::unique_ptr<show_layer_query> remote_layers_;
    std::unique_ptr<remote_calibration_exchange> remote_calibration_;

    // Show control and the Hovrane tool (show_control_step.cpp, hovrane_commands.cpp)
public:
    // The maintenance word of show control; "" (or a text not of the word's form) turns maintenance off.
    // Unset, the first step reads it from the key store.
    void set_maintenance_word(const std::string& word);

private:
    void run_show_control_step();
    void run_hovrane_step();
    std::optional<std::string> maintenance_word_;
    vesk::socket::report_limiter show_control_warnings_{10000};
};

// Shows or hides the program's console window. There is none to hide on this platform: the first call says
// so in the log, standard output keeps its lines.
void set_console_visible(bool show);

// The value of a key of the key store's machine hive; false, leaving the output, when key or value is missing.
bool read_registry_string(const std::string& key, const std::string& value_name, std::string& out);

} // namespace sorvel
