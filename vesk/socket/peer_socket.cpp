#include "vesk/socket/peer_socket.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/timing/clocks.h"

#include <algorithm>

namespace vesk::socket {

namespace peer_socket_detail {

void log_peer(int32_t level, const std::string& text)
{
    log_manager::instance()->log(text, level, "network.peer_socket", timing::date_time::now());
}

// One time stamp for the whole process: a burst on many peers still gives one line per period.
report_limiter& send_overflow_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

} // namespace peer_socket_detail

peer_socket::peer_socket(platform::socket_handle accepted) : peer_socket(accepted, options{})
{
}

peer_socket::peer_socket(platform::socket_handle accepted, options settings)
    : socket(type_tcp, accepted), max_messages_(settings.max_messages),
      splitter_(message_splitter::rules::peer, std::move(settings.delimiter)),
      idle_wait_ms_(std::max(settings.idle_wait_ms, 1)), owner_wake_(std::move(settings.owner_wake)), timer_(0)
{
    set_in_address();
    peer_address_ = get_address();
    // The timer has no period of its own: each tick ends with a wait of at most the idle wait (1 ms) that
    // returns as soon as there is something to send or to read.
    timer_.set_callback([this] { serve(); });
    timer_.start_timer();
}

peer_socket::~peer_socket()
{
    // A tick stuck in a send retry or waiting for work sees this and ends at once.
    stopping_.store(true);
    wake_.signal();
    timer_.stop_timer();
}

void peer_socket::send(shared_text text)
{
    if (!text)
        return;
    std::lock_guard<std::recursive_mutex> lock(send_mutex_);
    send_queue_.push_back(std::move(text));
    wake_.signal();
    const size_t limit = static_cast<size_t>(std::max(max_messages_.load(), 0));
    while (send_queue_.size() > limit) {
        send_queue_.pop_front();
        if (peer_socket_detail::send_overflow_report().due(timing::get_milliseconds64()))
            peer_socket_detail::log_peer(log_level::warning,
                                         "(" + peer_address_ +
                                             ") : send - internal buffer stack overflow. Data will be lost." +
                                             repeated_report_note);
    }
}

void peer_socket::set_delimiter(const std::string& delimiter)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    splitter_.set_delimiter(delimiter);
}

std::string peer_socket::get_delimiter() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return splitter_.delimiter();
}

void peer_socket::set_max_messages(int limit)
{
    max_messages_.store(limit);
}

int peer_socket::get_max_messages() const
{
    return max_messages_.load();
}

void peer_socket::set_max_message_bytes(size_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    splitter_.set_max_message_bytes(bytes);
}

void peer_socket::set_send_retry_ms(int retry_ms)
{
    send_retry_ms_.store(std::max(retry_ms, 0));
}

void peer_socket::set_idle_wait_ms(int wait_ms)
{
    idle_wait_ms_.store(std::max(wait_ms, 1));
    wake_.signal();
}

std::vector<peer_socket::shared_text> peer_socket::take_received()
{
    std::lock_guard<std::recursive_mutex> lock(receive_mutex_);
    std::vector<shared_text> taken(std::make_move_iterator(receive_queue_.begin()),
                                   std::make_move_iterator(receive_queue_.end()));
    receive_queue_.clear();
    return taken;
}

size_t peer_socket::get_send_queue_size()
{
    std::lock_guard<std::recursive_mutex> lock(send_mutex_);
    return send_queue_.size();
}

size_t peer_socket::get_receive_queue_size()
{
    std::lock_guard<std::recursive_mutex> lock(receive_mutex_);
    return receive_queue_.size();
}

bool peer_socket::probe()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (partial_in_progress_)
        return true; // being written to right now: alive, and the probe would split the text
    return is_valid();
}

void peer_socket::on_timer()
{
    tick();
}

size_t peer_socket::tick()
{
    if (is_broken() || stopping_.load())
        return 0;
    process_packets_to_send_async();
    return receive();
}

void peer_socket::serve()
{
    const bool was_gone = is_broken() || has_peer_closed();
    const size_t queued = tick();
    // The owner collects and removes on its own thread: tell it at once instead of at its next turn.
    if (owner_wake_ && (queued > 0 || (!was_gone && (is_broken() || has_peer_closed()))))
        owner_wake_->signal();
    if (!stopping_.load())
        wait_for_work();
}

void peer_socket::wait_for_work()
{
    platform::socket_handle watched = platform::invalid_handle;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Once the connection is gone (or closed by the peer) its socket stays readable without end; only
        // queued texts and the stop wake the thread then.
        if (!socket_muted_ && connected_ && !broken_ && !peer_closed_)
            watched = handle_;
    }
    const platform::wait_result result =
        platform::wait_for_work(watched, platform::readiness::data, wake_, idle_wait_ms_.load());
    if (result.dead)
        socket_muted_ = true;
}

