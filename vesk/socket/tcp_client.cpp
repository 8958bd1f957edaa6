#include "vesk/socket/tcp_client.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/threading/scoped_timer.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <chrono>

namespace vesk::socket {

namespace tcp_client_detail {

void write_log(int32_t level, const std::string& module, const std::string& text)
{
    log_manager::instance()->log(text, level, module, timing::date_time::now());
}

// A failed connection is reported once for the whole process, whichever client fails first.
std::atomic<bool> failure_reported{false};

} // namespace tcp_client_detail

tcp_client::tcp_client(std::string host, int port, std::string delimiter)
    : thread("tcp_client"), host_(std::move(host)), delimiter_(delimiter),
      splitter_(message_splitter::rules::client, std::move(delimiter)), port_(port)
{
    splitter_.reserve(pending_reserve);
    socket_.set_pause_interrupt(&wake_, [this] { return stop_signal_.load(); });
    // Running before the thread starts, so that a stop right after construction is never missed.
    running_ = true;
    finished_ = false;
    start();
}

tcp_client::~tcp_client()
{
    std::string host;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        host = host_;
    }
    scoped_timer timing_scope("tcp_client::destructor() - " + host);
    stop(true);
    {
        std::lock_guard<std::mutex> lock(connect_mutex_);
        connecting_ = false;
    }
    std::lock_guard<std::mutex> lock(state_mutex_);
    connected_ = false;
    if (!outgoing_.empty()) {
        const uint64_t lost = outgoing_.size();
        dropped_outgoing_.fetch_add(lost);
        if (outgoing_drop_report_.due(timing::get_milliseconds64(), lost))
            tcp_client_detail::write_log(log_level::warning, "network.socket.client",
                                         "tcp_client : " + std::to_string(outgoing_drop_report_.take_count()) +
                                             " queued messages to [" + host_ + ":" + std::to_string(port_) +
                                             "] were never sent: the client was deleted before it could connect." +
                                             repeated_report_note);
        outgoing_.clear();
    }
}

void tcp_client::send_line(const std::string& text)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    outgoing_.push_back(text + delimiter_);
    trim_outgoing("the connection is not keeping up");
    wake_.signal();
}

void tcp_client::trim_outgoing(const char* reason)
{
    uint64_t dropped = 0;
    while (outgoing_.size() > max_outgoing_) {
        outgoing_.pop_front();
        ++dropped;
    }
    if (dropped == 0)
        return;
    dropped_outgoing_.fetch_add(dropped);
    if (outgoing_drop_report_.due(timing::get_milliseconds64(), dropped))
        tcp_client_detail::write_log(log_level::warning, "network.socket.client",
                                     "tcp_client : " + std::to_string(outgoing_drop_report_.take_count()) +
                                         " queued messages to [" + host_ + ":" + std::to_string(port_) +
                                         "] were dropped (oldest first): " + reason + "." + repeated_report_note);
}

void tcp_client::requeue(std::deque<std::string>& batch, size_t from)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    in_flight_ = 0;
    if (from >= batch.size())
        return;
    outgoing_.insert(outgoing_.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(from)),
                     std::make_move_iterator(batch.end()));
    trim_outgoing("the connection is not keeping up");
}

std::vector<std::string> tcp_client::get_received(bool clear)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    std::vector<std::string> copy(received_.begin(), received_.end());
    if (clear)
        received_.clear();
    return copy;
}

void tcp_client::take_received(std::vector<std::string>& out)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    out.assign(std::make_move_iterator(received_.begin()), std::make_move_iterator(received_.end()));
    received_.clear();
}

int tcp_client::get_pending_count()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    // Messages taken by a turn count until they are sent: the collector waits for this to reach 0 before
    // it deletes the client, which would otherwise cut a batch short.
    return static_cast<int>(outgoing_.size() + in_flight_);
}

bool tcp_client::is_connecting()
{
    std::lock_guard<std::mutex> lock(connect_mutex_);
    return connecting_;
}

bool tcp_client::is_connected()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return connected_;
}

bool tcp_client::is_alive()
{
    if (is_connecting())
        return false;
    std::lock_guard<std::mutex> lock(state_mutex_);
    return connected_ ? socket_.is_valid() : false;
}

std::string tcp_client::get_address()
{
    if (is_connecting())
        return "";
    std::lock_guard<std::mutex> lock(state_mutex_);
    return socket_.get_address();
}

std::string tcp_client::get_host()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return host_;
}

int tcp_client::get_port()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return port_;
}

