#pragma once

#include "vesk/core/thread_annotations.h"
#include "vesk/show/time_engine/time_engine.h"
#include "vesk/timing/clock/date_time.h"
#include "vesk/timing/sample_statistics.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::socket {
class socket_udp;
}

namespace vesk::show {

// One time-sync datagram: one line of text, "ID 23 ST 5000 TC 30000000 SP 1 GR 0 GRT 0" and a line feed,
// optionally followed (before the line feed) by " FRS n i v ..." and " SYST " with 14 raw bytes.
struct sync_message {
    int32_t id = -1;                 // the sender's last address octet
    int64_t sender_clock_ms = 0;     // ST: the sender's local clock
    double show_time_us = 0;         // TC: the sender's show time
    double speed = 1;                // SP
    uint32_t anchor_frame_count = 0; // GR
    double frame_base_time_us = 0;   // GRT
    bool has_free_run = false;
    std::vector<std::pair<int32_t, int64_t>> free_run; // layer index, position; ascending index
    bool has_system_time = false;
    timing::date_time system_time; // the day of the week is not carried
};

// The datagram text of a message, line feed included.
std::string format_sync_message(const sync_message& message);
// Reads a whole datagram: false, with out unspecified, for anything but the layout above (a damaged or
// truncated datagram is dropped whole, so it changes nothing). Free-run entries with a negative index are
// dropped; the count may announce more entries than the datagram holds (it ends them).
bool parse_sync_message(std::string_view datagram, sync_message& out);

// Network time synchronisation of the show's master clock. Every server sends its show time several
// times a second to the multicast group 236.10.10.8 (or, with "Multicast UDP data" off, to its adapter's
// broadcast address) and reads the others'. The sender with the lowest identity heard in the last 5 s is the
// sync master; the others take its speed, its frame-lock anchor, its free-run positions and its date and
// time, and re-anchor to its show time when they drift beyond the tolerances.
//
// Identity: the wire carries the last octet of the sender's address (ID), but a sender is known by the
// datagram's source address: the server's own address means "this server" (another subnet's host with the
// same octet is not), equal IDs are ordered by address, and a datagram whose source the trust check refuses
// (a host outside the cluster directory) is dropped before it can take part in the election.
//
// Threads: the 5 ms time-sync timer calls step (or the send and receive operations); the setters come from
// the main thread. Socket rebuilds and the election state are under this object's mutex, the clock under the
// engine's; a receive reads its datagram before taking either, and a send sends after releasing them.
class network_time_sync {
public:
    using trust_check = std::function<bool(const std::string& address)>;

    static constexpr const char* multicast_group = "236.10.10.8";
    static constexpr int default_port = 60031;
    static constexpr int64_t master_timeout_ms = 5000;
    static constexpr int32_t multicast_menu_setting = 28;

    // The engine must outlive this object. trust is asked for every datagram's source address other than
    // this server's own; an empty check trusts nobody else.
    network_time_sync(time_engine& engine, trust_check trust);
    ~network_time_sync();
    network_time_sync(const network_time_sync&) = delete;
    network_time_sync& operator=(const network_time_sync&) = delete;

    // Builds the sockets for the current "Multicast UDP data" setting and logs which network is used.
    void start();
    // Rebuilds the sockets when the adapter (network id, 0: the default adapter) or the port changes.
    void set_sync_adapter(uint32_t network_id);
    void set_sync_port(int port);

    // Sends one message (nothing before the local clock runs, or without an address). False when nothing
    // was sent.
    bool udp_send_sync();
    // Reads and applies at most one datagram; false when there was none.
    bool udp_receive_sync();

    // The application's 5 ms time-sync step: a server that may send first listens for 500 ms, then sends
    // every 33 ms while it is the sync master and every 100 ms otherwise; every step reads one datagram.
    void step(bool may_send);

    // Applies one datagram from source_address that arrived at arrival_us (timing::get_time_us). Returns
    // whether it was accepted (trusted, well-formed and from the master). udp_receive_sync calls it; tests
    // call it directly.
    bool apply_datagram(std::string_view datagram, const std::string& source_address, double arrival_us);

    bool is_sync_master();
    int32_t get_master_id();
    std::string get_master_address();
    int32_t get_ip_id();
    std::string get_own_address();
    std::string get_sync_address();
    int get_sync_port();
    bool multicast();
    // Datagrams dropped because their source is not trusted, and because they were malformed.
    uint64_t get_untrusted_count();
    uint64_t get_malformed_count();
    // The re-anchor count of this follower (for tests and the benchmark).
    uint64_t get_reanchor_count();

    // For tests: the own address and octet as if an adapter had them (no sockets are built).
    void set_identity_for_test(const std::string& address);

private:
    struct socket_pair;

    void create_sync_sockets(bool multicast) VESK_REQUIRES(mutex_);
    void check_multicast_setting();
    void follow_master(const sync_message& message, double arrival_us);

    time_engine& engine_;
    const trust_check trust_;

    annotated_mutex mutex_;
    std::shared_ptr<socket_pair> sockets_ VESK_GUARDED_BY(mutex_);
    std::string sync_address_ VESK_GUARDED_BY(mutex_);
    std::string own_address_ VESK_GUARDED_BY(mutex_);
    int32_t ip_id_ VESK_GUARDED_BY(mutex_) = -1;
    int sync_port_ VESK_GUARDED_BY(mutex_) = default_port;
    uint32_t sync_network_id_ VESK_GUARDED_BY(mutex_) = 0;
    int32_t multicast_mode_ VESK_GUARDED_BY(mutex_) = -1;

    // Election and drift window: under the engine's mutex, so that one datagram is applied as a whole.
    int32_t master_id_ = -1;
    uint32_t master_address_ = 0;
    int64_t last_sync_receive_ms_ = 0;
    timing::sample_statistics sync_diff_statistics_;
    uint64_t reanchor_count_ = 0;

    std::atomic<uint64_t> untrusted_{0};
    std::atomic<uint64_t> malformed_{0};

    // The step's own state (the timer thread only).
    int64_t listen_until_ms_ = 0;
    int64_t last_send_ms_ = 0;
    bool was_master_ = false;
};

} // namespace vesk::show
