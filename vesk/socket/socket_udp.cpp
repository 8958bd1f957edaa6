#include "vesk/socket/socket_udp.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/socket/host_info.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/timing/clock/clocks.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>

#include <atomic>

namespace vesk::socket {

namespace socket_udp_detail {

void log_global(int32_t level, const std::string& text)
{
    log_manager::instance()->log(text, level, "global", timing::date_time::now());
}

// Process-wide limits of the two reports that can repeat at the rate of the traffic.
report_limiter& unreachable_send_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

report_limiter& failed_receive_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

report_limiter& unresolved_host_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

bool apply_non_blocking(platform::socket_handle handle, bool on)
{
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return wanted == flags || ::fcntl(handle, F_SETFL, wanted) == 0;
}

in_addr_t interface_address(const std::string& text)
{
    if (text.empty())
        return htonl(INADDR_ANY);
    const auto parsed = platform::parse_ipv4(text);
    return parsed ? *parsed : htonl(INADDR_NONE);
}

} // namespace socket_udp_detail

socket_udp::socket_udp(int mode) : socket(type_udp), udp_mode_(mode) {}

socket_udp::~socket_udp()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    datagram_buffer_.reset();
    buffer_size_ = 0;
}

void socket_udp::reopen()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    socket::reopen();
    if (shared_)
        set_socket_shared(true);
    bound_port_ = -1;
    bound_address_.clear();
}

void socket_udp::bind(int port, const std::string& address)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Already bound there (every receive asks): nothing to do, and nothing to report again.
    if (port == bound_port_ && address == bound_address_)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!address.empty()) {
        const auto parsed = platform::parse_ipv4(address);
        local.sin_addr.s_addr = parsed ? *parsed : htonl(INADDR_NONE);
        if (local.sin_addr.s_addr == htonl(INADDR_NONE))
            log("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_NONE.\nIP : " + address + ":" +
                    std::to_string(port),
                log_level::error);
        else if (local.sin_addr.s_addr == htonl(INADDR_ANY))
            log("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_ANY.\nIP : " + address + ":" +
                    std::to_string(port),
                log_level::error);
    }
    // A new binding always starts on a fresh handle.
    reopen();
    bound_port_ = port;
    bound_address_ = address;
    if (handle_ == platform::invalid_handle ||
        ::bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        if (handle_ == platform::invalid_handle)
            set_last_error(socket_error::not_socket);
        else
            platform::record_errno();
        log("SOCKET_UDP_V3::bind() : bind() Failed.\nIP : " + address + ":" + std::to_string(port) +
                "\nError: " + last_error_name(),
            log_level::error);
    }
}

int socket_udp::send(const char* data, int size, int port, std::string host)
{
    if (host.empty() || data == nullptr || size < 0)
        return 0;

    auto target_address = platform::parse_ipv4(host);
    if (!target_address) {
        // Not a dotted address: a name, with or without dots. One that does not resolve sends nothing (it is
        // never turned into the limited broadcast address).
        host_info info;
        info.resolve(host);
        target_address = platform::parse_ipv4(info.address());
        if (!target_address) {
            if (socket_udp_detail::unresolved_host_report().due(timing::get_milliseconds64()))
                socket_udp_detail::log_global(log_level::error,
                                              "SOCKET_UDP_V3::send() - could not resolve host : " + host +
                                                  ". Check the host name in the settings or give a dotted address." +
                                                  repeated_report_note);
            return 0;
        }
        host = info.address();
    }

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = *target_address;
    if (*target_address == htonl(INADDR_NONE))
        log("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_NONE.\nIP : " + host + ":" +
                std::to_string(port),
            log_level::error);
    else if (*target_address == htonl(INADDR_ANY))
        log("SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_ANY.\nIP : " + host + ":" +
                std::to_string(port),
            log_level::error);

    ssize_t sent = -1;
    if (handle_ == platform::invalid_handle) {
        set_last_error(socket_error::not_socket);
    } else {
        do {
            sent = ::sendto(handle_, data, static_cast<size_t>(size), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&target), sizeof(target));
        } while (sent < 0 && errno == EINTR);
        if (sent < 0)
            platform::record_errno();
    }
    if (sent >= 0)
        return static_cast<int>(sent);

    const int error = last_error();
    note_error(error);
    if (error == socket_error::would_block)
        return static_cast<int>(sent);
    const std::string text = "SOCKET_UDP_V3::send() : sendto() Failed.\nIP :  " + host + ":" + std::to_string(port) +
                             "\nError: " + error_name(error);
    if (error == socket_error::network_unreachable) {
        if (socket_udp_detail::unreachable_send_report().due(timing::get_milliseconds64()))
            socket_udp_detail::log_global(log_level::error, text + repeated_report_note);
    } else {
        log(text, log_level::error);
    }
    return 0;
}

int socket_udp::send_string(const std::string& payload, int port, const std::string& host)
{
    return send(payload.data(), static_cast<int>(payload.size()), port, host);
}

