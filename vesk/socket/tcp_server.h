#pragma once

#include "vesk/socket/peer_socket.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_server.h"
#include "vesk/threading/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vesk::socket {

// Listens on one TCP port, accepts clients (each a peer_socket) up to a limit, probes them once per period,
// drops the ones that are gone (closed by their peer, broken, or failing the probe) or silent for too long and gathers what they sent into one bounded list for
// its owner to take.
//
// Thread "tcp_server" serves the listening socket and every client from one readiness wait (epoll): it
// turns when a connection waits, a client sent bytes or can take more, a text is queued, the owner made
// room, a stop is asked for, or a timed duty is due (the probe, an idle time-out, the end of an accept
// pause, a send retry); an idle connection costs no turn.
//
// Trust: with an accept check, a connection whose peer address the check refuses is closed at once,
// before it is served or counted as a client (counted, one warning per 5 s); without one, every peer is taken.
//
// Bounds: at most max_clients clients (further connections are closed at once, counted and reported);
// one unfinished message at most max_message_bytes, and all clients' unfinished messages together at most
// max_buffered_bytes (beyond either the message is dropped, one warning per peer and period); a client's
// receive queue at most the message limit and the gathered list at most max_gathered_messages and
// max_buffered_bytes: when they are full the clients are not read, so TCP makes the senders wait and
// nothing that was accepted is lost. When the system has no descriptor left to accept with, the
// listening socket rests for accept_pause_ms (one warning per 5 s) while the clients are served on.
//
// Threads: the server thread accepts, serves, probes, removes and gathers; the owner (any thread) takes
// messages, sends, reads the addresses and counters, sets the options and starts or stops. Lock order: the
// client lock first, then the message lock, a client's locks, or the listening socket's mutex; the
// address lock alone.
class tcp_server : public threading::thread {
public:
    static constexpr int default_max_messages = 1000;
    static constexpr int64_t default_probe_period_ms = 1000;
    // Gathered messages kept for the owner.
    static constexpr size_t default_max_gathered_messages = 100000;
    // The longest wait between two turns when nothing happens (nothing needs it: every event and every
    // timed duty ends the wait itself).
    static constexpr int default_idle_wait_ms = 1000;
    static constexpr size_t default_max_clients = 256;
    // 0: a client is never closed for being silent.
    static constexpr int64_t default_idle_timeout_ms = 0;
    static constexpr size_t default_max_message_bytes = message_splitter::default_max_message_bytes;
    static constexpr size_t default_max_buffered_bytes = size_t(128) << 20;
    // How long the listening socket rests when accepting fails for want of descriptors or memory.
    static constexpr int64_t accept_pause_ms = 1000;

    // Asked on the server thread with the dotted address of each connection it accepts ("" when it cannot be
    // read); false closes the connection.
    using accept_check = std::function<bool(const std::string& address)>;

    // Listens on the port (0: a free port chosen by the system, see get_listening_port) on every interface,
    // or on local_address when given, and starts the thread. The accept check, when given, decides which
    // peers are served (it is fixed before the first connection can arrive).
    explicit tcp_server(int port, const std::string& local_address = "", accept_check check = {});
    ~tcp_server() override;

    void start_tcp_server();
    void stop_tcp_server();
    // Moves to the port when it differs from the current one.
    void set_port(int port);
    // Stops, closes every client, listens on the port and starts again.
    void move_to_port(int port);
    // The port asked for, and the port actually listened on (0 when the socket could not be bound).
    int get_port();
    int get_listening_port();

    void set_delimiter(const std::string& text);
    void set_max_messages(int n);
    // 0 or less switches the validity rounds off.
    void set_probe_period(int64_t period_ms);
    void set_max_gathered_messages(size_t n);
    // Called on the server's thread whenever messages were gathered (the owner is woken to take them).
    void set_arrival_callback(std::function<void()> callback);
    // The longest wait between two turns when nothing happens (tests lengthen it to show that
    // connections, messages and stops never wait for it).
    void set_idle_wait_ms(int wait_ms);
    // Clients served at once; further connections are refused (closed at once).
    void set_max_clients(size_t n);
    // A client from which nothing arrived for this long is closed; 0 or less: never. The server's own
    // probes and texts do not count: only what the client sends does.
    void set_idle_timeout_ms(int64_t timeout_ms);
    // The longest message a client may send (its unfinished part included); longer ones are dropped.
    void set_max_message_bytes(size_t bytes);
    // The bytes the server holds for its clients: their unfinished messages together, and the gathered list.
    void set_max_buffered_bytes(size_t bytes);

