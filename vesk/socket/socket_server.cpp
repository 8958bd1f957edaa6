#include "vesk/socket/socket_server.h"

#include "vesk/core/assert.h"
#include "vesk/core/log_entry.h"
#include "vesk/core/log_manager.h"
#include "vesk/timing/clock/clocks.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk::socket {

namespace socket_server_detail {

void log_global(int32_t level, const std::string& text)
{
    log_manager::instance()->log(text, level, "global", timing::date_time::now());
}

std::atomic<uint64_t> last_create_failure_ms{0};
std::atomic<bool> create_failure_reported{false};

} // namespace socket_server_detail

socket_server::socket_server(int port, int backlog, int non_blocking, const std::string& local_address)
    : socket(type_tcp)
{
    socket_server_detail::log_global(log_level::info, "Creating server socket on port : " + std::to_string(port));
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (handle_ == platform::invalid_handle) {
        const uint64_t now_ms = timing::get_milliseconds64();
        const bool first = !socket_server_detail::create_failure_reported.exchange(true);
        if (first || now_ms - socket_server_detail::last_create_failure_ms.load() >= 1000) {
            socket_server_detail::last_create_failure_ms.store(now_ms);
            socket_server_detail::log_global(log_level::warning,
                                             "failed to create server socket on port : " + std::to_string(port) +
                                                 " with error : " + last_error_name() + repeated_report_note);
        }
        return;
    }

    const int on = 1;
    ::setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (non_blocking == 1)
        set_socket_mode(1);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!local_address.empty()) {
        const auto parsed = platform::parse_ipv4(local_address);
        local.sin_addr.s_addr = parsed ? *parsed : htonl(INADDR_NONE);
    }
    if (::bind(handle_, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        platform::record_errno();
        socket_server_detail::log_global(log_level::warning, "failed to bind to port : " + std::to_string(port) +
                                                                 " with error : " + last_error_name());
        ::close(handle_);
        handle_ = platform::invalid_handle;
        return;
    }
    if (::listen(handle_, backlog) != 0) {
        platform::record_errno();
        socket_server_detail::log_global(log_level::warning, "failed to listen on port : " + std::to_string(port) +
                                                                 " with error : " + last_error_name());
    }
}

platform::socket_handle socket_server::accept_handle()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (handle_ == platform::invalid_handle) {
        set_last_error(socket_error::not_socket);
        return platform::invalid_handle;
    }
    for (;;) {
        const int accepted = ::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0 && errno == EINTR)
            continue;
        if (accepted < 0)
            platform::record_errno();
        return accepted;
    }
}

} // namespace vesk::socket
