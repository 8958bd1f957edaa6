#include "vesk/monitoring/network/profiler_client.h"

#include "vesk/monitoring/profile_json.h"
#include "vesk/socket/socket_udp.h"

namespace vesk::monitoring {

namespace profiler_client_detail {

// The newest message of one kind in a drain, with the parts that share its clock.
struct newest_message {
    std::shared_ptr<server_message> message;
    int parts = 0;

    void offer(const std::shared_ptr<server_message>& candidate)
    {
        if (!message || candidate->time > message->time) {
            message = candidate;
            parts = 1;
            return;
        }
        if (candidate->time != message->time || parts >= profiler_client::max_parts)
            return;
        ++parts;
        if (candidate->type == server_message_type::statistics) {
            message->data.insert(message->data.end(), candidate->data.begin(), candidate->data.end());
        } else {
            message->header.children.insert(message->header.children.end(), candidate->header.children.begin(),
                                            candidate->header.children.end());
        }
    }
};

} // namespace profiler_client_detail

profiler_client::profiler_client()
{
    poll_timer_.set_callback([this] { poll_messages(); });
}

profiler_client::~profiler_client()
{
    set_enabled(false);
    poll_timer_.stop_timer();
}

void profiler_client::open(const monitoring_settings_values& settings)
{
    const std::string local = adapter_address(settings.local_address);
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    leave_group_and_close_receive_socket();
    local_address_ = local;

    receive_socket_ = std::make_unique<socket::socket_udp>(1);
    receive_socket_->set_socket_shared(true);
    receive_socket_->set_multicast_interface(local_address_);
    receive_socket_->bind(settings.server_send_port, std::string());
    if (is_multicast_group(settings.multicast_address))
        receive_socket_->join_multicast_group(settings.multicast_address, local_address_);
    receive_socket_->set_receive_buffer_size(socket_buffer_bytes);

    close_send_socket();
    send_socket_ = std::make_unique<socket::socket_udp>(1);
    send_socket_->set_socket_shared(true);
    send_socket_->set_send_buffer_size(socket_buffer_bytes);

    settings_ = settings;
}

void profiler_client::set_enabled(bool on)
{
    if (on == is_enabled())
        return;
    poll_timer_.stop_timer();
    if (on)
        poll_timer_.start_timer();
    socket_user::set_enabled(on);
}

void profiler_client::set_statistics_callback(message_callback callback)
{
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    statistics_callback_ = std::move(callback);
}

void profiler_client::set_hierarchy_callback(message_callback callback)
{
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    hierarchy_callback_ = std::move(callback);
}

bool profiler_client::send_request(const server_request& request)
{
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    const std::string text = profile_json::write_request(request);
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    if (text.empty() || !send_socket_)
        return false;
    return send_socket_->send_string(text, settings_.client_send_port, local_address_) > 0;
}

void profiler_client::poll_messages()
{
    profiler_client_detail::newest_message hierarchy;
    profiler_client_detail::newest_message statistics;
    message_callback on_hierarchy;
    message_callback on_statistics;
    {
        std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
        if (!statistics_callback_ || !receive_socket_)
            return;
        on_hierarchy = hierarchy_callback_;
        on_statistics = statistics_callback_;
        std::string text;
        for (int received = 0; received < max_drain; ++received) {
            if (receive_socket_->receive(text, settings_.server_send_port, std::string(), 0, std::string()) <= 0)
                break;
            auto message = std::make_shared<server_message>();
            if (!profile_json::parse_message(text, *message))
                continue;
            (message->type == server_message_type::hierarchy ? hierarchy : statistics).offer(message);
        }
    }
    if (hierarchy.message && on_hierarchy)
        on_hierarchy(hierarchy.message);
    if (statistics.message && on_statistics)
        on_statistics(statistics.message);
}

} // namespace vesk::monitoring