void tcp_client::set_address(std::string host, bool force)
{
    if (!force && is_connecting())
        return;
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (host == host_)
        return;
    host_ = std::move(host);
    socket_.reopen();
    connected_ = false;
    owner_armed_ = false;
    wake_.signal();
}

void tcp_client::set_port(int port, bool force)
{
    if (!force && is_connecting())
        return;
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (port == port_)
        return;
    port_ = port;
    socket_.reopen();
    connected_ = false;
    owner_armed_ = false;
    wake_.signal();
}

void tcp_client::set_line_mode(bool on)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    line_mode_ = on;
}

void tcp_client::set_non_blocking(bool on)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    non_blocking_ = on;
}

void tcp_client::set_report_failures(bool on)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    report_failures_ = on;
}

void tcp_client::set_max_attempts(int attempts)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    max_attempts_ = attempts;
}

void tcp_client::set_max_outgoing(size_t messages)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    max_outgoing_ = messages;
    trim_outgoing("the backlog limit was lowered");
}

void tcp_client::set_max_received(size_t messages)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    max_received_ = messages;
}

void tcp_client::set_max_message_bytes(size_t bytes)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    splitter_.set_max_message_bytes(bytes);
}

void tcp_client::set_connect_timeout_ms(int timeout_ms)
{
    socket_.set_connect_timeout_ms(timeout_ms);
}

void tcp_client::set_refusal_pause_ms(int pause_ms)
{
    socket_.set_refusal_pause_ms(pause_ms);
}

void tcp_client::set_idle_wait_ms(int wait_ms)
{
    idle_wait_ms_.store(std::max(wait_ms, 1));
    wake_.signal();
}

bool tcp_client::keep_running()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return running_;
}

bool tcp_client::has_finished()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    return finished_;
}

void tcp_client::pause_ms(int duration_ms)
{
    // Messages queued meanwhile wake this wait but not end it; the turn takes them after the pause.
    const uint64_t end_ms = timing::get_milliseconds64() + static_cast<uint64_t>(duration_ms);
    while (keep_running()) {
        const uint64_t now_ms = timing::get_milliseconds64();
        if (now_ms >= end_ms)
            return;
        platform::wait_for_work(platform::invalid_handle, platform::readiness::data, wake_,
                                static_cast<int>(end_ms - now_ms));
    }
}

void tcp_client::wait_for_work()
{
    platform::socket_handle watched = platform::invalid_handle;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        // A connection whose peer closed stays readable without end (a blocking socket reads only what is
        // waiting), so it is not watched; the turns then come once per idle wait as before.
        // In owner-read mode the owner's set watches the connection; the thread, which does not read it,
        // would otherwise wake on every byte.
        if (owner_set_ == nullptr && connected_ && !socket_muted_ && socket_.is_connected() &&
            !socket_.has_peer_closed())
            watched = socket_.get_handle();
    }
    const platform::wait_result result =
        platform::wait_for_work(watched, platform::readiness::data, wake_, idle_wait_ms_.load());
    if (result.dead)
        socket_muted_ = true;
}

void tcp_client::stop(bool wait)
{
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (running_) {
            stop_requested_ = true;
            running_ = false;
        }
    }
    stop_signal_.store(true);
    wake_.signal();
    if (!wait)
        return;
    {
        // The thread notifies when it leaves its loop; the bounded wait is only a safety net.
        std::unique_lock<std::mutex> lock(state_mutex_);
        while (!finished_)
            finished_changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
    bool requested = false;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        requested = stop_requested_;
    }
    if (requested)
        thread::wait();
    std::lock_guard<std::mutex> lock(state_mutex_);
    stop_requested_ = false;
}

void tcp_client::restart()
{
    stop(true);
    {
        std::lock_guard<std::mutex> lock(connect_mutex_);
        connecting_ = false;
    }
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        failed_attempts_ = 0;
        socket_.reopen();
        outgoing_.clear();
        received_.clear();
        host_.clear();
        splitter_.clear();
        connected_ = false;
        owner_armed_ = false;
        running_ = true;
        finished_ = false;
        stop_requested_ = false;
    }
    stop_signal_.store(false);
    start();
}

void tcp_client::before_run()
{
    // The running flag was set before the thread started (see the constructor and restart).
}

