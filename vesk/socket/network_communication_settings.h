#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vesk::socket {

// Everything fixed about one cluster communication object. Every port of the cluster is a field here, so
// that tests (and several servers on one machine) run on ports of their own; the defaults are the
// installation's.
struct network_communication_settings {
    // The adapter the cluster runs on, by network id (address AND mask; the "-subnet" option). 0 selects
    // the loopback adapter: no cluster traffic leaves this machine until an adapter is chosen.
    uint32_t network_id = 0;
    // The name this server has in the cluster; "" = the computer's host name. Stored in lower case.
    std::string host_name;

    int cluster_udp_port = 55504;   // cluster datagrams
    int tcp_port = 55501;           // cluster links: listening port and remote port of every link client
    int udp_port = 55502;           // stored and saved for the application (time synchronisation)
    int first_tcp_port = 55506;     // the cluster server's port until an adapter is selected
    int show_control_port = 55503;  // show-control TCP lines and datagrams
    int hovrane_port = 56503;       // datagrams from the local network tool (bound to 127.0.0.1)
    int hovrane_reply_port = 56504; // replies to the network tool, on 127.0.0.1
    int log_port = 55507;           // the network log's port written into every log host

    // The cluster settings file; "" = "network_config.dat" in the project's configuration folder.
    std::string config_path;
    // False: the settings file is neither read nor written by the object itself.
    bool use_config_file = true;

    int64_t cycle_period_ms = 100;     // the communication thread's cycle
    int liveness_cycles = 20;          // a host not heard of for this many cycles is no longer alive
    int64_t log_host_period_ms = 1000; // publication of the log hosts

    int max_peer_messages = 100;                      // per peer and direction on the cluster server
    size_t max_pending_messages = 10000;              // link messages kept for get_tcp_messages
    size_t max_link_received = 10000;                 // messages a link client keeps until the cycle takes them
    size_t max_link_message_bytes = size_t(64) << 20; // one cluster message (a whole project may travel)
    size_t max_show_control_lines = 10000;            // show-control lines kept until they are taken
    // Show-control connections served at once; further ones are closed at once (and counted).
    size_t max_show_control_clients = 64;
    // A show-control client from which nothing arrived for this long is closed; 0: never. The server's own
    // probe (once per second) and its replies are traffic it sends, not a sign that the client is there, so
    // a controller that only listens (sends no line) counts as silent: an hour lets such a controller stay
    // through a show; one that must listen longer sends any line (an empty one will do) now and then, or the
    // installation sets 0.
    int64_t show_control_idle_timeout_ms = 60 * 60 * 1000;
    size_t max_show_control_line_bytes = 4096; // one show-control line; longer ones are dropped
    // All show-control clients' unfinished lines together, and again the lines kept until they are taken.
    size_t show_control_buffer_bytes = size_t(1) << 20;
    size_t max_cluster_peers = 256;     // cluster links served at once by the cluster server
    size_t max_registered_hosts = 1024; // host directory entries (configured hosts always fit)

    // The monotonic millisecond clock of every interval and time-out; empty: timing::get_milliseconds64.
    std::function<uint64_t()> clock;

    // --- datagram bursts ---
    // Datagrams read from one socket by one take call (show control, cluster, tool): a burst is read at the
    // pace it comes, so the kernel, whose buffer holds about 256 small datagrams, does not drop what follows.
    size_t max_datagrams_per_call = 256;
    // Cluster and tool datagrams kept for get_udp_message and get_hovrane_messages, which hand out one a
    // call; beyond it the oldest go first (one log line per period says how many).
    size_t max_queued_datagrams = 256;
};

} // namespace vesk::socket
