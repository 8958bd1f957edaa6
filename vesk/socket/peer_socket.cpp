#include "vesk/socket/peer_socket.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/timing/clock/clocks.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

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

// Lines about one connection failing (reset, gone, refused writes): a flood of connections that reset
// must not fill the log, so they share one limit per kind for every peer of the process.
report_limiter& receive_failure_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

report_limiter& send_failure_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

report_limiter& probe_failure_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

} // namespace peer_socket_detail

peer_socket::peer_socket(platform::socket_handle accepted) : peer_socket(accepted, options{}) {}

peer_socket::peer_socket(platform::socket_handle accepted, options settings)
    : socket(type_tcp, accepted), max_messages_(settings.max_messages),
      splitter_(message_splitter::rules::peer, std::move(settings.delimiter)),
      max_message_bytes_(settings.max_message_bytes), last_receive_ms_(timing::get_milliseconds64()),
      idle_wait_ms_(std::max(settings.idle_wait_ms, 1)), served_by_owner_(settings.served_by_owner),
      wake_(settings.served_by_owner ? nullptr : std::make_unique<platform::wake_event>()),
      owner_wake_(std::move(settings.owner_wake)), timer_(0)
{
    set_in_address();
    peer_address_ = get_address();
    if (served_by_owner_)
        return;
    // The timer has no period of its own: each tick ends with a wait of at most the idle wait (1 ms) that
    // returns as soon as there is something to send or to read.
    timer_.set_callback([this] { serve(); });
    timer_.start_timer();
}

peer_socket::~peer_socket()
{
    // A tick waiting for work sees this and ends at once.
    stopping_.store(true);
    if (wake_)
        wake_->signal();
    timer_.stop_timer();
}

void peer_socket::send(shared_text text)
{
    if (!text)
        return;
    {
        std::lock_guard<std::mutex> lock(send_mutex_);
        send_queue_.push_back(std::move(text));
        texts_queued_.store(true);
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
    if (wake_)
        wake_->signal();
    else if (owner_wake_)
        owner_wake_->signal(); // the owner's loop sends it
}

bool peer_socket::send_now(shared_text text)
{
    if (!text)
        return true;
    std::unique_lock<std::mutex> turn(turn_mutex_, std::try_to_lock);
    if (!turn.owns_lock()) {
        // A turn is on: it sends the text, or the wake of send brings the next one.
        send(std::move(text));
        return false;
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(send_mutex_);
        first = !sending_ && send_queue_.empty();
        if (first) {
            send_queue_.push_back(std::move(text));
            texts_queued_.store(true);
        }
    }
    if (!first) {
        // Others wait before it: queued behind them and sent in order by the owner's turn.
        send(std::move(text));
        return false;
    }
    turn_result result;
    if (!is_broken() && !stopping_.load())
        send_queued(timing::get_milliseconds64(), result);
    if (!result.wants_write && !texts_queued_.load() && !is_broken())
        return true;
    // The rest, the retry or the broken connection: the thread that serves the peer sees to it.
    if (wake_)
        wake_->signal();
    else if (owner_wake_)
        owner_wake_->signal();
    return false;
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
    max_message_bytes_ = bytes;
    splitter_.set_max_message_bytes(bytes);
}

void peer_socket::set_send_retry_ms(int retry_ms)
{
    send_retry_ms_.store(std::max(retry_ms, 0));
}

void peer_socket::set_idle_wait_ms(int wait_ms)
{
    idle_wait_ms_.store(std::max(wait_ms, 1));
    if (wake_)
        wake_->signal();
}

std::vector<peer_socket::shared_text> peer_socket::take_received(size_t at_most)
{
    std::vector<shared_text> taken;
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(receive_mutex_);
        const size_t count = std::min(at_most, receive_queue_.size());
        const auto end = receive_queue_.begin() + static_cast<std::ptrdiff_t>(count);
        taken.assign(std::make_move_iterator(receive_queue_.begin()), std::make_move_iterator(end));
        receive_queue_.erase(receive_queue_.begin(), end);
        size_t bytes = 0;
        for (const shared_text& message : taken)
            bytes += message->size();
        queued_bytes_.fetch_sub(bytes);
        admit_held();
        held = !held_.empty();
    }
    // Room again: the serving thread reads on (an owner's loop serves again after it collected).
    if (held && wake_)
        wake_->signal();
    return taken;
}

size_t peer_socket::admit_held()
{
    const size_t limit = static_cast<size_t>(std::max(max_messages_.load(), 1));
    size_t moved = 0;
    while (!held_.empty() && receive_queue_.size() < limit) {
        receive_queue_.push_back(std::move(held_.front()));
        held_.pop_front();
        ++moved;
    }
    return moved;
}

