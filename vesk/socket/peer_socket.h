#pragma once

#include "vesk/socket/message_splitter.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/socket/socket_base.h"
#include "vesk/threading/timer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::socket {

// The server side of one accepted TCP connection: sends what was queued and cuts what the peer sent into
// messages at the delimiter. A turn never waits for the network: what the connection does not take now is
// kept (with its place in the text) and retried when the peer makes room, for at most the retry limit
// (1000 ms), after which the text is dropped.
//
// Two ways to be served:
// - by its owner's loop (options::served_by_owner; the TCP server): the owner watches the connection and
//   calls service when bytes arrive, room appears or texts are queued; the peer has no thread and no
//   descriptor beyond its connection, so an idle connection costs nothing;
// - by a timer thread of its own (the cluster server): at least once per idle wait and at once when bytes
//   arrive or a text is queued.
// Either way the owning server is woken (its wake event) when messages are ready to collect, texts are
// queued or the connection breaks.
//
// Bounds: the send queue holds at most the message limit (oldest dropped, with a warning under
// "network.peer_socket"). The receive queue holds at most the message limit too, but nothing that arrived
// is dropped for it: while it is full the connection is not read, so the kernel's buffers fill and TCP
// makes the sender wait. An unfinished message is bounded in bytes (the splitter's limit, lowered by the
// owner's byte budget); a longer one is dropped with one warning per peer and period.
//
// Threads: the serving thread (the owner's loop or the timer) sends and receives; the owner (any thread)
// queues, collects, sets the limits and the delimiter. Lock order: send or receive lock before the socket
// mutex, never the reverse.
class peer_socket : public socket {
public:
    using shared_text = std::shared_ptr<const std::string>;
    static constexpr int default_max_messages = 1000;
    static constexpr int default_send_retry_ms = 1000;
    // Bytes one turn reads at most, so that one busy connection cannot starve the others of a shared loop.
    static constexpr size_t max_read_per_turn = 256u * 1024;

    // The longest wait between two ticks of a peer's own timer when nothing happens.
    static constexpr int default_idle_wait_ms = 1;

    // What the owning server gives a new peer before it is first served: bytes that are already waiting
    // are then cut at the server's delimiter, not at the default one (a tail kept under the default
    // delimiter would never be cut again).
    struct options {
        std::string delimiter = validity_token;
        int max_messages = default_max_messages;
        int idle_wait_ms = default_idle_wait_ms;
        size_t max_message_bytes = message_splitter::default_max_message_bytes;
        // Signalled whenever received messages are ready to collect, texts are queued (when the owner
        // serves) or the connection broke.
        std::shared_ptr<platform::wake_event> owner_wake;
        // True: the owner's loop calls service; no timer thread is started.
        bool served_by_owner = false;
    };

    // What one turn did and what the peer waits for next.
    struct turn_result {
        size_t queued = 0;             // messages that became ready to collect
        bool wants_read = false;       // the receive queue has room: bytes are welcome
        bool wants_write = false;      // a started text waits for the peer to make room
        bool more = false;             // work is left that no readiness will announce (serve again soon)
        uint64_t send_deadline_ms = 0; // when the waiting text is given up (monotonic ms; 0: none)
    };

    // Takes over an accepted handle; reads the peer's address and, unless its owner serves it, starts
    // the timer.
    explicit peer_socket(platform::socket_handle accepted);
    peer_socket(platform::socket_handle accepted, options settings);
    ~peer_socket() override;

    // Queues a text (already ending with the delimiter) for sending.
    void send(shared_text text);
    // Queues a text and, when nothing waits before it and no turn is sending or reading right now, sends
    // what the connection takes at once on the calling thread, so that the text waits for no other thread
    // (the owner's loop, or this peer's own). For a peer its owner serves, the caller must hold what
    // serialises the owner's turns (the TCP server's client lock). True: everything queued went out; false:
    // something waits and the thread that serves the peer is woken to send it.
    bool send_now(shared_text text);
    void set_delimiter(const std::string& delimiter);
    std::string get_delimiter() const;
    void set_max_messages(int limit);
    int get_max_messages() const;
    // The bound on one unfinished received message.
    void set_max_message_bytes(size_t bytes);
    // How long one text is retried before it is dropped.
    void set_send_retry_ms(int retry_ms);
    // The longest wait between two ticks of the peer's own timer when nothing happens (1 ms; tests
    // lengthen it to show that queued texts and arriving bytes never wait for it).
    void set_idle_wait_ms(int wait_ms);

