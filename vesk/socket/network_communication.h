#pragma once

#include "vesk/core/observer.h"
#include "vesk/core/thread_annotations.h"
#include "vesk/socket/cluster_log_host.h"
#include "vesk/socket/cluster_server.h"
#include "vesk/socket/network_adapter.h"
#include "vesk/socket/network_communication_settings.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_udp.h"
#include "vesk/socket/tcp_client.h"
#include "vesk/socket/tcp_server.h"
#include "vesk/threading/thread.h"
#include "vesk/threading/timer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk {
class network_log_manager;
}

namespace vesk::socket {

// Joins the servers of one installation into a cluster, and carries every other exchange the application
// has with the network:
//
// - host directory: the configured host list (kept in the settings file), the address and display name of
//   every host heard of, when each was last heard of, and which hosts are linked;
// - a full mesh of TCP links: every server listens on its cluster server and keeps one link client to each
//   other listed host. What a server sends goes out through its own cluster server to every peer, so it
//   reaches each other server through that server's link client. Received messages go to the handler of
//   their 32-bit type, or are kept for get_tcp_messages;
// - cluster datagrams, by multicast to "236.11.11.8" or by the subnet broadcast of the selected adapter
//   (menu setting 28 "Multicast UDP data"); the show-control TCP line server and UDP socket; the local UDP
//   channel to the Hovrane network tool (bound to 127.0.0.1);
// - the hosts to which the log manager forwards log lines, published once per period.
//
// Cluster TCP message, stream order: 4 bytes type (little-endian), payload, the validity token as
// delimiter. A received message of fewer than 5 bytes never reaches a handler.
//
// Traffic stays where it is told to: the adapter is a setting (network id; 0 = loopback), datagrams leave
// only through the selected adapter, and the cluster server listens only on its address and only takes
// connections from hosts of the directory (the configured hosts at their registered addresses, and this
// machine).
//
// Threads: thread "network_communication" runs the 100 ms cycle (link clients, connected hosts, routing to
// the handlers, liveness); a timer publishes the log hosts; the application calls the take and send
// operations from its frame update on the main thread (the UDP lock is taken by the main thread only).
// Handlers run on the communication thread or on the caller of get_tcp_messages, with the clients lock
// held: they may send, but must not wait for another thread that needs the clients lock.
// Lock order: clients lock before state lock; the servers lock is never held while taking the state or
// clients lock; the cluster server's own lock before the state lock (its trust check), so it is never
// called with the state lock held. Only the clients lock is recursive (see its declaration).
class network_communication : public threading::thread, public observable {
public:
    using message_handler =
        std::function<void(const std::string& payload, const std::string& host, const std::string& address)>;
    using log_hosts_listener = std::function<void(const std::string& own_name, const std::string& own_address,
                                                  const std::map<std::string, cluster_log_host>& hosts)>;
    enum class udp_mode { none, broadcast, multicast };

    static constexpr const char* multicast_group = "236.11.11.8";
    // Menu setting 28 "Multicast UDP data": on = multicast, off = subnet broadcast.
    static constexpr int multicast_setting = 28;

    // The installation's defaults with the given cluster datagram port.
    explicit network_communication(int cluster_udp_port);
    explicit network_communication(network_communication_settings settings);
    ~network_communication() override;

    // --- life and identity ---
    // Sets the enabled flag; the first call also starts the communication thread.
    void start(bool enabled);
    using threading::thread::start;
    bool is_started() const { return started_.load(); }
    uint32_t get_network_id();
    // Selects the adapter with that network id and resets every connection; nothing for 0, an unknown id
    // or the current one.
    void set_network_id(uint32_t id);
    std::string get_own_address();
    std::string get_own_host_name();
    // Destination of the cluster datagrams: the multicast group or the adapter's broadcast address.
    std::string get_cluster_address();

    // --- host directory (names are stored in lower case) ---
    void add_host(const std::string& name);
    void remove_host(const std::string& name);
    void clear_hosts_list();
    std::vector<std::string> get_hosts_list();
    // Records a host heard of (a name announcement): name -> address, address -> name, display name, and
    // its last-seen time now. Hosts that are not configured are forgotten again once they are no longer
    // alive, and at most max_registered_hosts are kept.
    // A configured host (and this server) keeps the address it was first registered at: an announcement
    // at another address is ignored, with one warning per period, and neither refreshes it nor takes over
    // its address's reverse entry. Another host moves to the new address, with one line per period.
    // get_udp_message calls it for every announcement it reads, with the datagram's sender address: an
    // address read from a datagram's text is not one to pass here.
    void register_host(const std::string& name, const std::string& address, const std::string& display_name);
    std::string resolve_host(const std::string& name);
    // The display name registered for the name as given (not lower-cased), else the name.
    std::string get_host_name(const std::string& name);
    // The display name of the host at that address, else its name, else the address.
    std::string get_host_name_by_address(const std::string& address);
    std::vector<std::string> get_alive_hosts();
    // Hosts whose link client is connected; empty while paused.
    std::vector<std::string> get_active_hosts();
    // Hosts whose link client is connected to this server's cluster server; empty while paused.
    std::vector<std::string> get_incoming_hosts();
    // True when a connection from that address may join the cluster server.
    bool is_trusted_peer(const std::string& address);