size_t peer_socket::get_send_queue_size()
{
    std::lock_guard<std::mutex> lock(send_mutex_);
    return send_queue_.size();
}

size_t peer_socket::get_receive_queue_size()
{
    std::lock_guard<std::mutex> lock(receive_mutex_);
    return receive_queue_.size();
}

void peer_socket::report_failure(report_limiter& limiter, const std::string& text, int32_t level)
{
    if (limiter.due(timing::get_milliseconds64()))
        log(text + repeated_report_note, level);
}

bool peer_socket::probe()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (partial_in_progress_)
        return true; // being written to right now: alive, and the probe would split the text
    if (broken_)
        return false;
    const std::string text = validity_probe();
    if (send_once(text.data(), text.size(), true) >= 0)
        return true;
    const int error = last_error();
    if (error == socket_error::would_block)
        return true; // the peer reads slowly; it is not gone
    if (error == socket_error::pipe || error == socket_error::network_unreachable ||
        error == socket_error::not_connected)
        report_failure(peer_socket_detail::probe_failure_report(),
                       "SOCKET::is_valid() : no connection to : " + peer_address_ + "\nError : " + error_name(error),
                       log_level::warning);
    else
        report_failure(peer_socket_detail::probe_failure_report(),
                       "SOCKET::is_valid() - send_bytes() Failed.\nIP : " + peer_address_ +
                           "\nError : " + error_name(error),
                       log_level::error);
    broken_ = true;
    return false;
}

void peer_socket::on_timer()
{
    service();
}

peer_socket::turn_result peer_socket::service(size_t allowance)
{
    turn_result result;
    if (is_broken() || stopping_.load())
        return result;
    std::lock_guard<std::mutex> turn(turn_mutex_);
    const uint64_t now_ms = timing::get_milliseconds64();
    send_queued(now_ms, result);
    receive(allowance, now_ms, result);
    return result;
}

void peer_socket::serve()
{
    const bool was_gone = is_broken() || has_peer_closed();
    const turn_result result = service();
    // The owner collects and removes on its own thread: tell it at once instead of at its next turn.
    if (owner_wake_ && (result.queued > 0 || (!was_gone && (is_broken() || has_peer_closed()))))
        owner_wake_->signal();
    if (stopping_.load())
        return;

    platform::socket_handle watched = platform::invalid_handle;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Once the connection is gone (or closed by the peer) its socket stays readable without end; only
        // queued texts, room in the receive queue and the stop wake the thread then.
        if (result.wants_read && !socket_muted_ && connected_ && !broken_ && !peer_closed_)
            watched = handle_;
    }
    // A text waiting for room is retried every millisecond (at most the retry limit).
    const int wait_ms = result.more ? 0 : result.wants_write ? 1 : idle_wait_ms_.load();
    const platform::wait_result waited = platform::wait_for_work(watched, platform::readiness::data, *wake_, wait_ms);
    if (waited.dead)
        socket_muted_ = true;
}

void peer_socket::give_up_sending(int error)
{
    report_failure(peer_socket_detail::send_failure_report(),
                   "peer_socket::process_packets_to_send_async() Failed, packet will be lost.\nIP : " + peer_address_ +
                       "\nError : " + error_name(error),
                   log_level::error);
    note_error(error);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (sending_offset_ > 0) {
        // Part of the message went out: the stream no longer splits where the peer expects, so the
        // connection is ended instead of letting the next message glue onto this fragment.
        broken_ = true;
    }
    partial_in_progress_ = false;
    sending_.reset();
    sending_offset_ = 0;
}

void peer_socket::send_queued(uint64_t now_ms, turn_result& result)
{
    for (;;) {
        if (stopping_.load() || is_broken())
            return;
        if (!sending_) {
            std::lock_guard<std::mutex> lock(send_mutex_);
            if (send_queue_.empty()) {
                texts_queued_.store(false);
                return;
            }
            sending_ = std::move(send_queue_.front());
            send_queue_.pop_front();
            texts_queued_.store(!send_queue_.empty());
            sending_offset_ = 0;
            sending_since_ms_ = now_ms;
        }
        const std::string& text = *sending_;
        long last = 0;
        size_t progress = 0;
        {
            // Each turn sends what the socket takes now, slice by slice, without waiting.
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            while (sending_offset_ < text.size()) {
                const size_t slice = std::min<size_t>(piece_size, text.size() - sending_offset_);
                last = send_once(text.data() + sending_offset_, slice, true);
                if (last <= 0)
                    break;
                sending_offset_ += static_cast<size_t>(last);
                progress += static_cast<size_t>(last);
            }
            if (sending_offset_ >= text.size()) {
                partial_in_progress_ = false;
                sending_.reset();
                sending_offset_ = 0;
                continue;
            }
            // While the rest of a started text waits, the server's probe must not slip into the middle of it.
            partial_in_progress_ = sending_offset_ > 0;
        }
        const int error = last_error();
        if (last < 0 && error != socket_error::would_block) {
            // A real failure (the peer is gone): no retry can help.
            give_up_sending(error);
            continue;
        }
        if (progress > 0 && sending_offset_ > progress && partial_send_report_.due(now_ms))
            log("peer_socket::process_packets_to_send_async() only sent partial packet.\nIP : " + peer_address_ +
                    "\nError : " + error_name(error),
                log_level::warning);
        const uint64_t deadline_ms = sending_since_ms_ + static_cast<uint64_t>(send_retry_ms_.load());
        if (now_ms >= deadline_ms) {
            give_up_sending(error);
            continue;
        }
        result.wants_write = true;
        result.send_deadline_ms = deadline_ms;
        return;
    }
}

