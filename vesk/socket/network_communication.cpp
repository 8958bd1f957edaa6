#include "vesk/socket/network_communication.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/core/string_utils.h"
#include "vesk/socket/linux/socket_platform.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/network_config.h"
#include "vesk/socket/network_log_manager.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/socket/tcp_client_garbage_collector.h"
#include "vesk/system/os_tools.h"
#include "vesk/timing/clock/clocks.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace vesk::socket {

namespace network_communication_detail {

constexpr const char* module = "network.cluster";

network_communication_settings with_cluster_udp_port(int port)
{
    network_communication_settings settings;
    settings.cluster_udp_port = port;
    return settings;
}

std::string config_path_of(const network_communication_settings& settings)
{
    if (!settings.use_config_file)
        return {};
    return settings.config_path.empty() ? network_config::default_path() : settings.config_path;
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The loopback record of the adapter list (the manager always lists it).
network_adapter loopback_adapter()
{
    for (const network_adapter& adapter : network_adapter_manager::instance()->get_adapters())
        if (adapter.address == "127.0.0.1")
            return adapter;
    return network_adapter::from_texts("127.0.0.1", "255.255.255.255", "localhost", "");
}

// Hands the log hosts to the log manager, which forwards log lines to them: this server first, then every
// configured host, inactive when it is not linked both ways.
void publish_to_log_manager(const std::string& own_name, const std::string&,
                            const std::map<std::string, cluster_log_host>& hosts)
{
    active_client_map clients;
    for (const auto& [name, host] : hosts) {
        active_client client;
        client.id_name = name;
        client.display_name = host.display_name;
        client.address = host.address;
        client.port = static_cast<int32_t>(host.port);
        client.inactive = !host.local && host.not_connected;
        client.visible = true;
        client.logs_requested = false;
        clients[name] = client;
    }
    log_manager* log = log_manager::instance();
    log->set_local_server(own_name);
    log->update_active_clients(clients);
}

// The name a host shows in the log window: its display name, or its name when it has none.
std::string display_of(const std::map<std::string, std::string>& displays, const std::string& name)
{
    const auto found = displays.find(name);
    return found == displays.end() || found->second.empty() ? name : found->second;
}

} // namespace network_communication_detail

network_communication::network_communication(int cluster_udp_port)
    : network_communication(network_communication_detail::with_cluster_udp_port(cluster_udp_port))
{
}

network_communication::network_communication(network_communication_settings settings)
    : threading::thread("network_communication"), observable("NETWORK_COMM"), settings_(std::move(settings)),
      config_path_(network_communication_detail::config_path_of(settings_)), tcp_port_(settings_.tcp_port),
      show_control_port_(settings_.show_control_port), udp_port_(settings_.udp_port),
      log_hosts_listener_(network_communication_detail::publish_to_log_manager),
      log_host_timer_(static_cast<int32_t>(std::max<int64_t>(settings_.log_host_period_ms, 1)), settings_.clock)
{
    own_host_name_ = string_utils::to_lower(settings_.host_name.empty() ? system::system_tools::get_computer_name()
                                                                        : settings_.host_name);
    if (own_host_name_.empty())
        own_host_name_ = "localhost";

    hovrane_socket_ = std::make_unique<socket_udp>(1);
    show_control_server_ = std::make_unique<tcp_server>(settings_.show_control_port);
    cluster_server::options server_options;
    server_options.max_messages = settings_.max_peer_messages;
    server_options.max_clients = settings_.max_cluster_peers;
    server_options.clock = settings_.clock;
    // Until an adapter is selected the cluster server listens on the loopback only.
    cluster_server_ = std::make_unique<cluster_server>(
        settings_.first_tcp_port, "127.0.0.1", validity_token,
        [this](const std::string& address) { return is_trusted_peer(address); }, server_options);

    create_udp_sockets();
    read_network_config();

    network_adapter adapter;
    bool found = false;
    if (settings_.network_id != 0) {
        found = network_adapter_manager::instance()->find_adapter(settings_.network_id, adapter);
        if (!found)
            log_error << log_module(network_communication_detail::module)
                      << "network_communication : no network adapter has the network id "
                      << uint_to_ip(settings_.network_id)
                      << "; the cluster runs on the loopback adapter. Choose an existing adapter (\"-subnet\")."
                      << log_end();
    }
    if (!found)
        adapter = network_communication_detail::loopback_adapter();
    select_adapter(adapter);
    register_host(own_host_name_, adapter.address, own_host_name_);

    cluster_server_->set_max_messages(settings_.max_peer_messages);
    show_control_server_->set_delimiter("\n");
    show_control_server_->set_probe_period(1000);
    show_control_server_->set_max_gathered_messages(settings_.max_show_control_lines);
    show_control_server_->set_max_clients(settings_.max_show_control_clients);
    show_control_server_->set_idle_timeout_ms(settings_.show_control_idle_timeout_ms);
    show_control_server_->set_max_message_bytes(settings_.max_show_control_line_bytes);
    show_control_server_->set_max_buffered_bytes(settings_.show_control_buffer_bytes);
    show_control_server_->set_arrival_callback([this] { notify_arrival(); });

    log_host_timer_.set_callback([this] { publish_log_hosts(); });
    log_host_timer_.start_timer();
}

network_communication::~network_communication()
{
    const int64_t start_ms = timing::get_time_ms();
    log_info << log_module(network_communication_detail::module) << "Network Communication V3 : shutting down\n"
             << log_end();
    set_arrival_listener({});
    running_.store(false);
    {
        std::lock_guard<std::mutex> lock(wake_mutex_);
        wake_.notify_all();
    }
    if (thread_launched_.load())
        join();
    stopped_.store(true);
    log_host_timer_.stop_timer();

    log_info << log_module(network_communication_detail::module)
             << "Network Communication V3 : closing all TCP connection\n"
             << log_end();
    {
        std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
        for (auto& [name, client] : link_clients_)
            client->stop(false);
        link_clients_.clear();
        link_keys_.clear();
        handlers_.clear();
        pending_messages_.clear();
    }
    log_info << log_module(network_communication_detail::module) << "Network Communication V3 : TCP connection closed\n"
             << log_end();
    log_info << log_module(network_communication_detail::module)
             << "network_com::destructor duration: " << static_cast<double>(timing::get_time_ms() - start_ms) / 1000.0
             << " sec\n"
             << log_end();

    hovrane_socket_.reset();
    {
        annotated_lock lock(udp_mutex_);
        show_control_socket_.reset();
        cluster_receive_socket_.reset();
        cluster_send_socket_.reset();
    }
    annotated_lock lock(servers_mutex_);
    cluster_server_.reset();
    show_control_server_.reset();
}

uint64_t network_communication::now_ms() const
{
    return settings_.clock ? settings_.clock() : timing::get_milliseconds64();
}

// --- life and identity ---

void network_communication::start(bool enabled)
{
    enabled_.store(enabled);
    if (thread_launched_.exchange(true))
        return;
    stopped_.store(false);
    running_.store(true);
    tell_network_log();
    threading::thread::start(nullptr);
    // The thread reads the settings file again and makes the first link clients before it is counted as
    // started; give it a moment, as the application expects the clients to exist afterwards.
    for (int i = 0; i < 100 && !started_.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

uint32_t network_communication::get_network_id()
{
    annotated_lock lock(state_mutex_);
    return network_id_;
}

bool network_communication::find_adapter(uint32_t network_id, network_adapter& out)
{
    if (network_id != 0 && network_adapter_manager::instance()->find_adapter(network_id, out))
        return true;
    // The loopback record chosen when nothing was set is always there, listed or not.
    if (network_id != 0 && network_id == adapter_.network_id && adapter_.address == "127.0.0.1") {
        out = adapter_;
        return true;
    }
    return false;
}

void network_communication::set_network_id(uint32_t id)
{
    if (id == 0 || id == get_network_id())
        return;
    network_adapter adapter;
    if (!network_adapter_manager::instance()->find_adapter(id, adapter))
        return;
    select_adapter(adapter);
}

void network_communication::select_adapter(const network_adapter& adapter)
{
    {
        annotated_lock lock(state_mutex_);
        if (adapter.network_id == network_id_)
            return;
        adapter_ = adapter;
        own_address_ = adapter.address;
        cluster_address_ = adapter.broadcast;
        network_id_ = adapter.network_id;
        // Announcements cannot move this server's own entry; a new adapter does.
        if (name_to_address_.count(own_host_name_) != 0)
            bind_host(own_host_name_, own_address_, name_to_display_[own_host_name_], now_ms());
    }
    log_info << log_module(network_communication_detail::module) << "network_communication : cluster on "
             << adapter.address << " (" << adapter.description << ") as \"" << get_own_host_name() << "\"" << log_end();
    // Released the state lock first: the clients lock comes before it.
    reset_connections();
    if (thread_launched_.load())
        tell_network_log();
}

void network_communication::set_network_log(network_log_manager* network_log)
{
    std::lock_guard<std::mutex> lock(listener_mutex_);
    network_log_ = network_log;
}

void network_communication::tell_network_log()
{
    const std::string address = get_own_address();
    std::lock_guard<std::mutex> lock(listener_mutex_);
    if (network_log_)
        network_log_->set_interface(address);
}

std::string network_communication::get_own_address()
{
    annotated_lock lock(state_mutex_);
    return own_address_;
}

std::string network_communication::get_own_host_name()
{
    annotated_lock lock(state_mutex_);
    return own_host_name_;
}

std::string network_communication::get_cluster_address()
{
    annotated_lock lock(state_mutex_);
    return cluster_address_;
}

void network_communication::give_up_link_client(std::unique_ptr<tcp_client> client)
{
    // The owner no longer reads it; the collector deletes it on its own thread, so that waiting for the
    // client's thread never blocks us.
    if (client)
        client->set_read_by_owner(nullptr, 0);
    tcp_client_garbage_collector::instance()->add(std::move(client));
}

void network_communication::reset_connections()
{
    {
        std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
        for (auto& [name, client] : link_clients_)
            give_up_link_client(std::move(client));
        link_clients_.clear();
        link_keys_.clear();
    }
    const std::string own_address = get_own_address();
    const int tcp_port = get_tcp_port();
    {
        annotated_lock lock(servers_mutex_);
        cluster_server_->move_to_port(tcp_port, own_address);
        // The show-control server listens on every interface, so a new adapter changes nothing for it but
        // its controllers, which are dropped. Moving it to the port it listens on would open the new
        // listening socket while the old one still holds the port.
        const int show_control_port = show_control_port_.load();
        if (show_control_server_->get_port() == show_control_port)
            show_control_server_->close_all_connections();
        else
            show_control_server_->move_to_port(show_control_port);
    }
    {
        annotated_lock lock(udp_mutex_);
        apply_udp_mode_locked(applied_udp_mode_ == udp_mode::multicast);
    }
    annotated_lock lock(state_mutex_);
    outgoing_connected_.clear();
    incoming_connected_.clear();
}

// --- host directory ---

bool network_communication::is_configured(const std::string& lower_name)
{
    return network_communication_detail::contains(hosts_list_, lower_name);
}

void network_communication::add_host(const std::string& name)
{
    const std::string lower = string_utils::to_lower(name);
    if (lower.empty())
        return;
    annotated_lock lock(state_mutex_);
    if (!network_communication_detail::contains(hosts_list_, lower))
        hosts_list_.push_back(lower);
}

void network_communication::remove_host(const std::string& name)
{
    const std::string lower = string_utils::to_lower(name);
    annotated_lock lock(state_mutex_);
    hosts_list_.erase(std::remove(hosts_list_.begin(), hosts_list_.end(), lower), hosts_list_.end());
}

void network_communication::clear_hosts_list()
{
    annotated_lock lock(state_mutex_);
    hosts_list_.clear();
}

std::vector<std::string> network_communication::get_hosts_list()
{
    annotated_lock lock(state_mutex_);
    return hosts_list_;
}

void network_communication::register_host(const std::string& name, const std::string& address,
                                          const std::string& display_name)
{
    const std::string lower = string_utils::to_lower(name);
    if (lower.empty())
        return;
    const uint64_t now = now_ms();
    annotated_lock lock(state_mutex_);
    // The cluster links follow a configured host's address and the cluster server trusts it: a datagram,
    // which anyone can send, must not move it. This server is never moved by one either.
    const bool kept = lower == own_host_name_ || is_configured(lower);
    const auto previous = name_to_address_.find(lower);
    const bool moves = previous != name_to_address_.end() && !previous->second.empty() && previous->second != address;
    if (moves && kept) {
        if (kept_address_report_.due(now))
            log_warning << log_module(network_communication_detail::module) << "network_communication : "
                        << static_cast<unsigned long long>(kept_address_report_.take_count())
                        << " announcement(s) of a configured host or of this server at another address "
                        << "ignored, the last: \"" << lower << "\" at " << address << ", registered at "
                        << previous->second
                        << ". If the host really moved, restart this server, or remove the host from the list "
                        << "and add it again once it is heard of at its new address." << repeated_report_note
                        << log_end();
        return;
    }
    const bool known = previous != name_to_address_.end() || last_seen_.count(lower) != 0;
    if (!known && !kept && name_to_address_.size() >= settings_.max_registered_hosts) {
        if (directory_full_report_.due(now))
            log_warning << log_module(network_communication_detail::module)
                        << "network_communication : the host directory is full ("
                        << static_cast<unsigned long long>(settings_.max_registered_hosts) << " hosts); "
                        << static_cast<unsigned long long>(directory_full_report_.take_count())
                        << " announcement(s) of unknown hosts ignored, the last from \"" << lower << "\" at " << address
                        << repeated_report_note << log_end();
        return;
    }
    if (moves && moved_host_report_.due(now))
        log_info << log_module(network_communication_detail::module)
                 << "network_communication : " << static_cast<unsigned long long>(moved_host_report_.take_count())
                 << " host(s) moved to another address, the last: \"" << lower << "\" from " << previous->second
                 << " to " << address << repeated_report_note << log_end();
    bind_host(lower, address, display_name, now);
}

void network_communication::bind_host(const std::string& lower, const std::string& address,
                                      const std::string& display_name, uint64_t now)
{
    // The address this name had before no longer leads to it.
    const auto previous = name_to_address_.find(lower);
    if (previous != name_to_address_.end() && previous->second != address) {
        const auto back = address_to_name_.find(previous->second);
        if (back != address_to_name_.end() && back->second == lower)
            address_to_name_.erase(back);
    }
    name_to_address_[lower] = address;
    if (!address.empty()) {
        // An address registered for a configured host (or this server) keeps leading to it: otherwise
        // another name announced from there would make the cluster server distrust that host.
        const auto owner = address_to_name_.find(address);
        const bool owned_by_kept = owner != address_to_name_.end() && owner->second != lower &&
                                   (owner->second == own_host_name_ || is_configured(owner->second)) &&
                                   address_of(owner->second) == address;
        if (!owned_by_kept)
            address_to_name_[address] = lower;
    }
    name_to_display_[lower] = display_name;
    last_seen_[lower] = now;
}

std::string network_communication::resolve_host(const std::string& name)
{
    const std::string lower = string_utils::to_lower(name);
    annotated_lock lock(state_mutex_);
    return address_of(lower);
}

std::string network_communication::address_of(const std::string& lower_name)
{
    const auto found = name_to_address_.find(lower_name);
    return found == name_to_address_.end() ? std::string() : found->second;
}

std::string network_communication::get_host_name(const std::string& name)
{
    annotated_lock lock(state_mutex_);
    const auto found = name_to_display_.find(name);
    return found == name_to_display_.end() ? name : found->second;
}

std::string network_communication::get_host_name_by_address(const std::string& address)
{
    annotated_lock lock(state_mutex_);
    const auto name = address_to_name_.find(address);
    if (name == address_to_name_.end())
        return address;
    const auto display = name_to_display_.find(name->second);
    return display == name_to_display_.end() ? name->second : display->second;
}

std::vector<std::string> network_communication::get_alive_hosts()
{
    annotated_lock lock(state_mutex_);
    std::vector<std::string> names;
    names.reserve(last_seen_.size());
    for (const auto& [name, time] : last_seen_)
        names.push_back(name);
    return names;
}

std::vector<std::string> network_communication::get_active_hosts()
{
    if (paused_.load())
        return {};
    annotated_lock lock(state_mutex_);
    return outgoing_connected_;
}

std::vector<std::string> network_communication::get_incoming_hosts()
{
    if (paused_.load())
        return {};
    annotated_lock lock(state_mutex_);
    return incoming_connected_;
}

bool network_communication::is_trusted_peer(const std::string& address)
{
    if (address.empty())
        return false;
    annotated_lock lock(state_mutex_);
    // This machine is always part of its own cluster.
    if (address == own_address_)
        return true;
    const auto name = address_to_name_.find(address);
    if (name == address_to_name_.end() || !network_communication_detail::contains(hosts_list_, name->second))
        return false;
    const auto registered = name_to_address_.find(name->second);
    return registered != name_to_address_.end() && registered->second == address;
}

// --- messages over the cluster links ---

void network_communication::send(const std::string& payload)
{
    if (paused_.load())
        return;
    annotated_lock lock(servers_mutex_);
    if (cluster_server_)
        cluster_server_->send_to_all(payload);
}

void network_communication::send_message(uint32_t type, const std::string& payload)
{
    std::string message(4, '\0');
    for (int i = 0; i < 4; ++i)
        message[static_cast<size_t>(i)] = static_cast<char>((type >> (8 * i)) & 0xffu);
    message += payload;
    send(message);
}

void network_communication::set_handler(uint32_t type, message_handler handler)
{
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    handlers_[type] = std::move(handler);
}

void network_communication::remove_handler(uint32_t type)
{
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    handlers_.erase(type);
}

int network_communication::get_link_wait_handle() const
{
    return link_owner_watched_.handle();
}

void network_communication::set_links_read_by_owner(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    if (on && !link_owner_watched_.is_open())
        return; // no set to wait on: the clients' threads keep reading
    links_read_by_owner_ = on;
    for (auto& [name, client] : link_clients_)
        client->set_read_by_owner(on ? &link_owner_watched_ : nullptr, link_keys_[name]);
}

void network_communication::serve_links_for_owner()
{
    if (!links_read_by_owner_)
        return;
    link_owner_watched_.wait(link_owner_events_, 0);
    if (link_owner_events_.empty())
        return;
    for (auto& [name, client] : link_clients_) {
        const uint64_t key = link_keys_[name];
        for (const platform::readiness_set::event& event : link_owner_events_)
            if (event.key == key) {
                client->serve_for_owner();
                break;
            }
    }
}

std::vector<std::string> network_communication::get_tcp_messages()
{
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    serve_links_for_owner();
    route_client_messages();
    std::vector<std::string> taken;
    taken.swap(pending_messages_);
    pending_senders_.clear();
    return taken;
}

std::vector<network_communication::peer_message> network_communication::take_peer_messages()
{
    std::vector<peer_message> taken;
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    serve_links_for_owner();
    route_client_messages();
    taken.reserve(pending_messages_.size());
    for (size_t i = 0; i < pending_messages_.size(); ++i)
        taken.push_back({std::move(pending_messages_[i]), std::move(pending_senders_[i].first),
                         std::move(pending_senders_[i].second)});
    pending_messages_.clear();
    pending_senders_.clear();
    return taken;
}

void network_communication::keep_pending(std::string&& message, const std::string& host, const std::string& address)
{
    pending_messages_.push_back(std::move(message));
    pending_senders_.emplace_back(host, address);
    if (pending_messages_.size() <= settings_.max_pending_messages)
        return;
    const size_t excess = pending_messages_.size() - settings_.max_pending_messages;
    pending_messages_.erase(pending_messages_.begin(), pending_messages_.begin() + static_cast<std::ptrdiff_t>(excess));
    pending_senders_.erase(pending_senders_.begin(), pending_senders_.begin() + static_cast<std::ptrdiff_t>(excess));
    unreported_pending_drops_ += excess;
    if (pending_drop_report_.due(now_ms())) {
        pending_drop_report_.take_count();
        log_warning << log_module(network_communication_detail::module)
                    << "network_communication : " << static_cast<unsigned long long>(unreported_pending_drops_)
                    << " cluster message(s) dropped: no one took them (at most "
                    << static_cast<unsigned long long>(settings_.max_pending_messages) << " are kept)"
                    << repeated_report_note << log_end();
        unreported_pending_drops_ = 0;
    }
}

// --- settings ---

void network_communication::set_tcp_port(int port, bool retarget)
{
    {
        annotated_lock lock(state_mutex_);
        tcp_port_ = port;
    }
    {
        annotated_lock lock(servers_mutex_);
        if (cluster_server_)
            cluster_server_->set_port(port);
    }
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    if (retarget) {
        for (auto& [name, client] : link_clients_)
            client->set_port(port, false);
        return;
    }
    for (auto& [name, client] : link_clients_)
        give_up_link_client(std::move(client));
    link_clients_.clear();
    link_keys_.clear();
}

int network_communication::get_tcp_port()
{
    annotated_lock lock(state_mutex_);
    return tcp_port_;
}

void network_communication::set_paused(bool paused)
{
    paused_.store(paused);
}

// --- the cycle ---

void network_communication::before_run()
{
    read_network_config();
    update_clients();
    started_.store(true);
}

void network_communication::run(void*)
{
    const auto period = std::chrono::milliseconds(std::max<int64_t>(settings_.cycle_period_ms, 1));
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(wake_mutex_);
            wake_.wait_for(lock, period, [this] { return !running_.load(); });
        }
        if (!running_.load())
            break;
        if (enabled_.load() && !paused_.load())
            run_cycle();
    }
    stopped_.store(true);
}

void network_communication::run_cycle()
{
    update_clients();
    update_connected_hosts();
    route_client_messages();
    expire_hosts();
    annotated_lock lock(servers_mutex_);
    // A host removed from the list (or moved to another address) no longer receives the cluster's messages.
    cluster_server_->drop_untrusted();
}

void network_communication::update_clients()
{
    std::vector<std::string> hosts;
    std::string own_name;
    int port = 0;
    {
        annotated_lock lock(state_mutex_);
        hosts = hosts_list_;
        own_name = own_host_name_;
        port = tcp_port_;
    }
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    for (auto it = link_clients_.begin(); it != link_clients_.end();) {
        if (network_communication_detail::contains(hosts, it->first)) {
            ++it;
            continue;
        }
        give_up_link_client(std::move(it->second));
        link_keys_.erase(it->first);
        it = link_clients_.erase(it);
    }
    for (const std::string& name : hosts) {
        if (!enabled_.load() && thread_launched_.load())
            return;
        if (name == own_name)
            continue;
        const std::string address = resolve_host(name);
        if (address.empty())
            continue;
        const auto existing = link_clients_.find(name);
        if (existing != link_clients_.end()) {
            // The host announced itself at another address: follow it.
            if (existing->second->get_host() != address)
                existing->second->set_address(address, false);
            continue;
        }
        auto client = std::make_unique<tcp_client>(address, port, validity_token);
        client->set_line_mode(false);
        client->set_max_received(settings_.max_link_received);
        client->set_max_message_bytes(settings_.max_link_message_bytes);
        client->set_arrival_callback([this] { notify_arrival(); });
        const uint64_t key = ++next_link_key_;
        if (links_read_by_owner_)
            client->set_read_by_owner(&link_owner_watched_, key);
        link_keys_[name] = key;
        link_clients_[name] = std::move(client);
    }
}

void network_communication::update_connected_hosts()
{
    std::vector<std::string> addresses;
    {
        annotated_lock lock(servers_mutex_);
        addresses = cluster_server_->get_client_addresses();
    }
    std::vector<std::string> incoming;
    {
        annotated_lock lock(state_mutex_);
        for (const std::string& address : addresses) {
            const auto name = address_to_name_.find(address);
            if (name != address_to_name_.end() && !network_communication_detail::contains(incoming, name->second))
                incoming.push_back(name->second);
        }
    }
    std::vector<std::string> outgoing;
    {
        std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
        const size_t count = link_clients_.size();
        for (auto& [name, client] : link_clients_) {
            if (!running_.load() && thread_launched_.load())
                return;
            if (link_clients_.size() != count)
                return;
            if (client->is_alive())
                outgoing.push_back(name);
        }
    }
    annotated_lock lock(state_mutex_);
    outgoing_connected_.swap(outgoing);
    incoming_connected_.swap(incoming);
}

void network_communication::route_client_messages()
{
    std::lock_guard<std::recursive_mutex> lock(clients_mutex_);
    for (auto& [name, client] : link_clients_) {
        std::vector<std::string> messages;
        client->take_received(messages);
        if (messages.empty() || paused_.load())
            continue;
        const std::string address = resolve_host(name);
        for (std::string& message : messages) {
            if (message.size() < 5) {
                keep_pending(std::move(message), name, address);
                continue;
            }
            uint32_t type = 0;
            for (int i = 3; i >= 0; --i)
                type = (type << 8) | static_cast<unsigned char>(message[static_cast<size_t>(i)]);
            const auto handler = handlers_.find(type);
            if (handler == handlers_.end() || !handler->second) {
                keep_pending(std::move(message), name, address);
                continue;
            }
            try {
                handler->second(message.substr(4), name, address);
            } catch (const std::exception& error) {
                log_error << log_module(network_communication_detail::module)
                          << "network_communication : the handler of message type " << type
                          << " failed : " << error.what() << log_end();
            } catch (...) {
                log_error << log_module(network_communication_detail::module)
                          << "network_communication : the handler of message type " << type << " failed" << log_end();
            }
        }
    }
}

void network_communication::expire_hosts()
{
    if (liveness_timeout_ms_ < 0)
        liveness_timeout_ms_ = static_cast<int64_t>(settings_.liveness_cycles) * settings_.cycle_period_ms;
    const uint64_t now = now_ms();
    const uint64_t timeout = static_cast<uint64_t>(liveness_timeout_ms_);
    annotated_lock lock(state_mutex_);
    for (auto it = last_seen_.begin(); it != last_seen_.end();) {
        if (now <= it->second || now - it->second <= timeout) {
            ++it;
            continue;
        }
        const std::string name = it->first;
        it = last_seen_.erase(it);
        if (name == own_host_name_ || network_communication_detail::contains(hosts_list_, name))
            continue;
        // Hosts of other installations are forgotten with their liveness, so announcements cannot fill
        // the directory.
        const auto address = name_to_address_.find(name);
        if (address != name_to_address_.end()) {
            const auto back = address_to_name_.find(address->second);
            if (back != address_to_name_.end() && back->second == name)
                address_to_name_.erase(back);
            name_to_address_.erase(address);
        }
        name_to_display_.erase(name);
    }
}

// --- waking the owner ---

void network_communication::set_arrival_listener(std::function<void()> listener)
{
    const bool wanted = static_cast<bool>(listener);
    {
        std::lock_guard<std::mutex> lock(arrival_mutex_);
        arrival_listener_ = std::move(listener);
    }
    if (wanted && !datagram_watch_running_.exchange(true)) {
        auto wake = std::make_shared<platform::wake_event>();
        datagram_watch_wake_ = wake;
        datagram_watcher_ = std::thread([this] { watch_datagrams(); });
    } else if (!wanted && datagram_watch_running_.exchange(false)) {
        static_cast<platform::wake_event*>(datagram_watch_wake_.get())->signal();
        datagram_watcher_.join();
        datagram_watch_wake_.reset();
    }
}

void network_communication::notify_arrival()
{
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(arrival_mutex_);
        listener = arrival_listener_;
    }
    if (listener)
        listener();
}

