#include "vesk/socket/tcp_server.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/socket/linux/cluster_server_platform.h"
#include "vesk/timing/clock/clocks.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

namespace vesk::socket {

namespace tcp_server_detail {

constexpr uint64_t wake_key = 0;
constexpr uint64_t listening_key = 1;
// Connections accepted by one turn at most, so that a flood of them cannot starve the connected clients.
constexpr int max_accepts_per_turn = 64;

void log_server(int32_t level, const std::string& text)
{
    log_manager::instance()->log(text, level, "network.socket.server", timing::date_time::now());
}

} // namespace tcp_server_detail

tcp_server::tcp_server(int port, const std::string& local_address, accept_check check)
    : thread("tcp_server"), port_(port), delimiter_(validity_token), local_address_(local_address),
      listening_socket_(std::make_shared<socket_server>(port, SOMAXCONN, 1, local_address)),
      accept_check_(std::move(check))
{
    start_tcp_server();
}

tcp_server::~tcp_server()
{
    stop_tcp_server();
    close_all_connections();
}

void tcp_server::start_tcp_server()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    if (running_) {
        int32_t level = log_level::error;
        log_manager::instance()->log("tcp_server::start_tcp_server() : thread already running.", level, "global",
                                     timing::date_time::now());
        return;
    }
    running_ = true;
    stop_requested_ = false;
    start();
}

void tcp_server::stop_tcp_server()
{
    bool was_running = false;
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        was_running = running_;
        stop_requested_ = true;
    }
    wake_->signal();
    {
        // The thread notifies when it clears the flag; the bounded wait is only a safety net.
        std::unique_lock<std::recursive_mutex> lock(client_mutex_);
        while (running_)
            stopped_.wait_for(lock, std::chrono::milliseconds(10));
    }
    if (was_running)
        wait();
}

bool tcp_server::is_running()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    return running_;
}

void tcp_server::set_port(int port)
{
    if (port != get_port())
        move_to_port(port);
}

void tcp_server::move_to_port(int port)
{
    stop_tcp_server();
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        close_all_connections();
        listening_socket_ = std::make_shared<socket_server>(port, SOMAXCONN, 1, local_address_);
        port_ = port;
    }
    start_tcp_server();
}

int tcp_server::get_port()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    return port_;
}

int tcp_server::get_listening_port()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    return listening_socket_ ? listening_socket_->get_local_port() : 0;
}

void tcp_server::set_delimiter(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    delimiter_ = text;
    for (auto& [key, entry] : clients_)
        entry.peer->set_delimiter(text);
}

void tcp_server::set_max_messages(int n)
{
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        max_client_messages_ = n;
        for (auto& [key, entry] : clients_)
            entry.peer->set_max_messages(n);
    }
    wake_->signal(); // more room: held-back messages move on
}

void tcp_server::set_idle_wait_ms(int wait_ms)
{
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        idle_wait_ms_ = std::max(wait_ms, 1);
    }
    wake_->signal();
}

void tcp_server::set_probe_period(int64_t period_ms)
{
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        probe_period_ms_ = period_ms;
    }
    wake_->signal();
}

void tcp_server::set_max_gathered_messages(size_t n)
{
    {
        std::lock_guard<std::mutex> lock(message_mutex_);
        max_gathered_messages_ = n;
    }
    wake_->signal();
}

void tcp_server::set_max_clients(size_t n)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    max_clients_ = n;
}

void tcp_server::set_idle_timeout_ms(int64_t timeout_ms)
{
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        idle_timeout_ms_ = std::max<int64_t>(timeout_ms, 0);
        next_idle_check_ms_ = 0;
    }
    wake_->signal();
}

void tcp_server::set_max_message_bytes(size_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    max_message_bytes_ = bytes;
    for (auto& [key, entry] : clients_)
        entry.peer->set_max_message_bytes(bytes);
}

void tcp_server::set_max_buffered_bytes(size_t bytes)
{
    max_buffered_bytes_.store(bytes);
    wake_->signal();
}

