// Cluster datagrams, the show-control entry points and the Hovrane tool channel of network_communication.

#include "vesk/socket/network_communication.h"

#include "vesk/core/assert.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/log_stream.h"
#include "vesk/socket/cluster_datagram.h"
#include "vesk/timing/clock/clocks.h"

#include <exception>

namespace vesk::socket {

namespace network_communication_channels_detail {

// One time stamp for the whole process, as the adapter can go missing for every object at once.
report_limiter& missing_adapter_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

void log_exception(const char* operation, const std::exception* error)
{
    std::string text = std::string("Exception during network_communication::") + operation + "()";
    if (error)
        text += std::string(" : ") + error->what();
    log_error << text << log_end();
}

} // namespace network_communication_channels_detail

void network_communication::create_udp_sockets()
{
    annotated_lock lock(udp_mutex_);
    create_udp_sockets_locked();
}

void network_communication::apply_udp_mode(bool multicast)
{
    annotated_lock lock(udp_mutex_);
    apply_udp_mode_locked(multicast);
}

void network_communication::sync_udp_mode()
{
    annotated_lock lock(udp_mutex_);
    sync_udp_mode_locked();
}

void network_communication::create_udp_sockets_locked()
{
    cluster_send_socket_ = std::make_unique<socket_udp>(1);
    cluster_receive_socket_ = std::make_unique<socket_udp>(1);
    cluster_receive_socket_->set_socket_shared(true);
    show_control_socket_ = std::make_unique<socket_udp>(1);
    show_control_socket_->set_socket_shared(true);
    // The datagram watcher watches the new sockets.
    rearm_datagram_watch(channel_all);
}

void network_communication::apply_udp_mode_locked(bool multicast)
{
    annotated_lock lock(state_mutex_);
    network_adapter adapter;
    if (!find_adapter(network_id_, adapter)) {
        auto& report = network_communication_channels_detail::missing_adapter_report();
        if (report.due(now_ms())) {
            report.take_count();
            log_error << log_module("global")
                      << "network_communication : failed to find a network adapter for network id : "
                      << static_cast<unsigned long long>(network_id_) << ". Expect connection problems"
                      << repeated_report_note << log_end();
        }
        return;
    }
    create_udp_sockets_locked();
    // Every datagram leaves through the selected adapter, never through the system's default route, and
    // from its address: receivers register a host at the address its announcement came from.
    cluster_send_socket_->bind(0, adapter.address);
    cluster_send_socket_->set_multicast_interface(adapter.address);
    show_control_socket_->set_multicast_interface(adapter.address);
    if (multicast) {
        cluster_address_ = multicast_group;
        cluster_receive_socket_->set_multicast_interface(adapter.address);
        cluster_receive_socket_->bind(settings_.cluster_udp_port, "");
        cluster_receive_socket_->join_multicast_group(multicast_group, adapter.address);
    } else {
        cluster_receive_socket_->leave_multicast_group(multicast_group, adapter.address);
        cluster_address_ = adapter.broadcast;
    }
}

void network_communication::sync_udp_mode_locked()
{
    const bool multicast = config_singleton::get_menu_setting(multicast_setting);
    const udp_mode wanted = multicast ? udp_mode::multicast : udp_mode::broadcast;
    if (applied_udp_mode_ == wanted)
        return;
    apply_udp_mode_locked(multicast);
    applied_udp_mode_ = wanted;
}

network_communication::udp_mode network_communication::get_applied_udp_mode()
{
    annotated_lock lock(udp_mutex_);
    return applied_udp_mode_;
}

void network_communication::send_udp_message(const std::string& text)
{
    if (paused_.load())
        return;
    try {
        annotated_lock lock(udp_mutex_);
        sync_udp_mode_locked();
        const std::string address = get_cluster_address();
        cluster_send_socket_->send_string(text, settings_.cluster_udp_port, address);
    } catch (const std::exception& error) {
        network_communication_channels_detail::log_exception("send_udp_message", &error);
    } catch (...) {
        network_communication_channels_detail::log_exception("send_udp_message", nullptr);
    }
}

void network_communication::read_datagrams(socket_udp& udp, int port, const std::string& local_address,
                                           const std::function<void(std::string&&, const std::string&)>& take)
{
    for (size_t i = 0; i < settings_.max_datagrams_per_call; ++i) {
        std::string data;
        const int received = udp.receive(data, port, "", -1, local_address);
        if (received < 0)
            break; // nothing more waiting
        // An empty datagram is read past, so that empty ones cannot hold back the rest. A reported failure
        // also gives 0; the bound ends the turn then.
        if (received > 0)
            take(std::move(data), udp.get_peer_ip());
    }
}

void network_communication::queue_datagram(std::deque<std::string>& queue, std::string&& text, report_limiter& drops,
                                           const char* channel)
{
    queue.push_back(std::move(text));
    if (queue.size() <= settings_.max_queued_datagrams)
        return;
    queue.pop_front();
    if (drops.due(now_ms()))
        log_warning << log_module("network.cluster")
                    << "network_communication : " << static_cast<unsigned long long>(drops.take_count()) << " "
                    << channel << " datagram(s) dropped: they came faster than they were taken (at most "
                    << static_cast<unsigned long long>(settings_.max_queued_datagrams) << " are kept)"
                    << repeated_report_note << log_end();
}

std::string network_communication::get_udp_message()
{
    std::string sender;
    return get_udp_message(sender);
}

std::string network_communication::get_udp_message(std::string& sender_out)
{
    sender_out.clear();
    try {
        annotated_lock lock(udp_mutex_);
        sync_udp_mode_locked();
        const bool paused = paused_.load();
        read_datagrams(*cluster_receive_socket_, settings_.cluster_udp_port, "",
                       [&](std::string&& data, const std::string& sender) {
                           if (paused)
                               return;
                           // Registered as soon as read, so a host stays known through a burst; at the
                           // address the datagram came from, whatever address its text claims.
                           for (const auto& announcement : cluster_datagram::parse(data))
                               register_host(announcement.name, sender, announcement.name);
                           queue_datagram(cluster_datagrams_, std::move(data), cluster_queue_report_, "cluster");
                           cluster_datagram_senders_.push_back(sender);
                           while (cluster_datagram_senders_.size() > cluster_datagrams_.size())
                               cluster_datagram_senders_.pop_front();
                       });
        rearm_datagram_watch(channel_cluster);
        if (paused) {
            cluster_datagrams_.clear();
            cluster_datagram_senders_.clear();
        }
        if (cluster_datagrams_.empty())
            return {};
        std::string text = std::move(cluster_datagrams_.front());
        cluster_datagrams_.pop_front();
        if (!cluster_datagram_senders_.empty()) {
            sender_out = std::move(cluster_datagram_senders_.front());
            cluster_datagram_senders_.pop_front();
        }
        return text;
    } catch (const std::exception& error) {
        network_communication_channels_detail::log_exception("get_udp_message", &error);
    } catch (...) {
        network_communication_channels_detail::log_exception("get_udp_message", nullptr);
    }
    return {};
}

std::vector<std::string> network_communication::get_show_control_messages()
{
    show_control_server_->serve_for_owner();
    std::vector<std::string> messages = show_control_server_->take_messages();
    try {
        annotated_lock lock(udp_mutex_);
        read_datagrams(*show_control_socket_, show_control_port_.load(), "",
                       [&](std::string&& data, const std::string&) { messages.push_back(std::move(data)); });
        rearm_datagram_watch(channel_show_control);
    } catch (const std::exception& error) {
        network_communication_channels_detail::log_exception("get_show_control_udp_message", &error);
    } catch (...) {
        network_communication_channels_detail::log_exception("get_show_control_udp_message", nullptr);
    }
    return messages;
}

int network_communication::get_show_control_wait_handle() const
{
    return show_control_server_ ? show_control_server_->owner_wait_handle() : -1;
}

void network_communication::set_show_control_read_by_owner(bool on)
{
    show_control_server_->set_read_by_owner(on);
}

void network_communication::send_show_control_reply(const std::string& text)
{
    // The TCP clients first: they wait for the answer; the datagram copy goes to the cluster's show-control
    // port, which no datagram can reach when it is 0 (a port chosen by the system).
    show_control_server_->send_to_all(text);
    if (const int port = show_control_port_.load(); port > 0) {
        annotated_lock lock(udp_mutex_);
        show_control_socket_->send_string(text, port, get_cluster_address());
    }
}

void network_communication::set_show_control_port(int port)
{
    show_control_port_.store(port);
    show_control_server_->set_port(port);
}

int network_communication::get_show_control_port()
{
    return show_control_port_.load();
}

std::vector<std::string> network_communication::get_hovrane_messages()
{
    std::vector<std::string> messages;
    try {
        // The tool runs on this machine: its channel is never open to the network. Read under the UDP lock
        // as the other datagram sockets are, for the datagram watcher.
        annotated_lock lock(udp_mutex_);
        read_datagrams(*hovrane_socket_, settings_.hovrane_port, "127.0.0.1",
                       [&](std::string&& data, const std::string&) {
                           queue_datagram(hovrane_datagrams_, std::move(data), hovrane_queue_report_, "tool");
                       });
        rearm_datagram_watch(channel_tool);
        if (hovrane_datagrams_.empty()) {
            messages.emplace_back();
        } else {
            messages.push_back(std::move(hovrane_datagrams_.front()));
            hovrane_datagrams_.pop_front();
        }
    } catch (const std::exception& error) {
        network_communication_channels_detail::log_exception("get_hovrane_messages", &error);
    } catch (...) {
        network_communication_channels_detail::log_exception("get_hovrane_messages", nullptr);
    }
    return messages;
}

int network_communication::send_hovrane_reply(const std::string& text)
{
    return hovrane_socket_->send_string(text, settings_.hovrane_reply_port, "127.0.0.1");
}

int network_communication::get_hovrane_bound_port()
{
    return hovrane_socket_->get_local_port();
}

} // namespace vesk::socket