    // --- messages over the cluster links ---
    // Payload + delimiter to every peer of the cluster server (nothing while paused).
    void send(const std::string& payload);
    // The 4 type bytes (little-endian) and the payload, as send.
    void send_message(uint32_t type, const std::string& payload);
    void set_handler(uint32_t type, message_handler handler);
    void remove_handler(uint32_t type);
    // Routes what the link clients received, then hands over every message no handler took (each once).
    std::vector<std::string> get_tcp_messages();

    // --- settings ---
    // Moves the cluster server and the link clients to another TCP port: retarget points the existing
    // link clients at it, otherwise they are dropped and made again by the next cycle.
    void set_tcp_port(int port, bool retarget);
    int get_tcp_port();
    void set_paused(bool paused);
    bool is_paused() const { return paused_.load(); }
    int get_udp_port() const { return udp_port_.load(); }
    void set_udp_port(int port) { udp_port_.store(port); }

    // --- datagrams, show control and the Hovrane tool (main thread) ---
    void create_udp_sockets();
    void apply_udp_mode(bool multicast);
    void sync_udp_mode();
    udp_mode get_applied_udp_mode();
    void send_udp_message(const std::string& text);
    // One cluster datagram; "" when none was waiting (or while paused). Each call first reads what waits
    // on the socket (at most max_datagrams_per_call) into a queue of max_queued_datagrams, oldest dropped,
    // so a burst is not left to the kernel to drop; and registers every name announcement it reads at the
    // datagram's sender address (never the address the text claims). While paused what is read and
    // queued is thrown away.
    std::string get_udp_message();
    // The same, with the address the datagram came from ("" with the text).
    std::string get_udp_message(std::string& sender);
    // The state messages of the link clients with who sent them: the configured host the link leads to and
    // the address it is connected to. take_peer_messages hands the same messages over as get_tcp_messages.
    struct peer_message {
        std::string text;
        std::string host;
        std::string address;
    };
    std::vector<peer_message> take_peer_messages();
    // The show-control lines gathered so far, then the show-control datagrams waiting (at most
    // max_datagrams_per_call), in order of arrival; empty datagrams are skipped.
    std::vector<std::string> get_show_control_messages();
    void send_show_control_reply(const std::string& text);
    void set_show_control_port(int port);
    int get_show_control_port();
    // Exactly one element: one datagram from the Hovrane tool, or "". Reads the socket into a queue as
    // get_udp_message does.
    std::vector<std::string> get_hovrane_messages();
    int send_hovrane_reply(const std::string& text);

    // --- waking the owner ---
    // Called (on the thread that saw it) whenever something arrived for the owner to take: show-control
    // lines, state messages from the link clients, datagrams on the cluster, show-control or tool port.
    // The owner takes them when it likes; a datagram wakes once until the owner has read its socket again.
    // Empty: nobody is woken (the default). The listener must not block nor call back into this object.
    void set_arrival_listener(std::function<void()> listener);
    // Readable while a show-control client sent bytes that the owner has not taken (-1: none). An owner that
    // waits on it reads the line itself in get_show_control_messages: no hand-off between threads.
    int get_show_control_wait_handle() const;
    // On while the owner waits on that handle: the show-control clients are then read by the owner only.
    void set_show_control_read_by_owner(bool on);
    // Readable while a link client has state-message bytes that the owner has not taken (-1: none). An owner
    // that waits on it reads them itself in get_tcp_messages or take_peer_messages: no hand-off between
    // threads.
    int get_link_wait_handle() const;
    // On while the owner waits on that handle: the link clients' connections are then read by the owner
    // only (each wakes the handle once until the owner has taken its messages). Off (the default): each
    // link client's thread reads and the arrival listener wakes the owner.
    void set_links_read_by_owner(bool on);

    // --- the cluster settings file ---
    // Reads the settings file and applies it; when missing, writes the current values as a new file.
    void read_network_config();
    // Writes the host list and ports atomically; false (logged) when it could not be written.
    bool write_network_config(const std::string& path);
    // The settings file of this object ("" when there is none).
    std::string get_config_path() const { return config_path_; }

