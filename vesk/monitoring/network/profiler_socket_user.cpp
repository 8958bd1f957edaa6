#include "vesk/monitoring/network/profiler_socket_user.h"

#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/socket_udp.h"

namespace vesk::monitoring {

socket_user::~socket_user()
{
    socket_user::set_enabled(false);
}

void socket_user::set_enabled(bool on)
{
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    if (on != enabled_) {
        if (on) {
            open(monitoring_settings::instance()->get());
        } else {
            leave_group_and_close_receive_socket();
            close_send_socket();
        }
    }
    enabled_ = on;
}

bool socket_user::is_enabled() const
{
    std::lock_guard<std::recursive_mutex> state(state_lock_);
    return enabled_;
}

monitoring_settings_values socket_user::settings() const
{
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    return settings_;
}

std::string socket_user::local_address() const
{
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    return local_address_;
}

std::string socket_user::adapter_address(uint32_t network_id)
{
    socket::network_adapter adapter;
    if (network_id != 0 && socket::network_adapter_manager::instance()->find_adapter(network_id, adapter))
        return adapter.address;
    return std::string();
}

void socket_user::leave_group_and_close_receive_socket()
{
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    if (!receive_socket_)
        return;
    if (is_multicast_group(settings_.multicast_address))
        receive_socket_->leave_multicast_group(settings_.multicast_address, local_address_);
    receive_socket_->close();
    receive_socket_.reset();
}

void socket_user::close_send_socket()
{
    std::lock_guard<std::recursive_mutex> sockets(socket_lock_);
    if (!send_socket_)
        return;
    send_socket_->close();
    send_socket_.reset();
}

} // namespace vesk::monitoring