std::vector<std::string> tcp_server::take_messages()
{
    std::vector<std::string> taken;
    bool was_full = false;
    {
        std::lock_guard<std::mutex> lock(message_mutex_);
        was_full = gathered_full();
        taken.assign(std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
        messages_.clear();
        gathered_bytes_ = 0;
    }
    // The clients were left unread for want of room: the thread reads on now.
    if (was_full)
        wake_->signal();
    return taken;
}

std::vector<std::string> tcp_server::get_client_addresses()
{
    std::lock_guard<std::mutex> lock(address_mutex_);
    return client_addresses_;
}

int tcp_server::get_client_count()
{
    std::lock_guard<std::mutex> lock(address_mutex_);
    return static_cast<int>(client_addresses_.size());
}

void tcp_server::send_to_all(const std::string& payload)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    if (clients_.empty())
        return;
    // One text shared by every client's queue.
    const auto text = std::make_shared<const std::string>(payload + delimiter_);
    // Sent at once on the caller's thread where the connection takes it (the client lock keeps this
    // thread's turn out meanwhile): a reply then costs no hand-off to this server's thread. What waits is
    // left to that thread's turn.
    for (auto& [key, entry] : clients_)
        if (!entry.peer->send_now(text))
            mark_due(key, entry);
}

void tcp_server::send_to(const std::string& payload, const std::string& address)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    for (auto& [key, entry] : clients_) {
        if (entry.peer->get_address() == address) {
            if (!entry.peer->send_now(std::make_shared<const std::string>(payload + delimiter_)))
                mark_due(key, entry);
            return;
        }
    }
}

void tcp_server::run(void* /*parameter*/)
{
    platform::readiness_set watched;
    std::vector<platform::readiness_set::event> events;
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        watched_ = &watched;
        listening_watched_ = false;
        listening_muted_ = false;
        accept_paused_until_ms_ = 0;
        watched.watch(wake_->handle(), tcp_server_detail::wake_key, true, false);
        watch_listening(true);
        // Clients kept across a stop are watched afresh; the first turn serves them all.
        for (auto& [key, entry] : clients_) {
            entry.reading = false;
            entry.writing = false;
        }
    }
    // Without a readiness set (no descriptor left for it) the thread falls back to looking at everything
    // once per millisecond.
    const bool polling = !watched.is_open();
    if (polling)
        tcp_server_detail::log_server(log_level::error,
                                      "TCP-server (" + std::to_string(get_port()) +
                                          ") : cannot make its readiness set (" + last_error_name() +
                                          "); it looks at every client once per millisecond instead. Raise the "
                                          "limit of open files (ulimit -n) and restart the server.");
    bool serve_all = true;
    clients_changed_ = true;
    for (;;) {
        int wait_ms = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(client_mutex_);
            if (stop_requested_)
                break;
            wait_ms = serve_all ? 0 : polling ? 1 : next_wait_ms(timing::get_milliseconds64());
        }
        watched.wait(events, wait_ms);
        turns_.fetch_add(1);
        const uint64_t now_ms = timing::get_milliseconds64();

        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        bool accept_waiting = false;
        for (const platform::readiness_set::event& event : events) {
            if (event.key == tcp_server_detail::wake_key) {
                wake_->clear(); // texts queued (their clients are due), room made or options changed
            } else if (event.key == tcp_server_detail::listening_key) {
                if (event.failed && !event.readable) {
                    // e.g. not listening: accepting would never clear it.
                    listening_muted_ = true;
                    watch_listening(false);
                } else {
                    accept_waiting = true;
                }
            } else if (auto found = clients_.find(event.key); found != clients_.end()) {
                mark_due(found->first, found->second);
                if (event.failed && !event.readable && !event.writable)
                    found->second.muted = true;
            }
        }
        if (accept_paused_until_ms_ != 0 && now_ms >= accept_paused_until_ms_) {
            accept_paused_until_ms_ = 0;
            watch_listening(true);
            accept_waiting = true;
        }
        if (accept_waiting || polling)
            accept_clients(now_ms);

        serve_clients(serve_all || polling, now_ms);
        serve_all = false;

        const int64_t probe_period_ms = probe_period_ms_;
        if (probe_period_ms > 0 && now_ms - last_probe_ms_ >= static_cast<uint64_t>(probe_period_ms)) {
            probe_clients();
            last_probe_ms_ = now_ms;
        }
        close_idle_clients(now_ms);
        // Only a turn of its own breaks a client: the ones served now. A client whose peer closed its end
        // goes too once nothing waits to be sent to it, so that connections that come and go do not hold
        // places until the next probe finds them gone.
        std::vector<uint64_t> served;
        served.swap(served_keys_);
        for (uint64_t key : served) {
            const auto found = clients_.find(key);
            if (found == clients_.end())
                continue;
            peer_socket& peer = *found->second.peer;
            if (peer.is_broken() || (peer.has_peer_closed() && !found->second.writing && !peer.has_queued_texts()))
                remove_client(found);
        }

        if (clients_changed_) {
            clients_changed_ = false;
            std::vector<std::string> addresses;
            addresses.reserve(clients_.size());
            for (auto& [key, entry] : clients_)
                addresses.push_back(entry.peer->get_address());
            std::lock_guard<std::mutex> address_lock(address_mutex_);
            client_addresses_.swap(addresses);
        }

        gather_messages();
    }
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    watched_ = nullptr;
    running_ = false;
    stopped_.notify_all();
}

