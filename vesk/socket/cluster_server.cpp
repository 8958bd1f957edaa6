#include "vesk/socket/cluster_server.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/socket/linux/cluster_server_platform.h"
#include "vesk/timing/clock/clocks.h"

#include <chrono>
#include <thread>

namespace vesk::socket {

namespace cluster_server_detail {

constexpr const char* module = "network.socket.server";
// Connections accepted in one turn at most, so that a flood cannot keep the thread from its other work.
constexpr int max_accepts_per_turn = 16;

} // namespace cluster_server_detail

cluster_server::cluster_server(int port, const std::string& local_address, std::string delimiter, trust_check trust,
                               options settings)
    : threading::thread("cluster_server"), delimiter_(std::move(delimiter)), trust_(std::move(trust)),
      options_(std::move(settings)), local_address_(local_address), port_(port), max_messages_(options_.max_messages)
{
    listening_socket_ = std::make_shared<socket_server>(port, platform::cluster_listen_backlog(), 1, local_address);
    start_server();
}

cluster_server::~cluster_server()
{
    stop_server();
    close_all_connections();
}

uint64_t cluster_server::now_ms() const
{
    return options_.clock ? options_.clock() : timing::get_milliseconds64();
}

void cluster_server::start_server()
{
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        if (running_) {
            log_error << log_module("global") << "cluster_server::start_server() : thread already running."
                      << log_end();
            return;
        }
        running_ = true;
        stop_requested_ = false;
    }
    start(nullptr);
}

void cluster_server::stop_server()
{
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        stop_requested_ = true;
    }
    join();
    std::lock_guard<std::mutex> lock(client_mutex_);
    running_ = false;
}

void cluster_server::move_to_port(int port, const std::string& local_address)
{
    stop_server();
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        close_all_connections_locked();
        // The old socket goes first: the new one may take the same port.
        listening_socket_.reset();
        listening_socket_ = std::make_shared<socket_server>(port, platform::cluster_listen_backlog(), 1, local_address);
        port_ = port;
        local_address_ = local_address;
    }
    {
        std::lock_guard<std::mutex> lock(address_mutex_);
        client_addresses_.clear();
    }
    start_server();
}

void cluster_server::set_port(int port)
{
    std::string address;
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        if (port == port_)
            return;
        address = local_address_;
    }
    move_to_port(port, address);
}

int cluster_server::get_port()
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    return port_;
}

std::string cluster_server::get_local_address()
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    return local_address_;
}

int cluster_server::get_listening_port()
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    return listening_socket_ ? listening_socket_->get_local_port() : 0;
}

void cluster_server::set_max_messages(int limit)
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    max_messages_ = limit;
    for (const auto& client : clients_)
        client->set_max_messages(limit);
}

void cluster_server::send_to_all(const std::string& payload)
{
    auto text = std::make_shared<const std::string>(payload + delimiter_);
    // The sends run outside the client lock, which the server's thread takes every millisecond: a peer
    // removed meanwhile still gets this text (it was a peer when the list was copied) and closes when the
    // last copy goes.
    std::vector<std::shared_ptr<peer_socket>> peers;
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        peers = clients_;
    }
    // Sent at once on the caller's thread where the connection takes it: no hand-off to the peer's thread.
    for (const auto& client : peers)
        client->send_now(text);
}

std::vector<std::string> cluster_server::get_client_addresses()
{
    std::lock_guard<std::mutex> lock(address_mutex_);
    return client_addresses_;
}

int cluster_server::get_client_count()
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    return static_cast<int>(clients_.size());
}

bool cluster_server::is_running()
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    return running_;
}

void cluster_server::drop_untrusted()
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    for (size_t i = clients_.size(); i-- > 0;) {
        if (!trust_ || !trust_(clients_[i]->get_peer_address()))
            remove_client(i, "is no longer a host of the cluster");
    }
}

void cluster_server::close_all_connections()
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    close_all_connections_locked();
}

void cluster_server::close_all_connections_locked()
{
    if (!clients_.empty())
        log_info << log_module(cluster_server_detail::module) << "cluster_server (" << port_
                 << "): closing all connections" << log_end();
    clients_.clear();
}

void cluster_server::remove_client(size_t index, const char* reason)
{
    log_info << log_module(cluster_server_detail::module) << "cluster_server (" << port_ << ") : peer \""
             << clients_[index]->get_peer_address() << "\" " << reason << log_end();
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
}