network_communication::datagram_watch_entry network_communication::current_datagram_entry(unsigned channel)
{
    socket_udp* udp = channel == channel_cluster        ? cluster_receive_socket_.get()
                      : channel == channel_show_control ? show_control_socket_.get()
                                                        : hovrane_socket_.get();
    datagram_watch_entry entry;
    if (udp == nullptr || udp->get_handle() == platform::invalid_handle)
        return entry;
    entry.socket = udp;
    entry.handle = udp->get_handle();
    entry.port = udp->get_bound_port();
    return entry;
}

void network_communication::rearm_datagram_watch(unsigned channels)
{
    unsigned needed = 0;
    for (unsigned index = 0; index < 3; ++index) {
        const unsigned channel = 1u << index;
        if ((channels & channel) != 0 && !(datagram_watched_[index] == current_datagram_entry(channel)))
            needed |= channel;
    }
    if (needed == 0)
        return;
    datagram_rearm_.fetch_or(needed);
    if (datagram_watch_running_.load())
        if (auto* wake = static_cast<platform::wake_event*>(datagram_watch_wake_.get()))
            wake->signal();
}

void network_communication::watch_datagrams()
{
    // Level-triggered readiness: a socket that woke the owner is left out of the set until the owner has read
    // it, otherwise the unread datagram would wake again at once, for ever.
    auto* wake = static_cast<platform::wake_event*>(datagram_watch_wake_.get());
    platform::readiness_set watched;
    constexpr uint64_t wake_key = 8;
    watched.watch(wake->handle(), wake_key, true, false);
    // By channel bit: the handle watched now (invalid when none).
    std::map<unsigned, platform::socket_handle> handles;
    datagram_rearm_.store(channel_all);
    std::vector<platform::readiness_set::event> events;
    while (datagram_watch_running_.load()) {
        const unsigned rearm = datagram_rearm_.exchange(0);
        if (rearm != 0) {
            // Under the UDP lock, which every read of these sockets holds: a read may bind a socket anew
            // (closing its old handle), and a handle must not be closed while it is put into the set.
            annotated_lock lock(udp_mutex_);
            for (unsigned index = 0; index < 3; ++index) {
                const unsigned channel = 1u << index;
                if ((rearm & channel) == 0)
                    continue;
                const datagram_watch_entry entry = current_datagram_entry(channel);
                const auto old = handles.find(channel);
                if (old != handles.end() && old->second != platform::invalid_handle)
                    watched.forget(old->second);
                handles[channel] = entry.handle;
                if (entry.handle != platform::invalid_handle)
                    watched.watch(entry.handle, channel, true, false);
                datagram_watched_[index] = entry;
            }
        }
        watched.wait(events, 1000);
        bool arrived = false;
        {
            annotated_lock lock(udp_mutex_);
            for (const auto& event : events) {
                if (event.key == wake_key) {
                    wake->clear();
                    continue;
                }
                const auto found = handles.find(static_cast<unsigned>(event.key));
                if (found != handles.end() && found->second != platform::invalid_handle) {
                    watched.forget(found->second);
                    found->second = platform::invalid_handle;
                    for (unsigned index = 0; index < 3; ++index)
                        if (found->first == (1u << index))
                            datagram_watched_[index] = {};
                    arrived = arrived || event.readable;
                }
            }
        }
        if (arrived)
            notify_arrival();
    }
    // A watcher started later sets everything afresh.
    annotated_lock lock(udp_mutex_);
    for (datagram_watch_entry& entry : datagram_watched_)
        entry = {};
}

