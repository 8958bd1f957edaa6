#include "vesk/socket/tcp_server.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/timing/clocks.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

namespace vesk::socket {

tcp_server::tcp_server(int port, const std::string& local_address)
    : thread("tcp_server"), port_(port), delimiter_(validity_token), local_address_(local_address),
      listening_socket_(std::make_shared<socket_server>(port, SOMAXCONN, 1, local_address))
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
    for (peer_socket* client : clients_)
        client->set_delimiter(text);
}

void tcp_server::set_max_messages(int n)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    max_client_messages_ = n;
    for (peer_socket* client : clients_)
        client->set_max_messages(n);
}

void tcp_server::set_idle_wait_ms(int wait_ms)
{
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        idle_wait_ms_ = std::max(wait_ms, 1);
        for (peer_socket* client : clients_)
            client->set_idle_wait_ms(idle_wait_ms_);
    }
    wake_->signal();
}

void tcp_server::set_probe_period(int64_t period_ms)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    probe_period_ms_ = period_ms;
}

void tcp_server::set_max_gathered_messages(size_t n)
{
    std::lock_guard<std::recursive_mutex> lock(message_mutex_);
    max_gathered_messages_ = n;
}

std::vector<std::string> tcp_server::take_messages()
{
    std::lock_guard<std::recursive_mutex> lock(message_mutex_);
    std::vector<std::string> taken(std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
    messages_.clear();
    return taken;
}

std::vector<std::string> tcp_server::get_client_addresses()
{
    std::lock_guard<std::recursive_mutex> lock(address_mutex_);
    return client_addresses_;
}

int tcp_server::get_client_count()
{
    std::lock_guard<std::recursive_mutex> lock(address_mutex_);
    return static_cast<int>(client_addresses_.size());
}

void tcp_server::send_to_all(const std::string& payload)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    if (clients_.empty())
        return;
    // One text shared by every client's queue.
    const auto text = std::make_shared<const std::string>(payload + delimiter_);
    for (peer_socket* client : clients_)
        client->send(text);
}

void tcp_server::send_to(const std::string& payload, const std::string& address)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    for (peer_socket* client : clients_) {
        if (client->get_address() == address) {
            client->send(std::make_shared<const std::string>(payload + delimiter_));
            return;
        }
    }
}

void tcp_server::run(void* /*parameter*/)
{
    listening_muted_ = false;
    for (;;) {
        int64_t probe_period_ms = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(client_mutex_);
            if (stop_requested_)
                break;
            probe_period_ms = probe_period_ms_;
        }
        wait_for_work();
        const uint64_t now_ms = timing::get_milliseconds64();

        accept_client();

        if (probe_period_ms > 0 && now_ms - last_probe_ms_ > static_cast<uint64_t>(probe_period_ms)) {
            std::lock_guard<std::recursive_mutex> lock(client_mutex_);
            for (auto it = clients_.begin(); it != clients_.end();) {
                if (!(*it)->probe())
                    it = remove_client(it);
                else
                    ++it;
            }
            last_probe_ms_ = now_ms;
        }

        std::vector<std::string> addresses;
        {
            std::lock_guard<std::recursive_mutex> lock(client_mutex_);
            addresses.reserve(clients_.size());
            for (peer_socket* client : clients_)
                addresses.push_back(client->get_address());
        }
        {
            std::lock_guard<std::recursive_mutex> lock(address_mutex_);
            client_addresses_.swap(addresses);
        }

        {
            std::lock_guard<std::recursive_mutex> lock(client_mutex_);
            for (auto it = clients_.begin(); it != clients_.end();) {
                if ((*it)->is_broken())
                    it = remove_client(it);
                else
                    ++it;
            }
        }

        gather_messages();
    }
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    running_ = false;
    stopped_.notify_all();
}

