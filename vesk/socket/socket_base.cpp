#include "vesk/socket/socket_base.h"

#include "vesk/core/log_entry.h"
#include "vesk/monitoring/profile_scope.h"
#include "vesk/socket/report_limiter.h"
#include "vesk/timing/clock/clocks.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>

namespace vesk::socket {

namespace socket_base_detail {

bool set_non_blocking(platform::socket_handle handle, bool on)
{
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return wanted == flags || ::fcntl(handle, F_SETFL, wanted) == 0;
}

void set_send_timeout(platform::socket_handle handle, int timeout_ms)
{
    timeval value{};
    value.tv_sec = timeout_ms / 1000;
    value.tv_usec = (timeout_ms % 1000) * 1000;
    ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value));
}

// An accepted connection that was reset before it was looked at has no peer address; a flood of such
// connections gives one line per period, not one each.
report_limiter& address_failure_report()
{
    static report_limiter limiter(5000);
    return limiter;
}

} // namespace socket_base_detail

socket::socket(int type) : type_(type)
{
    std::lock_guard<std::recursive_mutex> layer_lock(layer_mutex());
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    buffer_ = std::make_unique<char[]>(piece_size);
    start();
    create_handle();
}

socket::socket(int type, platform::socket_handle accepted) : handle_(accepted), type_(type)
{
    std::lock_guard<std::recursive_mutex> layer_lock(layer_mutex());
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    buffer_ = std::make_unique<char[]>(piece_size);
    start();
    if (handle_ != platform::invalid_handle && type_ != type_udp)
        socket_base_detail::set_send_timeout(handle_, send_timeout_ms_);
}

socket::~socket()
{
    std::lock_guard<std::recursive_mutex> layer_lock(layer_mutex());
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    close();
    buffer_.reset();
    end();
}

void socket::create_handle()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (type_ == type_udp) {
        handle_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (handle_ == platform::invalid_handle) {
            platform::record_errno();
            return;
        }
        const int on = 1;
        ::setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        return;
    }
    handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle_ == platform::invalid_handle) {
        platform::record_errno();
        return;
    }
    // A blocking send to a peer that does not read gives up instead of holding the thread for ever.
    socket_base_detail::set_send_timeout(handle_, send_timeout_ms_);
    if (mode_ == 1)
        socket_base_detail::set_non_blocking(handle_, true);
}

void socket::close()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (handle_ != platform::invalid_handle) {
        if (connected_) {
            if (::shutdown(handle_, SHUT_RDWR) != 0) {
                const int error = platform::record_errno();
                if (error != socket_error::not_connected)
                    log("SOCKET::close() - shutdown() Failed.\nError : " + last_error_name(), log_level::warning);
            }
            connected_ = false;
        }
        // On this system the descriptor is released even when close reports an error, so it is forgotten
        // either way (keeping it could close a descriptor reused by someone else later).
        if (::close(handle_) != 0) {
            platform::record_errno();
            log("SOCKET::close() - closesocket() Failed.\nError : " + last_error_name(), log_level::error);
        }
    }
    handle_ = platform::invalid_handle;
    connected_ = false;
    peer_closed_ = false;
    address_.clear();
}

void socket::reopen()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    close();
    create_handle();
}

bool socket::is_connected() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return connected_;
}

bool socket::is_broken() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return broken_;
}

void socket::clear_broken()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    broken_ = false;
}

bool socket::has_peer_closed() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return peer_closed_;
}

bool socket::check_peer_closed()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!peer_closed_ && connected_ && type_ != type_udp && platform::wait_readable(handle_, 0)) {
        char probe = 0;
        if (::recv(handle_, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            peer_closed_ = true;
    }
    return peer_closed_;
}

bool socket::is_connection_ending(int error)
{
    switch (error) {
    case 10032:
    case 10038:
    case 10045:
    case 10049:
    case 10050:
    case 10051:
    case 10052:
    case 10053:
    case 10054:
    case 10057:
    case 10058:
    case 10093: return true;
    default: return false;
    }
}

void socket::note_error(int error)
{
    if (!is_connection_ending(error))
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    broken_ = true;
}

long socket::send_once(const char* data, size_t size, bool dont_wait)
{
    if (handle_ == platform::invalid_handle) {
        set_last_error(socket_error::not_socket);
        return -1;
    }
    for (;;) {
        const ssize_t sent = ::send(handle_, data, size, MSG_NOSIGNAL | (dont_wait ? MSG_DONTWAIT : 0));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0)
            platform::record_errno();
        return static_cast<long>(sent);
    }
}