int tcp_server::next_wait_ms(uint64_t now_ms)
{
    if (!due_keys_.empty())
        return 0;
    {
        std::lock_guard<std::mutex> lock(message_mutex_);
        if (!more_keys_.empty() && !gathered_full())
            return 0;
    }
    uint64_t wait_ms = static_cast<uint64_t>(std::max(idle_wait_ms_, 1));
    const auto until = [&](uint64_t at_ms) { wait_ms = std::min(wait_ms, at_ms > now_ms ? at_ms - now_ms : 0); };
    if (probe_period_ms_ > 0 && !clients_.empty())
        until(last_probe_ms_ + static_cast<uint64_t>(probe_period_ms_));
    if (accept_paused_until_ms_ != 0)
        until(accept_paused_until_ms_);
    if (idle_timeout_ms_ > 0 && !clients_.empty())
        until(next_idle_check_ms_);
    for (uint64_t key : writing_keys_)
        if (const auto found = clients_.find(key); found != clients_.end())
            until(found->second.send_deadline_ms);
    return static_cast<int>(wait_ms);
}

void tcp_server::watch_listening(bool on)
{
    if (watched_ == nullptr)
        return;
    const platform::socket_handle handle =
        listening_socket_ ? listening_socket_->get_handle() : platform::invalid_handle;
    if (handle == platform::invalid_handle)
        return; // not listening: the turns accept nothing
    const bool wanted = on && !listening_muted_;
    if (wanted == listening_watched_)
        return;
    watched_->watch(handle, tcp_server_detail::listening_key, wanted, false);
    listening_watched_ = wanted;
}