void tcp_server::wait_for_work()
{
    platform::socket_handle listening = platform::invalid_handle;
    int idle_wait_ms = default_idle_wait_ms;
    {
        std::lock_guard<std::recursive_mutex> lock(client_mutex_);
        if (!listening_muted_ && listening_socket_)
            listening = listening_socket_->get_handle();
        idle_wait_ms = idle_wait_ms_;
    }
    const platform::wait_result result =
        platform::wait_for_work(listening, platform::readiness::connection, *wake_, idle_wait_ms);
    if (result.dead)
        listening_muted_ = true; // e.g. not listening: the turns accept nothing, once per idle wait as before
}

void tcp_server::accept_client()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    const std::shared_ptr<socket_server> listening = listening_socket_;
    if (!listening)
        return;
    // The handle is taken under the listening socket's mutex; the peer is built after it is released, so
    // the socket-layer lock that construction takes is never ordered after a socket's mutex.
    const platform::socket_handle accepted = listening->accept_handle();
    if (accepted == platform::invalid_handle)
        return;
    // The client gets its limit and delimiter before its timer starts, so that what it already received
    // is cut where its sender means it to be.
    peer_socket::options settings;
    settings.delimiter = delimiter_;
    settings.max_messages = max_client_messages_;
    settings.idle_wait_ms = idle_wait_ms_;
    settings.owner_wake = wake_;
    peer_socket* client = new peer_socket(accepted, std::move(settings));
    client->set_receive_buffer_size(65535);
    client->set_send_buffer_size(65535);
    const int send_buffer_size = client->get_send_buffer_size();
    const int receive_buffer_size = client->get_receive_buffer_size();
    log_info << "TCP-server  (" << port_ << ") - accepts new client " << client->get_address()
             << " - MAX_SND_BUFFER_SIZE : " << send_buffer_size << " - MAX_RCV_BUFFER_SIZE : " << receive_buffer_size
             << log_end();
    client->set_socket_mode(1);
    clients_.push_back(client);
}

std::vector<peer_socket*>::iterator tcp_server::remove_client(std::vector<peer_socket*>::iterator it)
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    if (!VESK_ASSERT((*it) != nullptr))
        return clients_.erase(it);
    peer_socket* client = *it;
    log_info << "TCP_server : Client \"" << client->get_peer_address() << "\" is shutting down - ";
    gather_from(*client);
    delete client;
    log_info << "done\n";
    return clients_.erase(it);
}

void tcp_server::close_all_connections()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    log_info << "TCP-server (" << port_ << "): closing all connections " << log_end();
    for (peer_socket* client : clients_) {
        if (client == nullptr)
            continue;
        log_info << "TCP_server : Client \"" << client->get_peer_address() << "\" is shutting down - ";
        gather_from(*client);
        delete client;
        log_info << "done\n";
    }
    clients_.clear();
}

void tcp_server::gather_from(peer_socket& client)
{
    std::lock_guard<std::recursive_mutex> lock(message_mutex_);
    for (const peer_socket::shared_text& message : client.take_received())
        messages_.push_back(*message);
    trim_messages();
}

void tcp_server::gather_messages()
{
    std::lock_guard<std::recursive_mutex> lock(client_mutex_);
    std::lock_guard<std::recursive_mutex> message_lock(message_mutex_);
    for (peer_socket* client : clients_)
        for (const peer_socket::shared_text& message : client->take_received())
            messages_.push_back(*message);
    trim_messages();
}

void tcp_server::trim_messages()
{
    std::lock_guard<std::recursive_mutex> lock(message_mutex_);
    uint64_t dropped = 0;
    while (messages_.size() > max_gathered_messages_) {
        messages_.pop_front();
        ++dropped;
    }
    if (dropped == 0)
        return;
    dropped_messages_.fetch_add(dropped);
    if (drop_report_.due(timing::get_milliseconds64(), dropped)) {
        int32_t level = log_level::warning;
        log_manager::instance()->log("tcp_server (" + std::to_string(port_) + ") : " +
                                         std::to_string(drop_report_.take_count()) +
                                         " received messages were dropped (oldest first): nobody took them in "
                                         "time. Check that the server's owner is running." +
                                         repeated_report_note,
                                     level, "network.socket.server", timing::date_time::now());
    }
}

} // namespace vesk::socket