void peer_socket::process_packets_to_send_async()
{
    std::deque<shared_text> batch;
    {
        std::lock_guard<std::recursive_mutex> lock(send_mutex_);
        batch.swap(send_queue_);
    }
    for (const shared_text& text : batch) {
        if (stopping_.load() || is_broken())
            return;
        if (text && !text->empty())
            send_one(*text);
    }
}

bool peer_socket::send_one(const std::string& text)
{
    // Each try sends what the socket takes now, slice by slice, without waiting under the socket mutex;
    // between tries the thread sleeps 1 ms, for at most the retry limit (64-bit monotonic clock).
    auto try_send = [this, &text](size_t& sent) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        long last = 0;
        while (sent < text.size()) {
            const size_t slice = std::min<size_t>(piece_size, text.size() - sent);
            last = send_once(text.data() + sent, slice, true);
            if (last <= 0)
                break;
            sent += static_cast<size_t>(last);
        }
        return last;
    };

    size_t sent = 0;
    long last = try_send(sent);
    if (sent >= text.size())
        return true;
    // While the rest of a started text waits, the server's probe must not slip into the middle of it.
    struct partial_guard {
        peer_socket& peer;
        ~partial_guard()
        {
            std::lock_guard<std::recursive_mutex> lock(peer.mutex_);
            peer.partial_in_progress_ = false;
        }
    } guard{*this};
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        partial_in_progress_ = sent > 0;
    }
    if (last < 0 && last_error() != socket_error::would_block) {
        // A real failure (the peer is gone): no retry can help.
        const int error = last_error();
        log("peer_socket::process_packets_to_send_async() Failed, packet will be lost.\nIP : " + peer_address_ +
                "\nError : " + error_name(error),
            log_level::error);
        note_error(error);
        return false;
    }

    const uint64_t start_ms = timing::get_milliseconds64();
    const uint64_t retry_ms = static_cast<uint64_t>(send_retry_ms_.load());
    int error = last_error();
    while (sent < text.size()) {
        if (stopping_.load() || timing::get_milliseconds64() - start_ms >= retry_ms)
            break;
        // At most 1 ms, less when the peer makes room sooner.
        platform::wait_writable(get_handle(), 1);
        const size_t before = sent;
        last = try_send(sent);
        error = last_error();
        if (sent > 0) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            partial_in_progress_ = true;
        }
        if (sent > before && sent < text.size() && partial_send_report_.due(timing::get_milliseconds64()))
            log("peer_socket::process_packets_to_send_async() only sent partial packet.\nIP : " + peer_address_ +
                    "\nError : " + error_name(error),
                log_level::warning);
        if (last < 0 && error != socket_error::would_block)
            break;
    }
    if (sent >= text.size())
        return true;

    log("peer_socket::process_packets_to_send_async() Failed, packet will be lost.\nIP : " + peer_address_ +
            "\nError : " + error_name(error),
        log_level::error);
    note_error(error);
    if (sent > 0) {
        // Part of the message went out: the stream no longer splits where the peer expects, so the
        // connection is ended instead of letting the next message glue onto this fragment.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        broken_ = true;
    }
    return false;
}

size_t peer_socket::receive()
{
    std::string text;
    const int result = receive_bytes(text);
    if (result < 0)
        note_error(last_error());
    if (text.empty())
        return 0;
    // Read in small pieces as it arrives: acknowledged at once, so a sender with Nagle on never waits.
    platform::acknowledge_now(get_handle());

    std::vector<std::string> messages;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        splitter_.feed(text, messages);
    }
    if (messages.empty())
        return 0;
    const size_t queued = messages.size();

    const size_t limit = static_cast<size_t>(std::max(max_messages_.load(), 0));
    std::lock_guard<std::recursive_mutex> lock(receive_mutex_);
    for (std::string& message : messages)
        receive_queue_.push_back(std::make_shared<const std::string>(std::move(message)));
    uint64_t dropped = 0;
    while (receive_queue_.size() > limit) {
        receive_queue_.pop_front();
        ++dropped;
    }
    if (dropped > 0) {
        if (receive_drop_report_.due(timing::get_milliseconds64(), dropped))
            peer_socket_detail::log_peer(log_level::warning,
                                         "(" + peer_address_ +
                                             ") : receive - internal buffer stack overflow. Data will be lost. (" +
                                             std::to_string(receive_drop_report_.take_count()) +
                                             " messages dropped)" + repeated_report_note);
    }
    return queued;
}

} // namespace vesk::socket
