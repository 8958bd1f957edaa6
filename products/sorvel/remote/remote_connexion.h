#pragma once

// remote_connexion: the TCP port (8765 by default) on which remote client programs (registration and
// show tools) send requests to this server and receive its XML replies.
//
// What it does itself: serves the port (trusted peers only, a client cap, an idle time-out, byte budgets),
// takes the requests once per frame, forwards each to the other servers as cluster message 11 through the
// sender the model supplies, reads the request word by word and dispatches it, reads "<event>" requests into
// UI events (refusing the ones a remote client may not raise, remote_event_policy.h) and hands them to the
// model's event callback marked as remote, keeps the remote marks of displays with their expiry, prints the
// standard-output lines of the requests and replies, and sends replies to every client, zlib-wrapped when
// the configuration's `zlib` flag is on.
//
// What the model supplies: every action on the project (scene editor, DMX manager, calibration, default
// project) and every reply payload, as handlers registered per request kind. A request whose kind has no
// handler yet is logged once per kind and otherwise treated as an unknown request: ignored, no reply.
//
// Wire form, both directions: each message ends with the TCP server's delimiter (the socket layer's
// validity token). A compressed reply is "<zlib>" + " " + the compressed length in decimal + " " + the zlib
// stream (level 1), with no closing tag.
//
// Threads: everything here runs on the main thread, except the host check, which the TCP server's thread
// asks for each connection it accepts (it must be safe to call from there). The TCP server's own thread
// accepts clients and gathers their messages; update() takes them in one exchange.

#include "vesk/socket/report_limiter.h"
#include "vesk/socket/tcp_server.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vesk::vglui {
struct event;
}

namespace sorvel {

// The kinds of work a request asks for, each served by a handler the model registers. The reply kinds
// (scene_graph to fixture_info) are also sent on the model's own initiative (send_sg_transform after a
// scene-editor event, for instance).
enum class remote_request : int {
    none = 0,
    // Replies (their payloads).
    scene_graph,    // "</get_scene_graph>"; stdout "Scene Graph length N"
    sg_transform,   // sent by the model after scene-editor events
    outputs_info,   // "</get_outputs_info>"; stdout "Outputs_Info length N"
    artnet_presets, // "</get_artnet_presets>"
    cue_list,       // "</get_cue_list>"; stdout "Cue List length N"
    layer_list,     // "</get_layer_list>"
    media_list,     // "</get_media_list>"
    fixture_info,   // "</get_dml_infos>" (index 0) and "<get_dml_infos> N </get_dml_infos>" (index N)
    // Calibration exchange: the handler reads the message and may send replies itself.
    get_output_data,    // "<get_output_data>..."
    update_output_data, // "<update_output_data>..."
    get_preset_info,    // "</get_preset_info>..."
    // Scene-editor display state.
    registration_mode,       // index 0 off, 1 silent, 2 normal
    toggle_display_tex_grid, // "</toggle_display_tex_grid>"
    toggle_draw_calib_lines, // "</toggle_draw_calib_lines>"
    increase_pixels_size,    // "</increase_pixels_size>": p2d_size + 0.2 (next_p2d_size)
    decrease_pixels_size,    // "</decrease_pixels_size>": p2d_size - 0.2, kept positive (next_p2d_size)
    toggle_enable_blending,  // "</toggle_enable_blending>"
    // DMX manager.
    save_artnet_preset, // "<save_artnet_preset>"
    set_artnet_preset,  // "<set_artnet_preset> N </set_artnet_preset>" (index N)
    update_fixture,     // a message containing "<barco_dml_1200>" or "<fixture>"
    // Project.
    load_default_project, // "<load_default_project>"
    save_default_project, // "<save_default_project>"
    count
};

// The request's word as logs name it ("</get_scene_graph>", "set_registration_mode" ...).
const char* remote_request_name(remote_request kind);

// What a handler gets: the request cut at its first "<" and the number it carried, if any.
struct remote_request_args {
    std::string message;
    int index = 0;
};

// A handler does the work of its kind; what it returns is sent to every client through send() (nothing
// when empty). Reply kinds that print a length line print it before the payload is sent.
using remote_handler = std::function<std::optional<std::string>(const remote_request_args& args)>;

// The smallest 2D point size the pixel-size requests leave, and the step of one request.
inline constexpr double min_p2d_size = 0.1;
inline constexpr double p2d_size_step = 0.2;
// The point size after one increase (step > 0) or decrease (step < 0): never below min_p2d_size.
double next_p2d_size(double current, double step);

// Settings of the connection; every bound here applies to what outside clients can cost this server.
struct remote_connexion_settings {
    int port = 8765;           // 0: a free port (tests)
    std::string local_address; // "" every interface
    // Decides which peers may connect (asked on the TCP server's thread with the dotted address);
    // empty: loopback peers only (is_loopback_address). The model supplies loopback or a host of the cluster.
    std::function<bool(const std::string& address)> host_check;
    size_t max_clients = 16;
    // A client from which nothing arrived for this long is closed (a half-sent request with it); 0: never.
    int64_t idle_timeout_ms = 3600000;
    // The longest request (update_output_data carries point lists), and everything the clients' unfinished
    // requests and the gathered list hold together.
    size_t max_request_bytes = size_t(4) << 20;
    size_t max_buffered_bytes = size_t(32) << 20;
    // Requests gathered for one update (one frame); further ones wait in the clients, whose senders wait.
    size_t max_requests_per_update = 256;
    // A remote mark older than this is cleared by the next update (milliseconds).
    int64_t remote_mark_lifetime_ms = 5000;
    // Monotonic milliseconds; empty: vesk::timing::get_milliseconds64.
    std::function<uint64_t()> clock;
    // Compresses a reply into a zlib stream; zlib's result code, 0 on success. Empty: zlib level 1 in
    // 16 KiB chunks (tests put a failing one here).
    std::function<int(const std::string& payload, std::string& compressed)> compressor;
};

// True for an IPv4 loopback address (127.0.0.0/8).
bool is_loopback_address(const std::string& address);

class remote_connexion {
public:
    using event_callback = std::function<void(vesk::vglui::event& event)>;
    // Sends a text to the other servers of the cluster (the model's cluster communication; nothing while it
    // is stopped).
    using cluster_sender = std::function<void(const std::string& text)>;
    // Accepts or refuses an event a remote client raised, beyond the connection's own refusals; false
    // refuses it.
    using event_check = std::function<bool(const vesk::vglui::event& event)>;
    // Told when the remote mark of a primitive expires (the model clears the mark of a projector).
    using mark_expiry = std::function<void(int primitive_id)>;