    // Hands over the gathered messages, oldest first.
    std::vector<std::string> take_messages();
    // The owner's own turn, for an owner that waits on owner_wait_handle (the application's main loop): reads
    // the clients whose bytes woke it and gathers their messages at once, so that a line waits for no hand-off
    // from this server's thread before take_messages sees it. Any thread; nothing while the server is stopped.
    void serve_for_owner();
    // Readable while a client has bytes that no owner's turn has looked at (each client wakes one wait until
    // the next serve_for_owner); invalid when the system could not make the set: the owner then takes only
    // what this server's thread gathered, after its arrival callback.
    platform::socket_handle owner_wait_handle() const { return owner_watched_.handle(); }
    // On: clients' bytes wake only the owner's wait, and its turn reads them; this server's thread still
    // accepts, sends, probes and reads what waited for room. Off (the default): the thread reads and gathers,
    // then calls the arrival callback. An owner switches it on while it waits on owner_wait_handle.
    void set_read_by_owner(bool on);
    std::vector<std::string> get_client_addresses();
    int get_client_count();
    // Queues the payload followed by the delimiter to every client (one shared text).
    void send_to_all(const std::string& payload);
    // Queues the payload followed by the delimiter to the first client with that address.
    void send_to(const std::string& payload, const std::string& address);
    void close_all_connections();

    bool is_running();
    // Gathered messages dropped (those of a client removed while the list was full).
    uint64_t get_dropped_message_count() const { return dropped_messages_.load(); }
    // Turns of the server thread since construction: what serving costs, independent of the clock.
    uint64_t get_turn_count() const { return turns_.load(); }
    uint64_t get_accepted_count() const { return accepted_.load(); }
    // Connections closed at once because max_clients were served.
    uint64_t get_refused_count() const { return refused_.load(); }
    // Connections closed at once because the accept check refused their peer.
    uint64_t get_untrusted_count() const { return untrusted_.load(); }
    // Times the listening socket rested because accepting failed for want of descriptors or memory.
    uint64_t get_accept_pause_count() const { return accept_pauses_.load(); }
    // Clients closed by the idle time-out.
    uint64_t get_idle_closed_count() const { return idle_closed_.load(); }
    // The clients' unfinished messages together, as the last turn left them (bounded by max_buffered_bytes).
    size_t get_unfinished_bytes() const { return unfinished_bytes_.load(); }

    void before_run() override {}
    void run(void* parameter) override;

private:
    // One accepted client and how the thread watches it (client lock).
    struct client_entry {
        std::unique_ptr<peer_socket> peer;
        bool reading = false;   // watched for bytes
        bool writing = false;   // watched for room
        bool due = false;       // to be served this turn
        bool muted = false;     // reported a hang-up that a read did not clear
        bool to_gather = false; // has cut messages (or may have, after a take that left some)
        uint64_t send_deadline_ms = 0;
        size_t unfinished = 0; // its unfinished message as its last turn left it
    };
    using client_map = std::map<uint64_t, client_entry>; // by key, which grows: acceptance order

    // The wait of one turn (ms): until the next timed duty, at most the idle wait.
    int next_wait_ms(uint64_t now_ms);
    void accept_clients(uint64_t now_ms);
    void pause_accepting(uint64_t now_ms, int error);
    void watch_listening(bool on);
    // Serves the clients that have something to do (all: every client, the first turn). Each turn costs
    // what those clients need, not what the idle ones are.
    void serve_clients(bool all, uint64_t now_ms);
    void mark_due(uint64_t key, client_entry& entry);
    void serve_client(uint64_t key, client_entry& entry);
    void watch_client(uint64_t key, client_entry& entry, bool reading, bool writing);
    void probe_clients();
    void close_idle_clients(uint64_t now_ms);
    // Removes the client at the position (under the client lock); the position of the next one.
    client_map::iterator remove_client(client_map::iterator it);
    // Logs one client's shutting down (rate-limited), takes what it cut and deletes it.
    void shut_down_client(peer_socket* client);
    // notify: calls the arrival callback when something was gathered (not for the owner's own turn, which
    // takes the messages itself right after).
    void gather_messages(bool notify = true);
    // Takes what one client cut so far (before it is deleted, so nothing it received is lost).
    void gather_from(peer_socket& client);
    // True while the gathered list has no room (message lock).
    bool gathered_full() const;
    // Drops the oldest gathered messages beyond the bound, with a warning at most every 5 s (message lock).
    void trim_messages();

