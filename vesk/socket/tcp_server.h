#pragma once

#include "vesk/socket/peer_socket.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_server.h"
#include "vesk/threading/thread.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::socket {

// Listens on one TCP port, accepts any number of clients (each a peer_socket), probes them once per period,
// drops the ones that are gone and gathers what they sent into one bounded list for its owner to take.
// Thread "tcp_server", turning at least once per millisecond, and at once when a connection waits to be
// accepted, a client has messages to gather or broke, or a stop is asked for.
//
// Threads: the server thread accepts, probes, removes and gathers; the owner (any thread) takes messages,
// sends, reads the addresses, sets the options and starts or stops. Lock order: the client lock first, then
// the message lock, a client's socket mutex or receive lock, or the listening socket's mutex; the address
// lock alone.
class tcp_server : public threading::thread {
public:
    static constexpr int default_max_messages = 1000;
    static constexpr int64_t default_probe_period_ms = 1000;
    // Gathered messages kept for the owner; beyond it the oldest are dropped with a warning every 5 s.
    static constexpr size_t default_max_gathered_messages = 100000;
    // The longest wait between two turns when nothing happens.
    static constexpr int default_idle_wait_ms = 1;

    // Listens on the port (0: a free port chosen by the system, see get_listening_port) on every interface,
    // or on local_address when given, and starts the thread.
    explicit tcp_server(int port, const std::string& local_address = "");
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
    // The longest wait between two turns of the server and of its clients when nothing happens (1 ms;
    // tests lengthen it to show that connections, messages and stops never wait for it).
    void set_idle_wait_ms(int wait_ms);

    // Hands over the gathered messages, oldest first.
    std::vector<std::string> take_messages();
    std::vector<std::string> get_client_addresses();
    int get_client_count();
    // Queues the payload followed by the delimiter to every client (one shared text).
    void send_to_all(const std::string& payload);
    // Queues the payload followed by the delimiter to the first client with that address.
    void send_to(const std::string& payload, const std::string& address);
    void close_all_connections();

    bool is_running();
    // Gathered messages dropped because the owner did not take them in time.
    uint64_t get_dropped_message_count() const { return dropped_messages_.load(); }

    void before_run() override {}
    void run(void* parameter) override;

private:
    // Waits at most the idle wait for a connection to accept or a wake-up (clients, stop).
    void wait_for_work();
    void accept_client();
    // Removes the client at the position (under the client lock); the position of the next one.
    std::vector<peer_socket*>::iterator remove_client(std::vector<peer_socket*>::iterator it);
    void gather_messages();
    // Takes what one client cut so far (before it is deleted, so nothing it received is lost).
    void gather_from(peer_socket& client);
    // Drops the oldest gathered messages beyond the bound, with a warning at most every 5 s.
    void trim_messages();

    std::recursive_mutex client_mutex_;
    std::recursive_mutex message_mutex_;
    std::recursive_mutex address_mutex_;

    // Signalled by the clients (messages to gather, broken) and by stop; shared with every client.
    const std::shared_ptr<platform::wake_event> wake_ = std::make_shared<platform::wake_event>();
    // Set when the listening socket reported a state that accepting does not clear (server thread).
    bool listening_muted_ = false;
    // Signalled by the thread when it leaves its loop (with the client lock).
    std::condition_variable_any stopped_;

    // Client lock.
    uint64_t last_probe_ms_ = 0;
    int64_t probe_period_ms_ = default_probe_period_ms;
    int port_ = 0;
    int max_client_messages_ = default_max_messages;
    int idle_wait_ms_ = default_idle_wait_ms;
    bool running_ = false;
    bool stop_requested_ = false;
    std::string delimiter_;
    std::string local_address_;
    std::shared_ptr<socket_server> listening_socket_;
    std::vector<peer_socket*> clients_;

    // Address lock.
    std::vector<std::string> client_addresses_;

    // Message lock.
    std::deque<std::string> messages_;
    size_t max_gathered_messages_ = default_max_gathered_messages;
    report_limiter drop_report_{5000};
    std::atomic<uint64_t> dropped_messages_{0};
};

} // namespace vesk::socket
