#pragma once

#include "vesk/socket/message_splitter.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_base.h"
#include "vesk/threading/timer.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::socket {

// The server side of one accepted TCP connection. Its own timer sends what was queued and cuts what the
// peer sent into messages at the delimiter, at least once per millisecond and at once when bytes arrive or
// a text is queued; the owning server queues and collects without ever waiting for the network, and is
// woken (its wake event) when messages are ready to collect or the connection breaks. Both queues hold at most the message limit (oldest dropped, with a warning under
// "network.peer_socket"); an unfinished message is bounded by the splitter's size limit; a text that cannot
// be sent within the retry limit (1000 ms) is dropped.
//
// Threads: the timer thread sends and receives; the owner (any thread) queues, collects, sets the limit and
// the delimiter. Lock order: send or receive lock before the socket mutex, never the reverse.
class peer_socket : public socket {
public:
    using shared_text = std::shared_ptr<const std::string>;
    static constexpr int default_max_messages = 1000;
    static constexpr int default_send_retry_ms = 1000;

    // The longest wait between two ticks when nothing happens.
    static constexpr int default_idle_wait_ms = 1;

    // What the owning server gives a new peer before its timer starts: bytes that are already waiting
    // are then cut at the server's delimiter, not at the default one (a tail kept under the default
    // delimiter would never be cut again).
    struct options {
        std::string delimiter = validity_token;
        int max_messages = default_max_messages;
        int idle_wait_ms = default_idle_wait_ms;
        // Signalled whenever received messages are ready to collect or the connection broke.
        std::shared_ptr<platform::wake_event> owner_wake;
    };

    // Takes over an accepted handle; reads the peer's address and starts the timer.
    explicit peer_socket(platform::socket_handle accepted);
    peer_socket(platform::socket_handle accepted, options settings);
    ~peer_socket() override;

    // Queues a text (already ending with the delimiter) for sending.
    void send(shared_text text);
    void set_delimiter(const std::string& delimiter);
    std::string get_delimiter() const;
    void set_max_messages(int limit);
    int get_max_messages() const;
    // The bound on one unfinished received message.
    void set_max_message_bytes(size_t bytes);
    // How long one text is retried before it is dropped.
    void set_send_retry_ms(int retry_ms);
    // The longest wait between two ticks when nothing happens (1 ms; tests lengthen it to show that
    // queued texts and arriving bytes never wait for it).
    void set_idle_wait_ms(int wait_ms);

    // Hands over the messages cut so far, oldest first, and empties the receive queue.
    std::vector<shared_text> take_received();
    // The peer's address as read at construction (kept after the socket is closed, for log lines).
    const std::string& get_peer_address() const { return peer_address_; }
    size_t get_send_queue_size();
    size_t get_receive_queue_size();

    // The validity probe of the owning server; skipped (true) while a text is half sent, so that the probe
    // never lands inside a message.
    bool probe();

    // The timer's tick: sends the queue, then receives (nothing once the socket is broken).
    void on_timer();

private:
    // One turn of the timer thread: the tick, then a wait of at most the idle wait for bytes or texts.
    void serve();
    void wait_for_work();
    // on_timer's work; the number of received messages it queued.
    size_t tick();
    void process_packets_to_send_async();
    // Cuts what arrived and queues it; the number of messages queued.
    size_t receive();
    // Sends one text within the retry limit; false when it was given up.
    bool send_one(const std::string& text);

    std::recursive_mutex send_mutex_;
    std::recursive_mutex receive_mutex_;
    std::deque<shared_text> send_queue_;
    std::deque<shared_text> receive_queue_;
    std::atomic<int> max_messages_{default_max_messages};
    message_splitter splitter_; // socket mutex (delimiter, tail)
    std::string peer_address_;
    bool partial_in_progress_ = false; // socket mutex
    report_limiter partial_send_report_{5000};
    report_limiter receive_drop_report_{5000};
    std::atomic<int> send_retry_ms_{default_send_retry_ms};
    std::atomic<int> idle_wait_ms_{default_idle_wait_ms};
    std::atomic<bool> stopping_{false};
    // Signalled by send and by the destructor; the timer thread waits on it and on the socket.
    platform::wake_event wake_;
    const std::shared_ptr<platform::wake_event> owner_wake_;
    bool socket_muted_ = false; // timer thread: the socket reported a state a read does not clear
    timer timer_;
};

} // namespace vesk::socket
