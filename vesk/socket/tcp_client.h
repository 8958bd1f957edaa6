#pragma once

#include "vesk/socket/message_splitter.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_client.h"
#include "vesk/threading/thread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::socket {

// Keeps one outgoing TCP connection alive on thread "tcp_client": connects, connects again whenever the
// connection breaks, sends what other threads queue and cuts the received stream into messages at the
// delimiter. Its turns come at least once per millisecond, and at once when bytes arrive, a message is
// queued, the target changes or a stop is asked for. While disconnected, queued messages wait in a bounded backlog (oldest dropped beyond it, with a
// warning at most every 5 s); the received list is bounded the same way. Messages queued while no host is
// set are dropped (with the same kind of warning). Owners that give a client up hand it to
// tcp_client_garbage_collector instead of deleting it.
//
// Threads: the client's thread makes the turns; any thread queues, takes, sets the target, asks for the
// liveness and stops. Lock order: the connect lock is never held with the state lock; the state lock before
// the socket mutex.
class tcp_client : public threading::thread {
public:
    static constexpr size_t default_max_outgoing = 1000;
    static constexpr size_t default_max_received = 10000;
    static constexpr size_t pending_reserve = 2097151;
    // The longest wait between two turns when nothing happens.
    static constexpr int default_idle_wait_ms = 1;

    // Starts connecting at once (an empty host: idle until one is set).
    tcp_client(std::string host, int port, std::string delimiter);
    ~tcp_client() override;

    // Queues the text followed by the delimiter.
    void send_line(const std::string& text);
    std::vector<std::string> get_received(bool clear);
    void take_received(std::vector<std::string>& out);
    int get_pending_count();

    bool is_connecting();
    bool is_connected();
    // Probes the connection on the calling thread; false while connecting or not connected.
    bool is_alive();
    std::string get_address();
    std::string get_host();
    int get_port();

    // Unless force, nothing happens while a connection attempt runs; a new value reopens the socket.
    void set_address(std::string host, bool force);
    void set_port(int port, bool force);
    void set_line_mode(bool on);
    void set_non_blocking(bool on);
    void set_report_failures(bool on);
    // -1: no limit; above 0: the thread ends after more than this many consecutive failures.
    void set_max_attempts(int attempts);
    void set_max_outgoing(size_t messages);
    void set_max_received(size_t messages);
    // Called on the client's thread whenever whole messages were received (the owner is woken to take
    // them); set before the client runs.
    void set_arrival_callback(std::function<void()> callback);
    // Owner-read mode, for an owner that waits on a readiness set of its own (the application's main loop):
    // with a set, the connection's bytes wake only that set (reported under key, once until the next
    // serve_for_owner), and serve_for_owner reads them on the owner's thread, so a message waits for no
    // hand-off from this client's thread. The thread still connects, sends and probes. Null (the default):
    // the thread reads, then calls the arrival callback. The set must outlive the mode.
    void set_read_by_owner(platform::readiness_set* owner_set, uint64_t key);
    // The owner's own turn: reads what waits on the connection and cuts it into the received list (no
    // arrival callback: the owner takes the messages right after), then watches the connection again.
    // Nothing outside owner-read mode, or while the thread connects (it watches the new connection itself).
    void serve_for_owner();
    void set_max_message_bytes(size_t bytes);
    // Bounds of one connection attempt and of the pause after a refusal (tests shorten them).
    void set_connect_timeout_ms(int timeout_ms);
    void set_refusal_pause_ms(int pause_ms);
    // The longest wait between two turns when nothing happens (1 ms; tests lengthen it to show that
    // queued messages, arriving bytes, a new target and a stop never wait for it).
    void set_idle_wait_ms(int wait_ms);

    // Ends the thread; with wait, returns once it has left its loop.
    void stop(bool wait);
    // Stops, forgets everything (host included) and starts again, idle.
    void restart();
    // True once the thread has left its loop.
    bool has_finished();

    uint64_t get_dropped_outgoing_count() const { return dropped_outgoing_.load(); }
    uint64_t get_dropped_received_count() const { return dropped_received_.load(); }

    void before_run() override;
    void run(void* parameter) override;

private:
    // Waits at most the idle wait for bytes on the connection or a wake-up (queued messages, target, stop).
    void wait_for_work();
    void turn();
    void recover_socket();
    // Up to 20 reads of what waits on the connection (read lock held); notify: call the arrival callback.
    void read_rounds(bool notify);
    void cut_received(const std::string& text, bool notify = true);
    void cut_received_locked(const std::string& text, std::function<void()>& wake);
    // Watches the connection in the owner's set when the mode asks for it and it is not watched (state lock).
    void arm_for_owner_locked();
    // Drops the oldest outgoing messages beyond the bound (state lock held).
    void trim_outgoing(const char* reason);
    // Puts messages that could not go out back in front of the backlog and ends the batch in flight
    // (state lock taken here).
    void requeue(std::deque<std::string>& batch, size_t from);
    bool keep_running();
    // Waits for the duration, or less when the client is stopped.
    void pause_ms(int duration_ms);

    std::mutex connect_mutex_;
    std::mutex state_mutex_;
    // Held by whoever reads the connection (thread or owner) and by the thread around a connection attempt,
    // so two readers never interleave their bytes and the owner never reads a socket being connected.
    std::mutex read_mutex_;
    std::function<void()> arrival_callback_;
    socket_client socket_;
    std::string host_;
    std::string delimiter_;
    message_splitter splitter_;
    std::deque<std::string> outgoing_;
    std::deque<std::string> received_;
    size_t in_flight_ = 0; // messages a turn took from outgoing_ and has not sent yet
    int port_ = 0;
    int failed_attempts_ = 0;
    int max_attempts_ = -1;
    size_t max_outgoing_ = default_max_outgoing;
    size_t max_received_ = default_max_received;
    bool connecting_ = false;
    bool connected_ = false;
    bool report_failures_ = true;
    bool line_mode_ = true;
    bool non_blocking_ = false;
    bool running_ = false;
    bool finished_ = false;
    bool stop_requested_ = false;
    platform::readiness_set* owner_set_ = nullptr; // owner-read mode when set
    uint64_t owner_key_ = 0;
    bool owner_armed_ = false; // the current connection is watched in the owner's set

    // Signalled by send_line, the target setters and stop; the thread waits on it and on its socket.
    platform::wake_event wake_;
    // Set by stop (no lock: the socket's refusal pause reads it under the socket mutex).
    std::atomic<bool> stop_signal_{false};
    std::atomic<int> idle_wait_ms_{default_idle_wait_ms};
    // Signalled (with the state lock) when the thread leaves its loop.
    std::condition_variable_any finished_changed_;
    // The client thread only: the current connection reported a state a read does not clear.
    bool socket_muted_ = false;

    report_limiter outgoing_drop_report_{5000};
    report_limiter received_drop_report_{5000};
    std::atomic<uint64_t> dropped_outgoing_{0};
    std::atomic<uint64_t> dropped_received_{0};
};

} // namespace vesk::socket