void tcp_client::run(void* /*parameter*/)
{
    // The finished flag is set however the loop ends, so that stop(true) never waits for ever.
    struct finish_guard {
        tcp_client& client;
        ~finish_guard()
        {
            std::lock_guard<std::mutex> lock(client.state_mutex_);
            client.finished_ = true;
            client.finished_changed_.notify_all();
        }
    } guard{*this};

    for (;;) {
        if (!keep_running())
            return;
        wait_for_work();
        turn();
    }
}

void tcp_client::recover_socket()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    // A peer that closed its end is a broken connection for a client: it connects again.
    if (socket_.has_peer_closed())
        socket_.note_error(socket_error::shut_down);
    if (socket_.is_broken()) {
        connected_ = false;
        owner_armed_ = false;
        socket_.reopen();
        socket_.clear_broken();
    }
}

void tcp_client::set_arrival_callback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    arrival_callback_ = std::move(callback);
}

void tcp_client::set_read_by_owner(platform::readiness_set* owner_set, uint64_t key)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (owner_set_ == owner_set && owner_key_ == key)
        return;
    if (owner_set_ != nullptr && owner_armed_)
        owner_set_->forget(socket_.get_handle());
    owner_set_ = owner_set;
    owner_key_ = key;
    owner_armed_ = false;
    arm_for_owner_locked();
    // Off: what the owner left unread is read by the thread at once.
    wake_.signal();
}

void tcp_client::arm_for_owner_locked()
{
    if (owner_set_ == nullptr || owner_armed_ || !connected_)
        return;
    // Level-triggered and once: bytes already waiting wake the owner at once, and only one wait.
    owner_armed_ = owner_set_->watch(socket_.get_handle(), owner_key_, true, false, true);
}

void tcp_client::serve_for_owner()
{
    std::unique_lock<std::mutex> reading(read_mutex_, std::try_to_lock);
    if (!reading.owns_lock()) {
        // The thread is connecting or finishing a read of its own: it watches the connection again at its
        // next turn, so nothing waiting is left without a wake.
        std::lock_guard<std::mutex> lock(state_mutex_);
        owner_armed_ = false;
        wake_.signal();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (owner_set_ == nullptr || !connected_)
            return;
    }
    read_rounds(false);
    recover_socket();
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (!connected_) {
        // The peer is gone: the thread connects again (and watches the new connection) without waiting for
        // its idle wait.
        wake_.signal();
        return;
    }
    owner_armed_ = false;
    arm_for_owner_locked();
}

void tcp_client::read_rounds(bool notify)
{
    for (int round = 0; round < 20 && !stop_signal_.load(); ++round) {
        std::string text;
        const int result = socket_.receive_bytes(text);
        if (result == 0)
            recover_socket();
        if (!text.empty()) {
            // Read in small pieces as it arrives: acknowledged at once, so a sender with Nagle on never
            // waits for the delayed ACK.
            platform::acknowledge_now(socket_.get_handle());
            cut_received(text, notify);
        }
        if (result < 1)
            break;
        // Less than a full read: the connection is drained (a closed peer was noticed by that read), so
        // another round would only find nothing.
        if (text.size() < socket::default_receive_limit)
            break;
    }
}

void tcp_client::cut_received(const std::string& text, bool notify)
{
    std::function<void()> wake;
    cut_received_locked(text, wake);
    if (wake && notify)
        wake();
}

void tcp_client::cut_received_locked(const std::string& text, std::function<void()>& wake)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    std::vector<std::string> messages;
    splitter_.feed(text, messages);
    if (!messages.empty())
        wake = arrival_callback_;
    for (std::string& message : messages)
        received_.push_back(std::move(message));
    uint64_t dropped = 0;
    while (received_.size() > max_received_) {
        received_.pop_front();
        ++dropped;
    }
    if (dropped == 0)
        return;
    dropped_received_.fetch_add(dropped);
    if (received_drop_report_.due(timing::get_milliseconds64(), dropped))
        tcp_client_detail::write_log(log_level::warning, "network.socket.client",
                                     "tcp_client : " + std::to_string(received_drop_report_.take_count()) +
                                         " messages received from [" + host_ + ":" + std::to_string(port_) +
                                         "] were dropped (oldest first): nobody took them in time." +
                                         repeated_report_note);
}