    static constexpr int default_port = 8765;
    static constexpr int cluster_message_type = 11;

    explicit remote_connexion(remote_connexion_settings settings = {});
    // Empties the remote marks, closes every client and stops the port.
    ~remote_connexion();
    remote_connexion(const remote_connexion&) = delete;
    remote_connexion& operator=(const remote_connexion&) = delete;

    // Set-up by the model. The event callback gets each accepted "<event>" request with remote_event and
    // network_event set, so that its handler can apply its own rules to remote sources.
    void set_event_callback(event_callback callback);
    void set_cluster_sender(cluster_sender sender);
    void set_event_check(event_check check);
    void set_mark_expiry(mark_expiry expiry);
    // Registers (or, with an empty handler, removes) the handler of a kind.
    void set_handler(remote_request kind, remote_handler handler);
    bool has_handler(remote_request kind) const;

    // Per frame: takes the requests received since the last call, forwards each to the cluster as
    // "11 " + request, dispatches it; then expires the remote marks.
    void update();
    // The dispatcher (also for the cluster's type-11 messages, whose "11 " it cuts).
    void process_message(std::string message);
    // Sends a reply to every connected client, compressed when the configuration's zlib flag is on.
    void send(const std::string& payload);
    // 0 off, 1 silent, 2 normal; other values do nothing.
    void set_registration_mode(int mode);

    // The reply operations: run the kind's handler and send its payload (with the length line where the
    // kind has one).
    void send_scene_graph();
    void send_sg_transform();
    void send_outputs_info();
    void send_artnet_presets();
    void send_cue_list();
    void send_layer_list();
    void send_media_list();
    void send_fixture_info(int index);

    // Remote marks: the displays a remote client addressed, with the time of its last request (the model's
    // get_output_data and update_output_data handlers mark them).
    void mark_remote(int primitive_id);
    const std::map<int, uint64_t>& remote_marks() const { return remote_marks_; }

    int client_count() const;
    // The port actually listened on (0 when it could not be bound).
    int listening_port() const;
    // Counters for tests and the monitor: connections refused by the host check, events refused.
    uint64_t refused_host_count() const;
    uint64_t refused_event_count() const { return refused_events_; }
    vesk::socket::tcp_server& server() { return *server_; }

private:
    // Runs the kind's handler (logging once per kind when there is none); the handler's payload or nothing.
    std::optional<std::string> run(remote_request kind, const remote_request_args& args);
    // run, then send the payload (after its length line when length_line is set).
    void reply(remote_request kind, const remote_request_args& args, const char* length_line = nullptr);
    void dispatch_event(const std::string& text);
    void expire_marks();
    uint64_t now_ms() const;

    remote_connexion_settings settings_;
    std::unique_ptr<vesk::socket::tcp_server> server_;
    event_callback event_callback_;
    cluster_sender cluster_sender_;
    event_check event_check_;
    mark_expiry mark_expiry_;
    std::array<remote_handler, static_cast<size_t>(remote_request::count)> handlers_;
    std::array<bool, static_cast<size_t>(remote_request::count)> missing_reported_{};
    std::map<int, uint64_t> remote_marks_;
    uint64_t refused_events_ = 0;
    bool sender_missing_reported_ = false;
    bool event_missing_reported_ = false;
    // Outside input can repeat a fault at any rate: one line per period for each.
    vesk::socket::report_limiter refusal_report_{5000};
    vesk::socket::report_limiter compress_report_{5000};
    vesk::socket::report_limiter artnet_closing_report_{5000};
    vesk::socket::report_limiter dml_closing_report_{5000};
};

} // namespace sorvel