    // Hands over the messages cut so far, oldest first (at most at_most of them; the rest stay queued);
    // messages held back for want of room move in, and reading resumes.
    std::vector<shared_text> take_received(size_t at_most = std::numeric_limits<size_t>::max());
    // The peer's address as read at construction (kept after the socket is closed, for log lines).
    const std::string& get_peer_address() const { return peer_address_; }
    size_t get_send_queue_size();
    size_t get_receive_queue_size();
    // Bytes held for the owner: the unfinished message and the messages cut but not collected yet.
    size_t get_buffered_bytes() const { return tail_bytes_.load() + queued_bytes_.load(); }
    // Bytes of the unfinished message alone.
    size_t get_unfinished_bytes() const { return tail_bytes_.load(); }
    // When bytes last arrived from the peer (monotonic ms); the construction time until then. What the
    // server sends (its probes included) does not count.
    uint64_t get_last_receive_ms() const { return last_receive_ms_.load(); }
    // Unfinished messages dropped for being longer than the bound.
    uint64_t get_oversized_count() const { return oversized_.load(); }
    // True while texts wait in the send queue (not counting one already started); no lock taken.
    bool has_queued_texts() const { return texts_queued_.load(); }

    // The validity probe of the owning server; skipped (true) while a text is half sent, so that the probe
    // never lands inside a message. It never waits: a full connection counts as alive.
    bool probe();

    // One turn: sends what the connection takes now, then reads while the receive queue has room (nothing
    // once the socket is broken). allowance: how far an unfinished message may grow in this turn (the
    // owner's byte budget); the peer's own bound applies too.
    turn_result service(size_t allowance = std::numeric_limits<size_t>::max());
    // The timer's tick: one turn.
    void on_timer();

private:
    // One turn of the timer thread: the tick, then a wait for bytes, room or texts.
    void serve();
    void send_queued(uint64_t now_ms, turn_result& result);
    void receive(size_t allowance, uint64_t now_ms, turn_result& result);
    // Moves held-back messages into the receive queue while it has room; the number moved (receive lock).
    size_t admit_held();
    // Gives up the started text: logged, and the connection ends when part of it went out.
    void give_up_sending(int error);
    // Logs a per-connection failure, at most once per 5 s for all peers together.
    void report_failure(report_limiter& limiter, const std::string& text, int32_t level);

    std::mutex send_mutex_;
    std::mutex receive_mutex_;
    std::deque<shared_text> send_queue_;
    std::deque<shared_text> receive_queue_;
    // Cut, waiting for room in the receive queue (receive lock).
    std::deque<shared_text> held_;
    std::atomic<int> max_messages_{default_max_messages};
    message_splitter splitter_; // socket mutex (delimiter, tail)
    size_t max_message_bytes_;  // socket mutex
    std::string peer_address_;
    bool partial_in_progress_ = false; // socket mutex
    // The text being sent and how much of it went out (serving thread).
    shared_text sending_;
    size_t sending_offset_ = 0;
    uint64_t sending_since_ms_ = 0;
    report_limiter partial_send_report_{5000};
    report_limiter oversized_report_{5000};
    std::atomic<size_t> tail_bytes_{0};
    std::atomic<size_t> queued_bytes_{0}; // receive queue and held-back messages
    std::atomic<uint64_t> last_receive_ms_{0};
    std::atomic<uint64_t> oversized_{0};
    std::atomic<int> send_retry_ms_{default_send_retry_ms};
    std::atomic<int> idle_wait_ms_{default_idle_wait_ms};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> texts_queued_{false}; // the send queue is not empty (set and cleared under the send lock)
    const bool served_by_owner_;
    // Held by each turn that sends and reads, and by send_now while it sends: the text being sent and its
    // offset belong to the holder.
    std::mutex turn_mutex_;
    // The timer thread waits on it and on the socket; signalled by send, by a take that frees room and by
    // the destructor. Not made when the owner serves the peer.
    const std::unique_ptr<platform::wake_event> wake_;
    const std::shared_ptr<platform::wake_event> owner_wake_;
    bool socket_muted_ = false; // timer thread: the socket reported a state a read does not clear
    timer timer_;
};

} // namespace vesk::socket
