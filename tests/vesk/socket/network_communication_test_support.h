#pragma once

// Helpers of the cluster tests: bounded waits, free loopback ports, a fake adapter table, child processes
// with line-based pipes, and plain loopback sockets to talk to the objects under test. Every wait has a
// bound, so a lost packet fails the test instead of hanging it.

#include "tests/support/network_namespace.h"
#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/socket/network_adapter_manager.h"
#include "vesk/socket/network_communication_settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vesk::socket::cluster_test {

// The bounded wait all tests share.
using ::vesk::test::wait_until;

// A port that was free a moment ago, of the given socket type.
using ::vesk::test::free_port;

// A port free for TCP and UDP alike on the loopback.
inline int free_tcp_udp_port()
{
    for (int i = 0; i < 50; ++i) {
        const int port = free_port(SOCK_STREAM);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(port));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
        ::close(fd);
        if (ok)
            return port;
    }
    return 0;
}

// A server of its own on the loopback: every port chosen here, so that tests run in parallel with each other and
// with a real server; no settings file; short cycles.
inline network_communication_settings loopback_settings(const std::string& name)
{
    network_communication_settings settings;
    settings.host_name = name;
    settings.cluster_udp_port = free_port(SOCK_DGRAM);
    settings.tcp_port = free_port();
    settings.first_tcp_port = 0;
    settings.show_control_port = free_tcp_udp_port();
    settings.hovrane_port = free_port(SOCK_DGRAM);
    settings.hovrane_reply_port = free_port(SOCK_DGRAM);
    settings.log_port = 45507;
    settings.use_config_file = false;
    settings.cycle_period_ms = 20;
    settings.log_host_period_ms = 50;
    return settings;
}

// Entries logged from now on.
inline int64_t next_log_id()
{
    const auto all = log_manager::instance()->messages();
    return all.empty() ? 0 : all.back().id + 1;
}

inline int count_log(const std::string& piece, int64_t since)
{
    int count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        if (entry.id >= since && entry.text.find(piece) != std::string::npos)
            ++count;
    return count;
}

// Replaces the adapter table for the life of the object (loopback records only, so nothing real is used).
class fake_adapters {
public:
    explicit fake_adapters(std::vector<network_adapter> records)
    {
        network_adapter_manager::set_adapter_reader([records](std::vector<network_adapter>& out) {
            out = records;
            return true;
        });
        network_adapter_manager::instance()->refresh();
    }
    ~fake_adapters()
    {
        network_adapter_manager::set_adapter_reader(nullptr);
        network_adapter_manager::instance()->refresh();
    }
    fake_adapters(const fake_adapters&) = delete;
    fake_adapters& operator=(const fake_adapters&) = delete;
};

// A plain TCP connection on the loopback.
class tcp_peer {
public:
    tcp_peer(const std::string& address, int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &remote.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) == 0;
    }
    ~tcp_peer() { ::close(fd_); }
    tcp_peer(const tcp_peer&) = delete;
    tcp_peer& operator=(const tcp_peer&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& data)
    {
        return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    // Reads what arrives within the time; false once the other end closed the connection.
    bool read_for(std::string& out, int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            out.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    // Waits until the text holds the piece (or the time is up); false when the other end closed first.
    bool read_until(std::string& out, const std::string& piece, int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out.find(piece) == std::string::npos && std::chrono::steady_clock::now() < end)
            if (!read_for(out, 20))
                return false;
        return out.find(piece) != std::string::npos;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// A plain UDP socket on the loopback (on 127.0.0.1, or on another address of 127/8 when given, so that its
// datagrams come from there); joins a group on 127.0.0.1 when asked.
class udp_peer {
public:
    explicit udp_peer(int port = 0, const std::string& group = "", const std::string& local_address = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(port));
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        if (group.empty())
            ::inet_pton(AF_INET, local_address.c_str(), &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        if (!group.empty()) {
            ip_mreq request{};
            ::inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr);
            ::inet_pton(AF_INET, "127.0.0.1", &request.imr_interface);
            ::setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request));
        }
    }
    ~udp_peer() { ::close(fd_); }
    udp_peer(const udp_peer&) = delete;
    udp_peer& operator=(const udp_peer&) = delete;

    bool send_to(const std::string& data, const std::string& address, int port)
    {
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &remote.sin_addr);
        return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) ==
               static_cast<ssize_t>(data.size());
    }
    // One datagram within the time; its sender's address in *from.
    bool receive(std::string& out, int timeout_ms, std::string* from = nullptr)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0)
            return false;
        char buffer[65536];
        sockaddr_in sender{};
        socklen_t length = sizeof(sender);
        const ssize_t n = ::recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (n < 0)
            return false;
        out.assign(buffer, static_cast<size_t>(n));
        if (from) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &sender.sin_addr, text, sizeof(text));
            *from = text;
        }
        return true;
    }
    int port() const
    {
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }

private:
    int fd_ = -1;
};

// A TCP listening socket on a loopback address that counts the connections made to it.
class tcp_listener {
public:
    tcp_listener(const std::string& address, int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 && ::listen(fd_, 16) == 0;
    }
    ~tcp_listener()
    {
        for (const int fd : accepted_)
            ::close(fd);
        ::close(fd_);
    }
    tcp_listener(const tcp_listener&) = delete;
    tcp_listener& operator=(const tcp_listener&) = delete;

    bool listening() const { return listening_; }
    // Accepts what comes within the time (kept open until the end); the connections accepted so far.
    size_t accept_for(int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    accepted_.push_back(fd);
            }
        } while (std::chrono::steady_clock::now() < end);
        return accepted_.size();
    }
    // Waits until a connection came (or the time is up).
    bool wait_accepted(int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (accepted_.empty() && std::chrono::steady_clock::now() < end)
            accept_for(20);
        return !accepted_.empty();
    }

private:
    int fd_ = -1;
    bool listening_ = false;
    std::vector<int> accepted_;
};

// A child process with line-based pipes (shared with the other components' cluster tests).
using ::vesk::test::child_process;

} // namespace vesk::socket::cluster_test