    // --- log hosts ---
    std::map<std::string, cluster_log_host> get_log_hosts();
    // Replaces where the log hosts go each period (the default hands them to the log manager as its
    // active clients, and this server's name as its local server).
    void set_log_hosts_listener(log_hosts_listener listener);
    // The network log of the application (not owned; null: none). It is told the address of the selected
    // adapter when the thread starts and whenever the adapter changes.
    void set_network_log(network_log_manager* network_log);

    // The ports actually listened on (tests listen on port 0 and read them here).
    int get_cluster_listening_port();
    int get_show_control_listening_port();
    int get_hovrane_bound_port();
    // Connections the cluster server refused (not hosts of the directory).
    uint64_t get_refused_peer_count();

    // One cycle of the communication thread: link clients, connected hosts, routing, liveness. The thread
    // calls it every cycle period while enabled and not paused.
    void run_cycle();

    void before_run() override;
    void run(void* parameter) override;

private:
    uint64_t now_ms() const;
    void select_adapter(const network_adapter& adapter);
    // The listed adapter of the id, or the loopback record in use (state lock held).
    bool find_adapter(uint32_t network_id, network_adapter& out) VESK_REQUIRES(state_mutex_);
    void reset_connections();
    void update_clients();
    void update_connected_hosts();
    void route_client_messages();
    // In owner-read mode, reads the link clients whose bytes woke the owner's handle (clients lock held).
    void serve_links_for_owner();
    void expire_hosts();
    void publish_log_hosts();
    void tell_network_log();
    void keep_pending(std::string&& message, const std::string& host = {}, const std::string& address = {});
    void notify_arrival();
    // The datagram watcher: waits until one of the datagram sockets can be read, wakes the owner, and
    // watches that socket again once the owner has read it (rearm_datagram_watch).
    void watch_datagrams();
    // Which sockets to watch again: the channel the owner has just read, or all of them (new sockets).
    enum datagram_channel : unsigned {
        channel_cluster = 1,
        channel_show_control = 2,
        channel_tool = 4,
        channel_all = 7
    };
    // Asks the watcher only for channels whose socket is not in its set as it is now (left out after an
    // arrival, or made or bound anew): a read that found nothing costs the watcher no turn.
    void rearm_datagram_watch(unsigned channels) VESK_REQUIRES(udp_mutex_);
    // What the watcher has in its set per channel (index: the channel's bit), under the UDP lock; a socket is
    // known by its object, handle and bound port, since a new binding may reuse the handle's number.
    struct datagram_watch_entry {
        const void* socket = nullptr;
        platform::socket_handle handle = platform::invalid_handle;
        int port = -1;
        bool operator==(const datagram_watch_entry&) const = default;
    };
    datagram_watch_entry current_datagram_entry(unsigned channel) VESK_REQUIRES(udp_mutex_);
    void give_up_link_client(std::unique_ptr<tcp_client> client);
    // Whether the host is in the list (state lock held).
    bool is_configured(const std::string& lower_name) VESK_REQUIRES(state_mutex_);
    // The registered address of a host, "" when none (state lock held).
    std::string address_of(const std::string& lower_name) VESK_REQUIRES(state_mutex_);
    // The work of create_udp_sockets, apply_udp_mode and sync_udp_mode, with the UDP lock held.
    void create_udp_sockets_locked() VESK_REQUIRES(udp_mutex_);
    void apply_udp_mode_locked(bool multicast) VESK_REQUIRES(udp_mutex_);
    void sync_udp_mode_locked() VESK_REQUIRES(udp_mutex_);
    // Sets the directory entries of a host (state lock held).
    void bind_host(const std::string& lower_name, const std::string& address, const std::string& display_name,
                   uint64_t now) VESK_REQUIRES(state_mutex_);
    // Reads what waits on a UDP socket (at most max_datagrams_per_call); calls take(text, sender) for each
    // datagram that is not empty. The caller holds what guards the socket (the UDP lock, except for the
    // Hovrane socket, which only the main thread uses).
    void read_datagrams(socket_udp& udp, int port, const std::string& local_address,
                        const std::function<void(std::string&&, const std::string&)>& take);
    // Appends to a one-a-call queue, dropping the oldest beyond max_queued_datagrams.
    void queue_datagram(std::deque<std::string>& queue, std::string&& text, report_limiter& drops, const char* channel);

    const network_communication_settings settings_;
    const std::string config_path_;

