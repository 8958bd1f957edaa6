#pragma once

// Helpers of the socket tests: bounded waits, log inspection and plain loopback sockets to talk to the
// classes under test. Every wait has a bound, so a lost packet fails the test instead of hanging it.

#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace vesk::socket::test {

// The bounded wait all tests share.
using ::vesk::test::wait_until;

// The id the next log entry will get (entries from here on are "new").
inline int64_t next_log_id()
{
    const auto all = log_manager::instance()->messages();
    return all.empty() ? 0 : all.back().id + 1;
}

// New entries whose text contains the piece (optionally of one module, e.g. "global.network.socket").
inline int count_log(const std::string& piece, int64_t since, const std::string& module = "")
{
    int count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        if (entry.id >= since && entry.text.find(piece) != std::string::npos &&
            (module.empty() || entry.module == module))
            ++count;
    return count;
}

inline std::string find_log(const std::string& piece, int64_t since)
{
    for (const auto& entry : log_manager::instance()->messages())
        if (entry.id >= since && entry.text.find(piece) != std::string::npos)
            return entry.text;
    return "";
}

// A plain TCP listener on 127.0.0.1 with a port chosen by the system.
class raw_listener {
public:
    raw_listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        ::listen(fd_, 16);
        socklen_t length = sizeof(local);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
    }
    ~raw_listener() { ::close(fd_); }
    raw_listener(const raw_listener&) = delete;
    raw_listener& operator=(const raw_listener&) = delete;

    int port() const { return port_; }
    // Accepts one connection within the time-out; -1 when none came.
    int accept_one(int timeout_ms = 5000)
    {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, timeout_ms) <= 0)
            return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (taken from the system, then released).
inline int free_port()
{
    raw_listener listener;
    return listener.port();
}

// A plain TCP connection to 127.0.0.1:port; -1 on failure.
inline int raw_connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool raw_send_all(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads until the text holds at least `bytes` bytes or the time-out passes.
inline std::string raw_receive(int fd, size_t bytes, int timeout_ms = 5000)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    char buffer[65536];
    while (text.size() < bytes && std::chrono::steady_clock::now() < end) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 10) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

} // namespace vesk::socket::test