void tcp_server::accept_clients(uint64_t now_ms)
{
    const std::shared_ptr<socket_server> listening = listening_socket_;
    if (!listening || accept_paused_until_ms_ != 0)
        return;
    for (int i = 0; i < tcp_server_detail::max_accepts_per_turn; ++i) {
        // The handle is taken under the listening socket's mutex; the peer is built after it is released,
        // so the socket-layer lock that construction takes is never ordered after a socket's mutex.
        const platform::socket_handle accepted = listening->accept_handle();
        if (accepted == platform::invalid_handle) {
            const int error = last_error();
            if (error == socket_error::too_many_open || error == socket_error::no_buffers) {
                pause_accepting(now_ms, error);
                return;
            }
            if (error == socket_error::would_block || error == socket_error::not_socket)
                return;
            continue; // e.g. the connection was reset while it waited: the next one
        }
        if (accept_check_) {
            const std::string address = platform::cluster_peer_address(accepted);
            if (!accept_check_(address)) {
                // Counted before the close: a refused peer that sees its connection end finds it counted.
                untrusted_.fetch_add(1);
                platform::cluster_close_handle(accepted);
                if (untrusted_report_.due(now_ms))
                    tcp_server_detail::log_server(
                        log_level::warning,
                        "TCP-server (" + std::to_string(port_) + ") : refused " +
                            std::to_string(untrusted_report_.take_count()) + " connection(s), the last from \"" +
                            address +
                            "\": not a trusted host. Connect from this computer or from a host of the "
                            "cluster." +
                            repeated_report_note);
                continue;
            }
        }
        if (clients_.size() >= max_clients_) {
            const std::string address = platform::cluster_peer_address(accepted);
            platform::cluster_close_handle(accepted);
            refused_.fetch_add(1);
            if (refusal_report_.due(now_ms))
                tcp_server_detail::log_server(
                    log_level::warning, "TCP-server (" + std::to_string(port_) + ") : refused " +
                                            std::to_string(refusal_report_.take_count()) +
                                            " connection(s), the last from \"" + address + "\": already serving " +
                                            std::to_string(max_clients_) + " clients." + repeated_report_note);
            continue;
        }
        accepted_.fetch_add(1);
        // The client gets its limits and delimiter before it is first served, so that what it already
        // received is cut where its sender means it to be.
        peer_socket::options settings;
        settings.delimiter = delimiter_;
        settings.max_messages = max_client_messages_;
        settings.max_message_bytes = max_message_bytes_;
        settings.owner_wake = wake_;
        settings.served_by_owner = true;
        auto client = std::make_unique<peer_socket>(accepted, std::move(settings));
        client->set_receive_buffer_size(65535);
        client->set_send_buffer_size(65535);
        if (accept_report_.due(now_ms)) {
            const int send_buffer_size = client->get_send_buffer_size();
            const int receive_buffer_size = client->get_receive_buffer_size();
            log_info << "TCP-server  (" << port_ << ") - accepts new client " << client->get_address()
                     << " - MAX_SND_BUFFER_SIZE : " << send_buffer_size
                     << " - MAX_RCV_BUFFER_SIZE : " << receive_buffer_size
                     << (accept_report_.take_count() > 1 ? repeated_report_note : "") << log_end();
        }
        client->set_socket_mode(1);
        const uint64_t key = next_key_++;
        client_entry& entry = clients_[key];
        entry.peer = std::move(client);
        clients_changed_ = true;
        mark_due(key, entry); // what it sent before it was accepted is read at once
        if (idle_timeout_ms_ > 0)
            next_idle_check_ms_ = std::min(next_idle_check_ms_, now_ms + static_cast<uint64_t>(idle_timeout_ms_));
    }
}

void tcp_server::pause_accepting(uint64_t now_ms, int error)
{
    // The connection stays in the listening socket's queue, which stays readable: watching it now would
    // turn without end. It rests instead, and the connected clients are served on.
    accept_paused_until_ms_ = now_ms + static_cast<uint64_t>(accept_pause_ms);
    watch_listening(false);
    accept_pauses_.fetch_add(1);
    if (accept_failure_report_.due(now_ms)) {
        const std::string what =
            error == socket_error::too_many_open ? "no file descriptor left" : "no memory left for sockets";
        tcp_server_detail::log_server(
            log_level::warning, "TCP-server (" + std::to_string(port_) + ") : cannot accept a connection: " + what +
                                    ". The connected clients are still served; accepting is tried again every " +
                                    std::to_string(accept_pause_ms) +
                                    " ms. Raise the limit of open files (ulimit -n) or close unused connections." +
                                    repeated_report_note);
    }
}

void tcp_server::mark_due(uint64_t key, client_entry& entry)
{
    if (entry.due)
        return;
    entry.due = true;
    due_keys_.push_back(key);
}

void tcp_server::serve_clients(bool all, uint64_t now_ms)
{
    std::vector<uint64_t> keys;
    keys.swap(due_keys_);
    if (all)
        for (auto& [key, entry] : clients_)
            keys.push_back(key);
    bool room = false;
    {
        std::lock_guard<std::mutex> lock(message_mutex_);
        room = !gathered_full();
    }
    if (room)
        keys.insert(keys.end(), more_keys_.begin(), more_keys_.end());
    for (uint64_t key : writing_keys_)
        if (const auto found = clients_.find(key); found != clients_.end() && now_ms >= found->second.send_deadline_ms)
            keys.push_back(key);
    // Keys grow with acceptance: served in that order, each once.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (uint64_t key : keys)
        if (const auto found = clients_.find(key); found != clients_.end())
            serve_client(key, found->second);
    unfinished_bytes_.store(unfinished_total_);
}

