// Cluster datagrams, the show-control entry points and the Hovrane tool channel of network_communication.

#include "vesk/socket/network_communication.h"

#include "vesk/core/config_singleton.h"
#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/timing/clocks.h"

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
    std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
    cluster_send_socket_ = std::make_unique<socket_udp>(1);
    cluster_receive_socket_ = std::make_unique<socket_udp>(1);
    cluster_receive_socket_->set_socket_shared(true);
    show_control_socket_ = std::make_unique<socket_udp>(1);
    show_control_socket_->set_socket_shared(true);
}

void network_communication::apply_udp_mode(bool multicast)
{
    std::lock_guard<std::recursive_mutex> udp_lock(udp_mutex_);
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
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
    create_udp_sockets();
    // Every datagram leaves through the selected adapter, never through the system's default route.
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

void network_communication::sync_udp_mode()
{
    std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
    const bool multicast = config_singleton::get_menu_setting(multicast_setting);
    const udp_mode wanted = multicast ? udp_mode::multicast : udp_mode::broadcast;
    if (applied_udp_mode_ == wanted)
        return;
    apply_udp_mode(multicast);
    applied_udp_mode_ = wanted;
}

network_communication::udp_mode network_communication::get_applied_udp_mode()
{
    std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
    return applied_udp_mode_;
}

void network_communication::send_udp_message(const std::string& text)
{
    if (paused_.load())
        return;
    try {
        std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
        sync_udp_mode();
        const std::string address = get_cluster_address();
        cluster_send_socket_->send_string(text, settings_.cluster_udp_port, address);
    } catch (const std::exception& error) {
        network_communication_channels_detail::log_exception("send_udp_message", &error);
    } catch (...) {
        network_communication_channels_detail::log_exception("send_udp_message", nullptr);
    }
}

std::string network_communication::get_udp_message()
{
    try {
        std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
        sync_udp_mode();
        std::string data;
        const int received = cluster_receive_socket_->receive(data, settings_.cluster_udp_port, "", -1, "");
        if (paused_.load() || received <= 0)
            return {};
        return data;
    } catch (const std::exception& error) {
        network_communication_channels_detail::log_exception("get_udp_message", &error);
    } catch (...) {
        network_communication_channels_detail::log_exception("get_udp_message", nullptr);
    }
    return {};
}

std::vector<std::string> network_communication::get_show_control_messages()
{
    std::vector<std::string> messages = show_control_server_->take_messages();
    try {
        std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
        std::string data;
        const int received = show_control_socket_->receive(data, show_control_port_.load(), "", -1, "");
        if (received > 0 && !data.empty())
            messages.push_back(std::move(data));
    } catch (const std::exception& error) {
        network_communication_channels_detail::log_exception("get_show_control_udp_message", &error);
    } catch (...) {
        network_communication_channels_detail::log_exception("get_show_control_udp_message", nullptr);
    }
    return messages;
}

void network_communication::send_show_control_reply(const std::string& text)
{
    {
        std::lock_guard<std::recursive_mutex> lock(udp_mutex_);
        show_control_socket_->send_string(text, show_control_port_.load(), get_cluster_address());
    }
    show_control_server_->send_to_all(text);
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
        std::string data;
        // The tool runs on this machine: its channel is never open to the network.
        const int received = hovrane_socket_->receive(data, settings_.hovrane_port, "", -1, "127.0.0.1");
        messages.push_back(received > 0 ? data : std::string());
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