void tcp_client::turn()
{
    std::string host;
    int port = 0;
    bool now_connected = false;
    bool line_mode = true;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        host = host_;
        port = port_;
        if (connected_)
            now_connected = socket_.is_connected() && !socket_.has_peer_closed();
    }

    if (!now_connected && !host.empty()) {
        {
            std::lock_guard<std::mutex> lock(connect_mutex_);
            connecting_ = true;
        }
        int failed_attempts = 0;
        int max_attempts = -1;
        bool report_failures = true;
        {
            std::lock_guard<std::mutex> lock(state_mutex_);
            failed_attempts = ++failed_attempts_;
            owner_armed_ = false; // a new connection is watched afresh
            max_attempts = max_attempts_;
            report_failures = report_failures_;
        }
        // The attempt runs without the state lock, so queueing and taking messages never wait for it; the
        // read lock keeps an owner from reading the socket meanwhile.
        bool connected = false;
        {
            std::lock_guard<std::mutex> reading(read_mutex_);
            connected = socket_.connect(host, port, true);
        }
        if (connected) {
            std::lock_guard<std::mutex> lock(state_mutex_);
            failed_attempts_ = 0;
            failed_attempts = 0;
            socket_muted_ = false; // a new connection is watched again
            socket_.set_socket_mode(non_blocking_ ? 1 : 0);
            socket_.enable_tcp_no_delay(false);
            // What was left of a message on the previous connection can never be completed.
            splitter_.clear();
        } else if (report_failures && !tcp_client_detail::failure_reported.exchange(true)) {
            tcp_client_detail::write_log(log_level::error, "global",
                                         "tcp_client : connection to [" + host + ":" + std::to_string(port) +
                                             "] failed with error : " + last_error_name() + repeated_report_note);
        }
        {
            std::lock_guard<std::mutex> lock(connect_mutex_);
            connecting_ = false;
        }
        if (max_attempts > 0 && failed_attempts > max_attempts) {
            tcp_client_detail::write_log(log_level::error, "global",
                                         "Connection to [" + host + ":" + std::to_string(port) +
                                             "] has been failing for too long. Stopping client thread");
            std::lock_guard<std::mutex> lock(state_mutex_);
            if (running_) {
                stop_requested_ = true;
                running_ = false;
            }
            return;
        }
        pause_ms(100);
        now_connected = connected;
    }

    std::deque<std::string> batch;
    bool owner_reads = false;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        connected_ = now_connected;
        if (!now_connected)
            owner_armed_ = false;
        arm_for_owner_locked();
        owner_reads = owner_set_ != nullptr;
        line_mode = line_mode_;
        if (now_connected) {
            batch.swap(outgoing_);
            in_flight_ = batch.size();
        } else if (host.empty() && !outgoing_.empty()) {
            // Nowhere to send them: dropped, and said so.
            const uint64_t dropped = outgoing_.size();
            outgoing_.clear();
            dropped_outgoing_.fetch_add(dropped);
            if (outgoing_drop_report_.due(timing::get_milliseconds64(), dropped))
                tcp_client_detail::write_log(log_level::warning, "network.socket.client",
                                             "tcp_client : " + std::to_string(outgoing_drop_report_.take_count()) +
                                                 " queued messages were dropped: no host is set for this client." +
                                                 repeated_report_note);
        }
        // Otherwise they wait, bounded, for the connection to come back.
    }

    if (now_connected && !batch.empty() && socket_.check_peer_closed()) {
        // The other end is gone: these go out on the next connection instead of into a dead one.
        requeue(batch, 0);
        batch.clear();
        recover_socket();
        return;
    }
    if (now_connected) {
        for (size_t i = 0; i < batch.size(); ++i) {
            // The stop flag, not the state lock: the threads queueing messages hold that lock all the time.
            if (stop_signal_.load()) {
                requeue(batch, i);
                break;
            }
            const std::string& message = batch[i];
            const int expected = static_cast<int>(message.size()) + (line_mode ? 1 : 0);
            const int sent = line_mode ? socket_.send_line(message) : socket_.send_bytes(message);
            if (sent >= expected)
                continue;
            // A single send call that failed sent nothing: the message waits for the next turn. A short send
            // (or a failure after some pieces went) leaves a fragment on the stream, so the connection is
            // started again and the whole message goes out on the new one.
            const bool single_call = line_mode || message.size() <= static_cast<size_t>(piece_size);
            if (sent >= 0 || !single_call)
                socket_.note_error(socket_error::connection_aborted);
            requeue(batch, i);
            recover_socket();
            break;
        }
        requeue(batch, batch.size()); // all sent (or put back above): none in flight
        recover_socket();
        if (!owner_reads) {
            std::lock_guard<std::mutex> reading(read_mutex_);
            read_rounds(true);
        }
    } else {
        recover_socket();
    }
    recover_socket();
}

} // namespace vesk::socket
