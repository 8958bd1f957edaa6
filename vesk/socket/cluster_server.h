#pragma once

#include "vesk/socket/peer_socket.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_server.h"
#include "vesk/threading/thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::socket {

// The listening end of the cluster links: every other server of the cluster keeps one link client
// connected here, and what this server sends to the cluster goes out to all of them.
//
// Unlike a general TCP server it only takes connections from trusted peers (the hosts of the cluster
// directory, asked through the trust check at every accept and again by drop_untrusted), and it keeps
// nothing that the peers send: the link clients of the other servers only ever send validity probes, so
// anything else is discarded at once and counted (one log line per period). Per peer, the send queue holds
// at most max_messages texts and an unfinished incoming message at most max_peer_message_bytes; at most
// max_clients peers are served.
//
// Thread "cluster_server", turning about once per millisecond: accepts, probes once per probe period,
// removes broken peers, discards what they sent. Threads: the owner (any thread) sends, reads the
// addresses, moves, stops and starts. Lock order: the client lock before a peer's locks; sends take
// only the peer's locks.
class cluster_server : public threading::thread {
public:
    using trust_check = std::function<bool(const std::string& address)>;

    struct options {
        int max_messages = 100;               // per peer send queue (texts)
        size_t max_peer_message_bytes = 4096; // bound of one unfinished incoming message per peer
        size_t max_clients = 256;             // peers served at once; further ones are refused
        int64_t probe_period_ms = 1000;       // validity probe of every peer; 0 or less: none
        std::function<uint64_t()> clock;      // monotonic ms; empty: timing::get_milliseconds64
    };

    // Listens on the port (0: a free one) on local_address ("" = every interface) and starts the thread.
    cluster_server(int port, const std::string& local_address, std::string delimiter, trust_check trust,
                   options settings);
    ~cluster_server() override;

    void start_server();
    void stop_server();
    // Stops, closes every peer, listens on the port and address, starts again.
    void move_to_port(int port, const std::string& local_address);
    // Moves to the port (same address) when it differs from the current one.
    void set_port(int port);
    int get_port();
    std::string get_local_address();
    // The port actually listened on (0 when the socket could not be bound).
    int get_listening_port();

    void set_max_messages(int limit);
    // Queues payload + delimiter to every peer, one shared text.
    void send_to_all(const std::string& payload);
    std::vector<std::string> get_client_addresses();
    int get_client_count();
    // Asks the trust check again for every peer and closes those it no longer trusts.
    void drop_untrusted();
    void close_all_connections();
    bool is_running();

    uint64_t get_refused_count() const { return refused_.load(); }
    uint64_t get_discarded_count() const { return discarded_.load(); }

    void before_run() override {}
    void run(void* parameter) override;

private:
    uint64_t now_ms() const;
    void accept_clients();
    // These two with the client lock held.
    void close_all_connections_locked();
    void remove_client(size_t index, const char* reason);
    void discard_received();

    const std::string delimiter_;
    const trust_check trust_;
    const options options_;

    std::mutex client_mutex_;
    std::shared_ptr<socket_server> listening_socket_;
    // Shared with the senders, which send to a copy of the list outside the client lock.
    std::vector<std::shared_ptr<peer_socket>> clients_;
    std::string local_address_;
    int port_ = 0;
    int max_messages_;
    uint64_t last_probe_ms_ = 0;
    bool running_ = false;
    bool stop_requested_ = false;

    std::mutex address_mutex_;
    std::vector<std::string> client_addresses_;

    report_limiter refused_report_{5000};
    report_limiter full_report_{5000};
    report_limiter discard_report_{5000};
    std::atomic<uint64_t> refused_{0};
    std::atomic<uint64_t> discarded_{0};
    uint64_t unreported_discards_ = 0; // the server thread only
};

} // namespace vesk::socket