void tcp_server::serve_client(uint64_t key, client_entry& entry)
{
    entry.due = false;
    // The budget of unfinished messages: what this client's may grow to is what the others leave.
    const size_t budget = max_buffered_bytes_.load();
    const size_t others = unfinished_total_ - std::min(unfinished_total_, entry.unfinished);
    const peer_socket::turn_result result = entry.peer->service(budget > others ? budget - others : 0);
    entry.unfinished = entry.peer->get_unfinished_bytes();
    unfinished_total_ = others + entry.unfinished;

    if (result.more)
        more_keys_.insert(key);
    else
        more_keys_.erase(key);
    entry.send_deadline_ms = result.wants_write ? result.send_deadline_ms : 0;
    if (result.wants_write)
        writing_keys_.insert(key);
    else
        writing_keys_.erase(key);
    if (!entry.to_gather && (result.queued > 0 || result.more)) {
        entry.to_gather = true;
        gather_keys_.push_back(key);
    }
    served_keys_.push_back(key);
    watch_client(key, entry, result.wants_read && !entry.muted, result.wants_write);
}

void tcp_server::watch_client(uint64_t key, client_entry& entry, bool reading, bool writing)
{
    if (watched_ == nullptr || (entry.reading == reading && entry.writing == writing))
        return;
    watched_->watch(entry.peer->get_handle(), key, reading && !read_by_owner_, writing);
    if (reading != entry.reading)
        owner_watched_.watch(entry.peer->get_handle(), key, reading, false, true);
    entry.reading = reading;
    entry.writing = writing;
}

void tcp_server::probe_clients()
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (!it->second.peer->probe())
            it = remove_client(it);
        else
            ++it;
    }
}

void tcp_server::close_idle_clients(uint64_t now_ms)
{
    // The clients are looked at only when the earliest of them can have reached the time-out.
    if (idle_timeout_ms_ <= 0 || now_ms < next_idle_check_ms_)
        return;
    const uint64_t timeout_ms = static_cast<uint64_t>(idle_timeout_ms_);
    uint64_t next_ms = UINT64_MAX;
    for (auto it = clients_.begin(); it != clients_.end();) {
        const uint64_t last_ms = it->second.peer->get_last_receive_ms();
        if (now_ms < last_ms || now_ms - last_ms < timeout_ms) {
            next_ms = std::min(next_ms, last_ms + timeout_ms);
            ++it;
            continue;
        }
        idle_closed_.fetch_add(1);
        if (idle_report_.due(now_ms))
            tcp_server_detail::log_server(
                log_level::info, "TCP-server (" + std::to_string(port_) + ") : closes client \"" +
                                     it->second.peer->get_peer_address() + "\": nothing received for " +
                                     std::to_string(timeout_ms) + " ms (" + std::to_string(idle_report_.take_count()) +
                                     " idle client(s) closed since the last line)." + repeated_report_note);
        it = remove_client(it);
    }
    next_idle_check_ms_ = next_ms;
}

tcp_server::client_map::iterator tcp_server::remove_client(client_map::iterator it)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    if (!VESK_ASSERT(it->second.peer != nullptr))
        return clients_.erase(it);
    if (watched_ != nullptr)
        watched_->forget(it->second.peer->get_handle());
    owner_watched_.forget(it->second.peer->get_handle());
    unfinished_total_ -= std::min(unfinished_total_, it->second.unfinished);
    more_keys_.erase(it->first);
    writing_keys_.erase(it->first);
    shut_down_client(it->second.peer.release());
    clients_changed_ = true;
    return clients_.erase(it);
}

void tcp_server::shut_down_client(peer_socket* client)
{
    const bool reported = close_report_.due(timing::get_milliseconds64());
    if (reported)
        log_info << "TCP_server : Client \"" << client->get_peer_address() << "\" is shutting down - ";
    gather_from(*client);
    delete client;
    if (reported)
        log_info << "done" << (close_report_.take_count() > 1 ? repeated_report_note : "") << "\n";
}

void tcp_server::close_all_connections()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    log_info << "TCP-server (" << port_ << "): closing all connections " << log_end();
    for (auto& [key, entry] : clients_) {
        if (entry.peer == nullptr)
            continue;
        if (watched_ != nullptr)
            watched_->forget(entry.peer->get_handle());
        shut_down_client(entry.peer.release());
    }
    clients_.clear();
    clients_changed_ = true;
    due_keys_.clear();
    more_keys_.clear();
    writing_keys_.clear();
    gather_keys_.clear();
    served_keys_.clear();
    unfinished_total_ = 0;
}

bool tcp_server::gathered_full() const
{
    return messages_.size() >= max_gathered_messages_ || gathered_bytes_ >= max_buffered_bytes_.load();
}