// --- log hosts ---

std::map<std::string, cluster_log_host> network_communication::get_log_hosts()
{
    annotated_lock lock(state_mutex_);
    std::map<std::string, cluster_log_host> hosts;
    cluster_log_host own;
    own.display_name = network_communication_detail::display_of(name_to_display_, own_host_name_);
    own.address = own_address_;
    own.port = static_cast<uint32_t>(settings_.log_port);
    own.local = true;
    hosts[own_host_name_] = own;
    for (const std::string& name : hosts_list_) {
        if (name == own_host_name_)
            continue;
        cluster_log_host host;
        host.display_name = network_communication_detail::display_of(name_to_display_, name);
        const auto address = name_to_address_.find(name);
        if (address != name_to_address_.end())
            host.address = address->second;
        host.port = static_cast<uint32_t>(settings_.log_port);
        host.not_connected = !network_communication_detail::contains(outgoing_connected_, name) ||
                             !network_communication_detail::contains(incoming_connected_, name);
        hosts[name] = host;
    }
    return hosts;
}

void network_communication::set_log_hosts_listener(log_hosts_listener listener)
{
    std::lock_guard<std::mutex> lock(listener_mutex_);
    log_hosts_listener_ = std::move(listener);
}

void network_communication::publish_log_hosts()
{
    const auto hosts = get_log_hosts();
    const std::string own_name = get_own_host_name();
    const std::string own_address = get_own_address();
    log_hosts_listener listener;
    {
        std::lock_guard<std::mutex> lock(listener_mutex_);
        listener = log_hosts_listener_;
    }
    if (listener)
        listener(own_name, own_address, hosts);
}

// --- ports for tests and tools ---

int network_communication::get_cluster_listening_port()
{
    annotated_lock lock(servers_mutex_);
    return cluster_server_ ? cluster_server_->get_listening_port() : 0;
}

int network_communication::get_show_control_listening_port()
{
    annotated_lock lock(servers_mutex_);
    return show_control_server_ ? show_control_server_->get_listening_port() : 0;
}

uint64_t network_communication::get_refused_peer_count()
{
    annotated_lock lock(servers_mutex_);
    return cluster_server_ ? cluster_server_->get_refused_count() : 0;
}

} // namespace vesk::socket