void cluster_server::accept_clients()
{
    std::lock_guard<std::mutex> lock(client_mutex_);
    if (!listening_socket_)
        return;
    for (int i = 0; i < cluster_server_detail::max_accepts_per_turn; ++i) {
        const platform::socket_handle handle = listening_socket_->accept_handle();
        if (handle == platform::invalid_handle)
            return;
        const std::string address = platform::cluster_peer_address(handle);
        if (address.empty() || !trust_ || !trust_(address)) {
            // Counted before the close: a refused peer that sees its connection end finds it counted.
            refused_.fetch_add(1);
            platform::cluster_close_handle(handle);
            if (refused_report_.due(now_ms()))
                log_warning << log_module(cluster_server_detail::module) << "cluster_server (" << port_
                            << ") : refused " << static_cast<unsigned long long>(refused_report_.take_count())
                            << " connection(s), the last from \"" << address
                            << "\": not a host of the cluster directory. Add the host to the cluster's host list "
                               "if it belongs to this installation."
                            << repeated_report_note << log_end();
            continue;
        }
        if (clients_.size() >= options_.max_clients) {
            refused_.fetch_add(1);
            platform::cluster_close_handle(handle);
            if (full_report_.due(now_ms()))
                log_warning << log_module(cluster_server_detail::module) << "cluster_server (" << port_
                            << ") : refused a connection from \"" << address << "\": already serving "
                            << static_cast<unsigned long long>(options_.max_clients) << " peers" << repeated_report_note
                            << log_end();
            continue;
        }
        auto client = std::make_shared<peer_socket>(handle);
        client->set_receive_buffer_size(65535);
        client->set_send_buffer_size(65535);
        client->set_max_messages(max_messages_);
        client->set_delimiter(delimiter_);
        client->set_max_message_bytes(options_.max_peer_message_bytes);
        client->set_socket_mode(1);
        // Cluster messages are small and wait for nothing: Nagle's delay (until the peer's delayed
        // acknowledgement) would add tens of milliseconds to each one.
        client->enable_tcp_no_delay(true);
        log_info << log_module(cluster_server_detail::module) << "cluster_server (" << port_ << ") - accepts new peer "
                 << address << log_end();
        clients_.push_back(std::move(client));
    }
}

void cluster_server::discard_received()
{
    uint64_t count = 0;
    std::string from;
    {
        std::lock_guard<std::mutex> lock(client_mutex_);
        for (const auto& client : clients_) {
            const size_t taken = client->take_received().size();
            if (taken > 0) {
                count += taken;
                from = client->get_peer_address();
            }
        }
    }
    if (count == 0)
        return;
    discarded_.fetch_add(count);
    unreported_discards_ += count;
    if (!discard_report_.due(now_ms()))
        return;
    discard_report_.take_count();
    log_warning << log_module(cluster_server_detail::module) << "cluster_server : discarded "
                << static_cast<unsigned long long>(unreported_discards_)
                << " message(s) sent to the cluster links, the last from \"" << from
                << "\" (the links carry messages only from this server to its peers)" << repeated_report_note
                << log_end();
    unreported_discards_ = 0;
}

void cluster_server::run(void*)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(client_mutex_);
            if (stop_requested_)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t now = now_ms();
        accept_clients();

        {
            std::lock_guard<std::mutex> lock(client_mutex_);
            if (options_.probe_period_ms > 0 &&
                now - last_probe_ms_ > static_cast<uint64_t>(options_.probe_period_ms)) {
                for (size_t i = clients_.size(); i-- > 0;)
                    if (!clients_[i]->probe())
                        remove_client(i, "is shutting down (probe failed)");
                last_probe_ms_ = now;
            }
            for (size_t i = clients_.size(); i-- > 0;)
                if (clients_[i]->is_broken() || clients_[i]->has_peer_closed())
                    remove_client(i, "is shutting down");
        }

        std::vector<std::string> addresses;
        {
            std::lock_guard<std::mutex> lock(client_mutex_);
            addresses.reserve(clients_.size());
            for (const auto& client : clients_)
                addresses.push_back(client->get_peer_address());
        }
        {
            std::lock_guard<std::mutex> lock(address_mutex_);
            client_addresses_.swap(addresses);
        }
        discard_received();
    }
}

} // namespace vesk::socket