void tcp_server::set_arrival_callback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(arrival_mutex_);
    arrival_callback_ = std::move(callback);
}

void tcp_server::call_arrival_callback()
{
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(arrival_mutex_);
        callback = arrival_callback_;
    }
    if (callback)
        callback();
}

void tcp_server::gather_from(peer_socket& client)
{
    bool gathered = false;
    {
        std::lock_guard<std::mutex> lock(message_mutex_);
        // The client is going: everything it cut is kept (held-back messages too), the list's bound trims the
        // oldest.
        for (auto taken = client.take_received(); !taken.empty(); taken = client.take_received()) {
            for (const peer_socket::shared_text& message : taken) {
                gathered_bytes_ += message->size();
                messages_.push_back(*message);
                gathered = true;
            }
        }
        trim_messages();
    }
    if (gathered)
        call_arrival_callback();
}

void tcp_server::set_read_by_owner(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    if (read_by_owner_ == on)
        return;
    read_by_owner_ = on;
    if (watched_ == nullptr)
        return;
    for (auto& [key, entry] : clients_)
        if (entry.reading)
            watched_->watch(entry.peer->get_handle(), key, !on, entry.writing);
    // Off: what the owner left unread is read by the thread now.
    if (!on) {
        for (auto& [key, entry] : clients_)
            mark_due(key, entry);
        wake_->signal();
    }
}

void tcp_server::serve_for_owner()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    // Taken even while stopped: a reported client is not reported again until it is watched afresh, so the
    // owner's wait cannot turn on bytes nobody reads.
    owner_watched_.wait(owner_events_, 0);
    if (owner_events_.empty() || watched_ == nullptr)
        return;
    const uint64_t now_ms = timing::get_milliseconds64();
    for (const platform::readiness_set::event& event : owner_events_)
        if (const auto found = clients_.find(event.key); found != clients_.end())
            mark_due(found->first, found->second);
    serve_clients(false, now_ms);
    bool ended = false;
    for (const platform::readiness_set::event& event : owner_events_) {
        const auto found = clients_.find(event.key);
        if (found == clients_.end())
            continue;
        const peer_socket& peer = *found->second.peer;
        ended = ended || peer.is_broken() || peer.has_peer_closed();
        if (found->second.reading)
            owner_watched_.watch(peer.get_handle(), found->first, true, false, true);
    }
    // A client that is gone is removed by the thread's own turn.
    if (ended)
        wake_->signal();
    gather_messages(false);
}

void tcp_server::gather_messages(bool notify)
{
    bool gathered = false;
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        std::lock_guard<std::mutex> message_lock(message_mutex_);
        std::vector<uint64_t> keys;
        keys.swap(gather_keys_);
        for (uint64_t key : keys) {
            const auto found = clients_.find(key);
            if (found == clients_.end())
                continue;
            client_entry& entry = found->second;
            // Only what fits: the rest waits in the client, which stops reading, so the sender waits too.
            if (!gathered_full()) {
                const size_t room = max_gathered_messages_ - messages_.size();
                for (const peer_socket::shared_text& message : entry.peer->take_received(room)) {
                    gathered_bytes_ += message->size();
                    messages_.push_back(*message);
                    gathered = true;
                }
                entry.to_gather = entry.peer->get_receive_queue_size() > 0;
            }
            if (entry.to_gather)
                gather_keys_.push_back(key);
        }
    }
    if (gathered && notify)
        call_arrival_callback();
}

void tcp_server::trim_messages()
{
    uint64_t dropped = 0;
    while (messages_.size() > max_gathered_messages_) {
        gathered_bytes_ -= std::min(gathered_bytes_, messages_.front().size());
        messages_.pop_front();
        ++dropped;
    }
    if (dropped == 0)
        return;
    dropped_messages_.fetch_add(dropped);
    if (drop_report_.due(timing::get_milliseconds64(), dropped)) {
        int32_t level = log_level::warning;
        log_manager::instance()->log("tcp_server (" + std::to_string(port_) +
                                         ") : " + std::to_string(drop_report_.take_count()) +
                                         " received messages were dropped (oldest first): nobody took them in "
                                         "time. Check that the server's owner is running." +
                                         repeated_report_note,
                                     level, "network.socket.server", timing::date_time::now());
    }
}

} // namespace vesk::socket