void peer_socket::receive(size_t allowance, uint64_t now_ms, turn_result& result)
{
    {
        std::lock_guard<std::mutex> lock(receive_mutex_);
        result.queued += admit_held();
        if (!held_.empty()) {
            // The receive queue is full: the bytes stay in the kernel until the owner collects. An owner's
            // loop collects after this turn and serves again; a timer is woken by the take.
            result.more = served_by_owner_;
            return;
        }
    }

    size_t read_total = 0;
    bool full = false;
    std::vector<std::string> messages;
    while (!full) {
        if (read_total >= max_read_per_turn) {
            result.more = true; // the rest is read at the next turn, after the other peers had theirs
            break;
        }
        long received = 0;
        int error = socket_error::none;
        uint64_t oversized_before = 0;
        uint64_t oversized_after = 0;
        size_t bound = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (handle_ == platform::invalid_handle || broken_ || peer_closed_)
                break;
            do {
                received = ::recv(handle_, buffer_.get(), piece_size, MSG_DONTWAIT);
            } while (received < 0 && errno == EINTR);
            if (received < 0)
                error = platform::record_errno();
            if (received == 0)
                peer_closed_ = true;
            if (received > 0) {
                connected_ = true;
                oversized_before = splitter_.oversized_count();
                bound = std::min(max_message_bytes_, allowance);
                splitter_.set_max_message_bytes(bound);
                splitter_.feed(std::string_view(buffer_.get(), static_cast<size_t>(received)), messages);
                oversized_after = splitter_.oversized_count();
                tail_bytes_.store(splitter_.pending().size());
            }
        }
        if (received < 0) {
            if (error == socket_error::would_block)
                break;
            if (error == socket_error::pipe || error == socket_error::network_unreachable ||
                error == socket_error::not_connected)
                report_failure(peer_socket_detail::receive_failure_report(),
                               "SOCKET::receive_bytes : host " + peer_address_ +
                                   " is no longer sending\nError : " + error_name(error),
                               log_level::warning);
            else
                report_failure(peer_socket_detail::receive_failure_report(),
                               "SOCKET::receive_bytes() - recv() Failed.\nIP : " + peer_address_ +
                                   "\nError : " + error_name(error),
                               log_level::error);
            note_error(error);
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            broken_ = true;
            break;
        }
        if (received == 0)
            break;
        read_total += static_cast<size_t>(received);
        last_receive_ms_.store(now_ms);
        if (oversized_after > oversized_before) {
            oversized_.fetch_add(oversized_after - oversized_before);
            // One line per peer and period, not one per piece of the long message.
            if (oversized_report_.due(now_ms, oversized_after - oversized_before))
                peer_socket_detail::log_peer(
                    log_level::warning,
                    "(" + peer_address_ + ") : receive - a message longer than " + std::to_string(bound) +
                        " bytes was dropped (" + std::to_string(oversized_report_.take_count()) +
                        " so far). Check what the sender sends; lines must end with the delimiter." +
                        repeated_report_note);
        }
        if (messages.empty())
            continue;
        std::lock_guard<std::mutex> lock(receive_mutex_);
        size_t bytes = 0;
        for (std::string& message : messages) {
            bytes += message.size();
            held_.push_back(std::make_shared<const std::string>(std::move(message)));
        }
        messages.clear();
        queued_bytes_.fetch_add(bytes);
        result.queued += admit_held();
        full = !held_.empty(); // stop reading here
    }
    if (read_total > 0) {
        // Read in small pieces as it arrives: acknowledged at once, so a sender with Nagle on never waits.
        platform::acknowledge_now(get_handle());
    }
    if (full) {
        result.more = served_by_owner_;
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    result.wants_read = handle_ != platform::invalid_handle && !broken_ && !peer_closed_;
}

} // namespace vesk::socket