long socket::send_pieces(const std::string& data, size_t offset)
{
    const uint64_t deadline_ms = timing::get_milliseconds64() + static_cast<uint64_t>(std::max(send_timeout_ms_, 0));
    size_t total = 0;
    while (offset + total < data.size()) {
        const size_t piece = std::min<size_t>(piece_size, data.size() - offset - total);
        const long sent = send_once(data.data() + offset + total, piece);
        if (sent > 0) {
            total += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && !(last_error() == socket_error::would_block && mode_ == 1))
            return -1;
        // The peer's window is full: wait for room, but not for ever.
        const uint64_t now_ms = timing::get_milliseconds64();
        if (now_ms >= deadline_ms) {
            set_last_error(socket_error::would_block);
            return -1;
        }
        platform::wait_writable(handle_, static_cast<int>(deadline_ms - now_ms));
    }
    return static_cast<long>(total);
}

int socket::send_raw(const std::string& data)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (data.size() <= static_cast<size_t>(piece_size))
        return static_cast<int>(send_once(data.data(), data.size()));
    const long sent = send_pieces(data, 0);
    return sent < 0 ? -1 : static_cast<int>(std::min<long>(sent, INT32_MAX));
}

void socket::report_send_failure(const char* what)
{
    const int error = last_error();
    if (!(error == socket_error::not_connected || (error == socket_error::would_block && mode_ == 1)))
        log(std::string(what) + address_ + "\nError : " + error_name(error), log_level::warning);
    note_error(error);
}

int socket::send_bytes(const std::string& data)
{
    monitoring::profile_scope scope("send_bytes");
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int sent = send_raw(data);
    if (sent < 0)
        report_send_failure("SOCKET::send_bytes() - send() Failed.\nIP : ");
    return sent;
}

int socket::send_line(std::string text)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    text += '\n';
    const long sent = send_once(text.data(), text.size());
    if (sent < 0)
        report_send_failure("SOCKET::send_line() - send() Failed.\nIP : ");
    return static_cast<int>(sent);
}

long socket::receive_into_buffer(size_t size)
{
    if (handle_ == platform::invalid_handle) {
        set_last_error(socket_error::not_socket);
        return -1;
    }
    for (;;) {
        const ssize_t received = ::recv(handle_, buffer_.get(), std::min<size_t>(size, piece_size), 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0)
            platform::record_errno();
        return static_cast<long>(received);
    }
}

int socket::receive_bytes(std::string& out, size_t max_bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    size_t taken = 0;
    for (;;) {
        size_t size = piece_size;
        if (mode_ == 0) {
            int waiting = 0;
            if (handle_ == platform::invalid_handle || ::ioctl(handle_, FIONREAD, &waiting) != 0) {
                if (handle_ == platform::invalid_handle)
                    set_last_error(socket_error::not_socket);
                else
                    platform::record_errno();
                log("SOCKET::receive_bytes() - ioctlsocket() Failed.\nIP : " + address_ +
                        "\nError : " + last_error_name(),
                    log_level::error);
                return static_cast<int>(out.size());
            }
            if (waiting <= 0) {
                // Nothing waiting: a readable stream with nothing to read is one its peer has closed.
                check_peer_closed();
                return static_cast<int>(out.size());
            }
            size = std::min<size_t>(static_cast<size_t>(waiting), piece_size);
        }
        if (taken >= max_bytes)
            return static_cast<int>(out.size()); // the rest waits for the next call

        const long received = receive_into_buffer(size);
        if (received > 0) {
            out.append(buffer_.get(), static_cast<size_t>(received));
            taken += static_cast<size_t>(received);
            connected_ = true;
            continue;
        }

        const int error = received == 0 ? socket_error::none : last_error();
        note_error(error);
        if (received == 0 && type_ != type_udp)
            peer_closed_ = true;
        if (received < 0 && !(error == socket_error::would_block && mode_ == 1)) {
            if (connected_) {
                if (error == socket_error::pipe || error == socket_error::network_unreachable ||
                    error == socket_error::not_connected)
                    log("SOCKET::receive_bytes : host " + address_ +
                            " is no longer sending\nError : " + error_name(error),
                        log_level::warning);
                else
                    log("SOCKET::receive_bytes() - recv() Failed.\nIP : " + address_ + "\nError : " + error_name(error),
                        log_level::error);
            }
            reopen();
        }
        return static_cast<int>(received);
    }
}