    // State lock: identity, host directory, flags. Lock order: after the UDP and the clients lock.
    annotated_mutex state_mutex_;
    uint32_t network_id_ VESK_GUARDED_BY(state_mutex_) = 0;
    network_adapter adapter_ VESK_GUARDED_BY(state_mutex_);
    std::string own_host_name_ VESK_GUARDED_BY(state_mutex_);
    std::string own_address_ VESK_GUARDED_BY(state_mutex_);
    std::string cluster_address_ VESK_GUARDED_BY(state_mutex_) = multicast_group;
    int tcp_port_ VESK_GUARDED_BY(state_mutex_);
    std::vector<std::string> hosts_list_ VESK_GUARDED_BY(state_mutex_);
    std::map<std::string, std::string> name_to_address_ VESK_GUARDED_BY(state_mutex_);
    std::map<std::string, std::string> address_to_name_ VESK_GUARDED_BY(state_mutex_);
    std::map<std::string, std::string> name_to_display_ VESK_GUARDED_BY(state_mutex_);
    std::map<std::string, uint64_t> last_seen_ VESK_GUARDED_BY(state_mutex_);
    std::vector<std::string> outgoing_connected_ VESK_GUARDED_BY(state_mutex_);
    std::vector<std::string> incoming_connected_ VESK_GUARDED_BY(state_mutex_);
    int64_t liveness_timeout_ms_ = -1;

    // Servers lock: the use of the cluster server and the restart of both servers.
    annotated_mutex servers_mutex_;
    std::unique_ptr<tcp_server> show_control_server_;
    std::unique_ptr<cluster_server> cluster_server_ VESK_GUARDED_BY(servers_mutex_);

    // Clients lock: link clients, handlers and pending messages. Recursive: get_tcp_messages holds it around
    // route_client_messages, which takes it too, and the message handlers run under it.
    std::recursive_mutex clients_mutex_;
    // The link clients' connections while the owner reads them (before the clients: it outlives them).
    platform::readiness_set link_owner_watched_;
    std::vector<platform::readiness_set::event> link_owner_events_;
    bool links_read_by_owner_ = false;
    uint64_t next_link_key_ = 0;
    std::map<std::string, uint64_t> link_keys_; // each link client's key in that set
    std::map<std::string, std::unique_ptr<tcp_client>> link_clients_;
    std::map<uint32_t, message_handler> handlers_;
    std::vector<std::string> pending_messages_;
    // Beside each pending message: the host and the address it came from ("" for none).
    std::vector<std::pair<std::string, std::string>> pending_senders_;

    // UDP lock (main thread): the three datagram sockets, replaced together. Lock order: before the state lock.
    annotated_mutex udp_mutex_;
    std::unique_ptr<socket_udp> cluster_send_socket_ VESK_GUARDED_BY(udp_mutex_);
    std::unique_ptr<socket_udp> cluster_receive_socket_ VESK_GUARDED_BY(udp_mutex_);
    std::unique_ptr<socket_udp> show_control_socket_ VESK_GUARDED_BY(udp_mutex_);
    udp_mode applied_udp_mode_ VESK_GUARDED_BY(udp_mutex_) = udp_mode::none;
    std::atomic<int> show_control_port_;
    std::unique_ptr<socket_udp> hovrane_socket_;
    // Datagrams read and not yet handed out (main thread; the cluster queue also under the UDP lock).
    std::deque<std::string> cluster_datagrams_;
    std::deque<std::string> cluster_datagram_senders_;
    std::deque<std::string> hovrane_datagrams_;

    std::atomic<int> udp_port_;
    std::atomic<bool> enabled_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopped_{true};
    std::atomic<bool> paused_{false};
    std::atomic<bool> thread_launched_{false};
    std::mutex wake_mutex_;
    std::condition_variable wake_;

    // The owner's wake (arrival listener) and the datagram watcher's thread.
    std::mutex arrival_mutex_;
    std::function<void()> arrival_listener_;
    std::shared_ptr<void> datagram_watch_wake_; // platform::wake_event, made with the watcher
    std::thread datagram_watcher_;
    std::atomic<bool> datagram_watch_running_{false};
    std::atomic<unsigned> datagram_rearm_{0};
    datagram_watch_entry datagram_watched_[3] VESK_GUARDED_BY(udp_mutex_);

    std::mutex listener_mutex_;
    log_hosts_listener log_hosts_listener_;
    network_log_manager* network_log_ = nullptr;
    timer log_host_timer_;

    report_limiter pending_drop_report_{5000};
    report_limiter directory_full_report_{5000};
    report_limiter kept_address_report_{5000};
    report_limiter moved_host_report_{5000};
    report_limiter cluster_queue_report_{5000};
    report_limiter hovrane_queue_report_{5000};
    uint64_t unreported_pending_drops_ = 0; // clients lock
};

} // namespace vesk::socket
