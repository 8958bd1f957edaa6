#pragma once

#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/noncopyable.h"
#include "vesk/threading/timer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vesk {

namespace socket {
class socket_udp;
}

// Where the network log sends and listens, and its limits. Tests give their own port and loopback address.
struct network_log_settings {
    int32_t port = 55507;                        // every server sends to and receives on this port
    std::string interface_address = "127.0.0.1"; // local address until the cluster communication gives one
    int32_t period_ms = 100;                     // one tick: send what is queued, take one datagram
    int32_t send_buffer_bytes = 32768;
    int32_t receive_buffer_bytes = 32768;
    uint64_t report_period_ms = 10000;      // refused datagrams and dropped lines are reported at most this often
    uint64_t failed_send_pause_ms = 5000;   // a server whose send failed gets nothing for this long
    std::function<uint64_t()> milliseconds; // monotonic clock; empty: timing::get_milliseconds64
};

// The network log: forwards this server's log lines to the servers that asked for them and feeds the lines
// other servers send into the local log. One formatted log line (log_manager::format_line, no line break)
// per UDP datagram, to the destination server's address at the network log's port; no header, no
// acknowledgement: a lost datagram is a lost line.
//
// Every tick (100 ms): the lines the log call queued (log_manager::take_outgoing_lines, once forwarding is
// on) go to every active client that is not inactive, asked for them and is not this server's interface;
// then at most one waiting datagram is taken (once receiving is on). A datagram is logged only when it comes
// from the address of an active client of the cluster, differs from the previous one, is not stamped before
// the current log file began and has a level the log call keeps; it is cut to
// log_manager::max_forwarded_line_bytes and loses its control characters first (a line break stays inside
// the message text, where local messages have them too). A line just received is not sent on again.
//
// The owner (the application) creates it, hands it to the cluster communication (set_interface), starts
// it with the log and stops it before the log stops; the log manager only queues lines for it.
//
// Threads: on_timer runs on the timer's thread; set_interface and the getters from any thread; start, stop
// and the destructor from the owner. Lock order: this object's recursive mutex, then the log manager's.
class network_log_manager : private noncopyable {
public:
    static constexpr int32_t default_port = 55507;

    explicit network_log_manager(network_log_settings settings = {});
    ~network_log_manager();

    // Creates the sockets that do not exist yet (non-blocking, 32 KiB buffers) and starts the timer.
    void start();
    // Stops the timer (after the tick in progress); start() runs it again.
    void stop();
    bool is_running() const;

    // One tick: send the queued lines, take at most one datagram.
    void on_timer();

    // The address of the local network interface: the receive socket is bound there and lines go out from
    // it. Only a dotted IPv4 address is taken; anything else is reported and the previous one kept.
    void set_interface(const std::string& address);
    std::string interface_address();
    int32_t port() const { return port_; }

    // The received text of the last tick (empty when nothing arrived).
    std::string last_received();

    // The received-line path without the socket: the payload cleaned and cut, the sender checked against the
    // active clients, the line parsed and its time checked. True when the line is to be logged (entry filled).
    // A sender that is refused is counted and reported once per report period.
    bool accept_received(const std::string& payload, const std::string& sender, log_entry& entry);

    // The payload as it may enter the log: at most log_manager::max_forwarded_line_bytes (not cutting a UTF-8
    // sequence), no control characters but line breaks inside the message text (a tab becomes a blank).
    static std::string clean_received_line(const std::string& payload);
    // True when the sender's address is that of a client that is not inactive (and is not this server).
    static bool is_known_sender(const std::string& sender, const active_client_map& clients,
                                const std::string& interface_address);

private:
    void create_sockets();
    void send_outgoing(log_manager& log, uint64_t now_ms);
    void receive_one(log_manager& log, uint64_t now_ms);
    // Parses a cleaned line from a known sender; true when its level is kept and its time is not earlier
    // than the start of the current log file.
    static bool parse_accepted(log_manager& log, const std::string& line, log_entry& entry);
    void bind_send_socket();
    void bind_receive_socket();
    void note_refused(const std::string& sender, uint64_t now_ms);
    void report_dropped(log_manager& log, uint64_t now_ms);
    uint64_t now_ms() const;

    const network_log_settings settings_;
    std::mutex mutex_;
    std::unique_ptr<socket::socket_udp> send_socket_;
    std::unique_ptr<socket::socket_udp> receive_socket_;
    timer timer_;
    std::string last_received_;
    std::string interface_address_;
    const int32_t port_;

    // Servers whose last send failed, and until when they get nothing.
    std::map<std::string, uint64_t> paused_until_ms_;
    // Refused datagrams and dropped lines since their last report.
    uint64_t refused_count_ = 0;
    uint64_t last_refused_report_ms_ = 0;
    bool refused_reported_ = false;
    uint64_t dropped_count_ = 0;
    uint64_t last_dropped_report_ms_ = 0;
    bool dropped_reported_ = false;
};

} // namespace vesk