bool socket::is_valid()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int sent = send_raw(validity_probe());
    if (sent >= 0)
        return true;
    const int error = last_error();
    if (error == socket_error::would_block)
        return true;
    if (error == socket_error::pipe || error == socket_error::network_unreachable ||
        (error == socket_error::not_connected && !refusal_reported_))
        log("SOCKET::is_valid() : no connection to : " + address_ + "\nError : " + error_name(error),
            log_level::warning);
    else if (error != socket_error::not_connected)
        log("SOCKET::is_valid() - send_bytes() Failed.\nIP : " + address_ + "\nError : " + error_name(error),
            log_level::error);
    reopen();
    return false;
}

bool socket::enable_tcp_no_delay(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int value = on ? 1 : 0;
    if (::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value)) != 0) {
        platform::record_errno();
        log("SOCKET::enable_tcp_no_delay() - setsockopt() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
            log_level::error);
    }
    int read_back = 0;
    socklen_t length = sizeof(read_back);
    if (::getsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &read_back, &length) != 0) {
        platform::record_errno();
        log("SOCKET::enable_tcp_no_delay() - getsockopt() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
            log_level::error);
        return false;
    }
    if (on)
        std::cout << "TCP-no-delay is on" << std::endl;
    return read_back != 0;
}

int socket::get_option(int name, const char* failure_text)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int value = 0;
    socklen_t length = sizeof(value);
    if (::getsockopt(handle_, SOL_SOCKET, name, &value, &length) != 0) {
        platform::record_errno();
        log(failure_text + address_ + "\nError : " + last_error_name(), log_level::error);
        return 0;
    }
    return value;
}

bool socket::set_option(int name, int value, const char* failure_text)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (::setsockopt(handle_, SOL_SOCKET, name, &value, sizeof(value)) != 0) {
        platform::record_errno();
        log(failure_text + address_ + "\nError : " + last_error_name(), log_level::error);
        return false;
    }
    return true;
}

int socket::get_receive_buffer_size()
{
    return get_option(SO_RCVBUF, "SOCKET::get_receive_buffer_size() - getsockopt() Failed.\nIP : ");
}

int socket::get_send_buffer_size()
{
    return get_option(SO_SNDBUF, "SOCKET::get_send_buffer_size() - getsockopt() Failed.\nIP : ");
}

bool socket::set_receive_buffer_size(int bytes)
{
    return set_option(SO_RCVBUF, bytes, "SOCKET::set_receive_buffer_size() - setsockopt() Failed.\nIP : ");
}

bool socket::set_send_buffer_size(int bytes)
{
    return set_option(SO_SNDBUF, bytes, "SOCKET::set_send_buffer_size() - setsockopt() Failed.\nIP : ");
}

void socket::set_socket_mode(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    mode_ = mode;
    if (handle_ == platform::invalid_handle || !socket_base_detail::set_non_blocking(handle_, mode == 1)) {
        if (handle_ == platform::invalid_handle)
            set_last_error(socket_error::not_socket);
        else
            platform::record_errno();
        log("SOCKET::set_socket_mode() - ioctlsocket() Failed.\nIP : " + address_ + "\nError : " + last_error_name(),
            log_level::error);
    }
}

int socket::get_socket_mode() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return mode_;
}

void socket::set_send_timeout_ms(int timeout_ms)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    send_timeout_ms_ = std::max(timeout_ms, 1);
    if (handle_ != platform::invalid_handle && type_ != type_udp)
        socket_base_detail::set_send_timeout(handle_, send_timeout_ms_);
}

int socket::get_send_timeout_ms() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return send_timeout_ms_;
}

std::string socket::get_address() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return address_;
}

bool socket::is_open() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return handle_ != platform::invalid_handle;
}

platform::socket_handle socket::get_handle() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return handle_;
}

int socket::get_local_port() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (handle_ == platform::invalid_handle)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool socket::set_in_address()
{
    std::lock_guard<std::recursive_mutex> layer_lock(layer_mutex());
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (handle_ == platform::invalid_handle ||
        ::getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
        if (handle_ == platform::invalid_handle)
            set_last_error(socket_error::not_socket);
        else
            platform::record_errno();
        if (socket_base_detail::address_failure_report().due(timing::get_milliseconds64()))
            log("SOCKET::set_in_address() - getpeername() Failed.\nIP : " + address_ +
                    "\nError : " + last_error_name() + repeated_report_note,
                log_level::error);
        return false;
    }
    address_ = platform::ipv4_text(peer.sin_addr.s_addr);
    connected_ = true;
    return true;
}

} // namespace vesk::socket
