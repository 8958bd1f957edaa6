#include "vesk/socket/socket_client.h"

#include "vesk/core/log_entry.h"
#include "vesk/timing/clock/clocks.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace vesk::socket {

void socket_client::set_connect_timeout_ms(int timeout_ms)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    connect_timeout_ms_ = timeout_ms < 1 ? 1 : timeout_ms;
}

int socket_client::get_connect_timeout_ms() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return connect_timeout_ms_;
}

void socket_client::set_refusal_pause_ms(int pause_ms)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    refusal_pause_ms_ = pause_ms < 0 ? 0 : pause_ms;
}

void socket_client::set_pause_interrupt(platform::wake_event* wake, std::function<bool()> interrupted)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    pause_wake_ = wake;
    pause_interrupted_ = std::move(interrupted);
}

void socket_client::pause_after_refusal()
{
    if (pause_wake_ == nullptr || !pause_interrupted_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(refusal_pause_ms_));
        return;
    }
    const uint64_t end_ms = timing::get_milliseconds64() + static_cast<uint64_t>(refusal_pause_ms_);
    while (!pause_interrupted_()) {
        const uint64_t now_ms = timing::get_milliseconds64();
        if (now_ms >= end_ms)
            return;
        platform::wait_for_work(platform::invalid_handle, platform::readiness::data, *pause_wake_,
                                static_cast<int>(end_ms - now_ms));
    }
}

bool socket_client::connect_handle(const sockaddr_in& target)
{
    if (handle_ == platform::invalid_handle) {
        set_last_error(socket_error::not_socket);
        return false;
    }
    // The attempt runs non-blocking so that it ends within the connect time-out whatever the target does.
    const int flags = ::fcntl(handle_, F_GETFL, 0);
    ::fcntl(handle_, F_SETFL, flags | O_NONBLOCK);
    bool connected = false;
    int rc = ::connect(handle_, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    if (rc == 0) {
        connected = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        const uint64_t deadline_ms = timing::get_milliseconds64() + static_cast<uint64_t>(connect_timeout_ms_);
        for (;;) {
            const uint64_t now_ms = timing::get_milliseconds64();
            if (now_ms >= deadline_ms) {
                set_last_error(socket_error::timed_out);
                break;
            }
            if (!platform::wait_writable(handle_, static_cast<int>(deadline_ms - now_ms)))
                continue;
            int error = 0;
            socklen_t length = sizeof(error);
            if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                platform::record_errno();
            } else if (error != 0) {
                set_last_error(platform::error_from_errno(error));
            } else {
                connected = true;
            }
            break;
        }
    } else {
        platform::record_errno();
    }
    ::fcntl(handle_, F_SETFL, mode_ == 1 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
    return connected;
}

bool socket_client::connect(const std::string& host, int port, bool verbose)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    reopen();

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    // A dotted address is taken as it is; anything else, with or without dots, is looked up by name.
    if (const auto parsed = platform::parse_ipv4(host)) {
        target.sin_addr.s_addr = *parsed;
        address_ = host;
    } else {
        const auto found = platform::resolve_ipv4(host);
        if (!found) {
            // Reported once until a connection succeeds: a client retries every turn.
            if (!lookup_failure_reported_) {
                lookup_failure_reported_ = true;
                log("gethostbyname failed : " + last_error_name(), log_level::error);
            }
            return false;
        }
        target.sin_addr.s_addr = *found;
        address_ = platform::ipv4_text(*found);
        if (verbose)
            log("Socket_Client_V3 - remote host-name : " + host + " IP : " + address_, log_level::debug);
    }

    if (connect_handle(target)) {
        refusal_reported_ = false;
        lookup_failure_reported_ = false;
        connected_ = true;
        peer_closed_ = false;
        if (verbose)
            log("connected to '" + host + "' " + address_ + ":" + std::to_string(port) + "]", log_level::debug);
        return true;
    }

    const int error = last_error();
    const bool refused = error == socket_error::connection_refused || error == socket_error::host_unreachable;
    if (refused && refusal_reported_)
        return false;
    if (refused)
        refusal_reported_ = true;
    log("connecting to " + host + ":[" + std::to_string(port) + "] " + error_name(error), log_level::error);
    pause_after_refusal();
    set_last_error(error);
    return false;
}

} // namespace vesk::socket
