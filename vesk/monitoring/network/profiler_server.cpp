#include "vesk/monitoring/network/profiler_server.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_stream.h"
#include "vesk/monitoring/profile_json.h"
#include "vesk/monitoring/profiler_repository_v2.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/socket_layer.h"
#include "vesk/socket/socket_udp.h"
#include "vesk/timing/clock/clocks.h"

namespace vesk::monitoring {

profiler_server::profiler_server(std::shared_ptr<profiler_repository_v2> repository)
    : repository_(std::move(repository))
{
    request_timer_.set_callback([this] { poll_requests(); });
}

profiler_server::~profiler_server()
{
    set_enabled(false);
    request_timer_.stop_timer();
}

void profiler_server::open(const monitoring_settings_values& settings)
{
    const std::string local = adapter_address(settings.local_address);
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    local_address_ = local;

    close_send_socket();
    send_socket_ = std::make_unique<socket::socket_udp>(1);
    send_socket_->set_socket_shared(true);
    send_socket_->set_multicast_interface(local_address_);
    if (is_multicast_group(settings.multicast_address))
        send_socket_->join_multicast_group(settings.multicast_address, std::string());
    send_socket_->set_send_buffer_size(socket_buffer_bytes);

    if (receive_socket_) {
        receive_socket_->close();
        receive_socket_.reset();
    }
    // Bound by its first receive, on the request port.
    receive_socket_ = std::make_unique<socket::socket_udp>(1);
    receive_socket_->set_socket_shared(true);
    receive_socket_->set_receive_buffer_size(socket_buffer_bytes);

    settings_ = settings;
}

void profiler_server::set_enabled(bool on)
{
    if (on == is_enabled())
        return;
    // The timer and the repository (which stops the clock) first: their ticks take the locks below.
    request_timer_.stop_timer();
    if (on)
        request_timer_.start_timer();
    repository_->set_enabled(on);
    socket_user::set_enabled(on);
}

void profiler_server::send_messages(const std::vector<std::string>& texts)
{
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    if (!send_socket_)
        return;
    for (const std::string& text : texts)
        send_socket_->send_string(text, settings_.server_send_port, settings_.multicast_address);
}

void profiler_server::publish_statistics()
{
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    if (!enabled_ || !send_socket_)
        return;
    const auto texts = profile_json::write_statistics(*repository_, static_cast<int64_t>(timing::get_milliseconds64()));
    send_messages(texts);
}

void profiler_server::publish_hierarchy()
{
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    if (!enabled_ || !send_socket_)
        return;
    std::vector<uint32_t> oversized;
    const auto texts = profile_json::write_hierarchy(*repository_, static_cast<int64_t>(timing::get_milliseconds64()),
                                                     profile_json::max_datagram_bytes, &oversized);
    for (uint32_t thread_id : oversized) {
        VESK_LOG_EVERY(5000, 2, "monitoring",
                       "profiler_server::publish_hierarchy() - the sections of thread " + std::to_string(thread_id) +
                           " do not fit in one datagram (" + std::to_string(profile_json::max_datagram_bytes) +
                           " bytes): they are not published. Disable sections of that thread in the monitoring "
                           "view to make its tree smaller.");
    }
    send_messages(texts);
}

bool profiler_server::is_local_address(const std::string& address)
{
    const uint32_t value = socket::ip_to_uint(address);
    if (value == 0)
        return false;
    if ((value >> 24) == 127)
        return true;
    for (const socket::network_adapter& adapter : socket::network_adapter_manager::instance()->get_adapters()) {
        if (adapter.address == address)
            return true;
    }
    return false;
}

void profiler_server::poll_requests()
{
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    if (!enabled_ || !receive_socket_)
        return;
    std::string text;
    if (receive_socket_->receive(text, settings_.client_send_port, std::string(), 0, std::string()) <= 0)
        return;
    server_request request;
    if (!profile_json::parse_request(text, request))
        return;
    switch (request.id) {
    case server_request_id::request_hierarchy: publish_hierarchy(); break;
    case server_request_id::activate_sections:
    case server_request_id::deactivate_sections: {
        // Switching sections changes what this server measures: only a view on this machine may ask.
        const std::string sender = receive_socket_->get_peer_ip();
        if (!is_local_address(sender)) {
            VESK_LOG_EVERY(5000, 1, "monitoring",
                           "profiler_server::poll_requests() - a request to switch sections came from " + sender +
                               ", which is not this machine: it is ignored. Switch sections from the monitoring "
                               "view of this server.");
            return;
        }
        repository_->set_profilers_enabled(request.keys, request.id == server_request_id::activate_sections);
        publish_hierarchy();
        break;
    }
    default: break;
    }
}

} // namespace vesk::monitoring