int socket_udp::receive(std::string& data, int port, const std::string& address, int size,
                        const std::string& local_address)
{
    if (!address.empty()) {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true))
            VESK_ASSERT(address.empty(), "The third parameter 'address'         of the receive method should not be "
                                         "use. If you want to receive on a specific interface,         use the fifth "
                                         "parameter 'local_address' instead");
    }

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bind(port, local_address);
    // A non-blocking receive asks for it per call: no system call to look at the socket's mode first. A
    // blocking one makes sure the socket blocks.
    const bool non_blocking = udp_mode_ == 1;
    if (handle_ == platform::invalid_handle ||
        (!non_blocking && !socket_udp_detail::apply_non_blocking(handle_, false)))
        return 0;

    if (size <= 0)
        size = get_max_msg_size();
    if (size != buffer_size_) {
        datagram_buffer_.reset();
        buffer_size_ = 0;
        if (size > 0) {
            datagram_buffer_ = std::make_unique<char[]>(static_cast<size_t>(size));
            buffer_size_ = size;
        }
    }
    if (!datagram_buffer_)
        return 0;

    socklen_t length = sizeof(sender_);
    ssize_t received = -1;
    do {
        length = sizeof(sender_);
        received = ::recvfrom(handle_, datagram_buffer_.get(), static_cast<size_t>(size),
                              non_blocking ? MSG_DONTWAIT : 0, reinterpret_cast<sockaddr*>(&sender_), &length);
    } while (received < 0 && errno == EINTR);
    if (received >= 0) {
        data.assign(datagram_buffer_.get(), static_cast<size_t>(received));
        return static_cast<int>(received);
    }

    const int error = platform::record_errno();
    note_error(error);
    if (error == socket_error::would_block || error == socket_error::connection_reset)
        return static_cast<int>(received);
    if (socket_udp_detail::failed_receive_report().due(timing::get_milliseconds64()))
        socket_udp_detail::log_global(
            log_level::error,
            "socket_udp::receive from : " + platform::ipv4_text(sender_.sin_addr.s_addr) + " on port [" +
                std::to_string(port) + "] failed with error : " + error_name(error) + "\nlocal address : " +
                (local_address.empty() ? std::string("was empty") : local_address) + repeated_report_note);
    return 0;
}

int socket_udp::receive_from(char* buffer, int size)
{
    platform::socket_handle handle = platform::invalid_handle;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        handle = handle_;
    }
    sockaddr_in sender{};
    socklen_t length = sizeof(sender);
    ssize_t received = -1;
    if (handle == platform::invalid_handle || buffer == nullptr || size < 0) {
        set_last_error(socket_error::not_socket);
    } else {
        do {
            length = sizeof(sender);
            received =
                ::recvfrom(handle, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&sender), &length);
        } while (received < 0 && errno == EINTR);
        if (received < 0)
            platform::record_errno();
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (received >= 0)
        sender_ = sender;
    return static_cast<int>(received);
}

std::string socket_udp::get_peer_ip() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return platform::ipv4_text(sender_.sin_addr.s_addr);
}

int socket_udp::get_peer_port() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return ntohs(sender_.sin_port);
}

int socket_udp::get_max_msg_size()
{
    // The largest IPv4 UDP payload: 65535 less the IP and UDP headers.
    return 65507;
}

int socket_udp::join_multicast_group(const std::string& group, const std::string& interface_address)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ip_mreq request{};
    request.imr_multiaddr.s_addr = socket_udp_detail::interface_address(group);
    request.imr_interface.s_addr = socket_udp_detail::interface_address(interface_address);
    const int rc = ::setsockopt(handle_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request));
    if (rc < 0) {
        platform::record_errno();
        log("SOCKET::socket_udp::join_multicast_group() - Failed.\nError : " + last_error_name(), log_level::error);
    }
    return rc;
}

int socket_udp::leave_multicast_group(const std::string& group, const std::string& interface_address)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ip_mreq request{};
    request.imr_multiaddr.s_addr = socket_udp_detail::interface_address(group);
    request.imr_interface.s_addr = socket_udp_detail::interface_address(interface_address);
    const int rc = ::setsockopt(handle_, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof(request));
    if (rc < 0)
        platform::record_errno();
    return rc;
}

int socket_udp::set_multicast_interface(const std::string& address)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    in_addr local{};
    local.s_addr = socket_udp_detail::interface_address(address);
    const int rc = ::setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof(local));
    if (rc < 0)
        platform::record_errno();
    return rc;
}

int socket_udp::set_multicast_ttl(int ttl)
{
    const unsigned char value = static_cast<unsigned char>(ttl);
    const int rc = ::setsockopt(get_handle(), IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof(value));
    if (rc < 0)
        platform::record_errno();
    return rc;
}

int socket_udp::set_multicast_loop(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const unsigned char value = on ? 1 : 0;
    const int rc = ::setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof(value));
    if (rc < 0)
        platform::record_errno();
    return rc;
}

int socket_udp::set_receive_buffer_size(int bytes)
{
    const int rc = ::setsockopt(get_handle(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    if (rc < 0)
        platform::record_errno();
    return rc;
}

void socket_udp::set_socket_mode(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    udp_mode_ = mode;
    if (handle_ == platform::invalid_handle || !socket_udp_detail::apply_non_blocking(handle_, mode == 1)) {
        if (handle_ == platform::invalid_handle)
            set_last_error(socket_error::not_socket);
        else
            platform::record_errno();
        log("SOCKET::socket_udp::set_socket_mode() - ioctlsocket() Failed.\nError: " + last_error_name(),
            log_level::error);
    }
}

void socket_udp::set_socket_shared(bool shared)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    shared_ = shared;
    const int value = shared ? 1 : 0;
    if (::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value)) != 0) {
        platform::record_errno();
        log("SOCKET::socket_udp::set_socket_shared() - setsockopt() Failed, Error: " + last_error_name(),
            log_level::error);
    }
}

int socket_udp::get_bound_port() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return bound_port_;
}

std::string socket_udp::get_bound_address() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return bound_address_;
}

} // namespace vesk::socket