    // Recursive: move_to_port holds it around close_all_connections, and each turn of the thread around
    // gather_messages, which take it too.
    std::recursive_mutex client_mutex_;
    std::mutex message_mutex_;
    std::mutex arrival_mutex_;
    std::function<void()> arrival_callback_;
    void call_arrival_callback();
    std::mutex address_mutex_;

    // Signalled by the clients (texts queued), by take_messages when it made room, by the setters and by
    // stop; shared with every client.
    const std::shared_ptr<platform::wake_event> wake_ = std::make_shared<platform::wake_event>();
    // Signalled by the thread when it leaves its loop (with the client lock).
    std::condition_variable_any stopped_;

    // Server thread only (made by run).
    platform::readiness_set* watched_ = nullptr;
    // The clients being read, each watched once until the owner's turn has served it (client lock).
    platform::readiness_set owner_watched_;
    std::vector<platform::readiness_set::event> owner_events_;
    bool read_by_owner_ = false;
    bool listening_watched_ = false;
    bool listening_muted_ = false; // the listening socket reported a state that accepting does not clear
    uint64_t accept_paused_until_ms_ = 0;

    // Client lock.
    uint64_t last_probe_ms_ = 0;
    int64_t probe_period_ms_ = default_probe_period_ms;
    int port_ = 0;
    int max_client_messages_ = default_max_messages;
    int idle_wait_ms_ = default_idle_wait_ms;
    size_t max_clients_ = default_max_clients;
    int64_t idle_timeout_ms_ = default_idle_timeout_ms;
    size_t max_message_bytes_ = default_max_message_bytes;
    bool running_ = false;
    bool stop_requested_ = false;
    std::string delimiter_;
    std::string local_address_;
    std::shared_ptr<socket_server> listening_socket_;
    const accept_check accept_check_;
    client_map clients_;
    bool clients_changed_ = true; // the address list is rebuilt at the end of the turn
    // Keys of the clients with something to do: served this turn, served again when there is room,
    // waiting for room to write, holding messages to gather, served in this turn (for the broken check).
    std::vector<uint64_t> due_keys_;
    std::set<uint64_t> more_keys_;
    std::set<uint64_t> writing_keys_;
    std::vector<uint64_t> gather_keys_;
    std::vector<uint64_t> served_keys_;
    size_t unfinished_total_ = 0;
    // No client can reach the idle time-out before this (0: look at the next turn).
    uint64_t next_idle_check_ms_ = 0;
    uint64_t next_key_ = 2; // 0: the wake event, 1: the listening socket
    // Per-connection lines: at most one per second for all connections of this server.
    report_limiter accept_report_{1000};
    report_limiter close_report_{1000};
    report_limiter refusal_report_{5000};
    report_limiter untrusted_report_{5000};
    report_limiter accept_failure_report_{5000};
    report_limiter idle_report_{5000};

    // Address lock.
    std::vector<std::string> client_addresses_;

    // Message lock.
    std::deque<std::string> messages_;
    size_t gathered_bytes_ = 0;
    size_t max_gathered_messages_ = default_max_gathered_messages;
    report_limiter drop_report_{5000};
    std::atomic<uint64_t> dropped_messages_{0};

    std::atomic<size_t> max_buffered_bytes_{default_max_buffered_bytes};
    std::atomic<uint64_t> turns_{0};
    std::atomic<uint64_t> accepted_{0};
    std::atomic<uint64_t> refused_{0};
    std::atomic<uint64_t> untrusted_{0};
    std::atomic<uint64_t> accept_pauses_{0};
    std::atomic<uint64_t> idle_closed_{0};
    std::atomic<size_t> unfinished_bytes_{0};
};

} // namespace vesk::socket
