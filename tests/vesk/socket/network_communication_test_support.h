#pragma once

// Helpers of the cluster tests: bounded waits, free loopback ports, a fake adapter table, child processes
// with line-based pipes, and plain loopback sockets to talk to the objects under test. Every wait has a
// bound, so a lost packet fails the test instead of hanging it.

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

// A port that was free a moment ago (bound to port 0 and released), of the given socket type.
inline int free_port(int type = SOCK_STREAM, const char* address = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    socklen_t length = sizeof(local);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    ::close(fd);
    return ntohs(local.sin_port);
}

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

// A child process whose standard input and output are pipes, read and written line by line.
class child_process {
public:
    explicit child_process(const std::vector<std::string>& arguments)
    {
        int in_pipe[2];
        int out_pipe[2];
        if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        in_ = in_pipe[1];
        out_ = out_pipe[0];
    }
    ~child_process() { stop(); }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    bool running() const { return pid_ > 0; }
    void write_line(const std::string& line)
    {
        const std::string text = line + "\n";
        if (in_ >= 0)
            (void)::write(in_, text.data(), text.size());
    }
    // The next line within the time; false when none came (or the child ended).
    bool read_line(std::string& line, int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const size_t newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (out_ < 0)
                return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = ::read(out_, chunk, sizeof(chunk));
            if (n <= 0)
                return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Waits for a line holding the piece; the lines before it are dropped.
    bool wait_line(const std::string& piece, int timeout_ms, std::string* found = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        std::string line;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_line(line, static_cast<int>(left.count())))
                return false;
            if (line.find(piece) != std::string::npos) {
                if (found)
                    *found = line;
                return true;
            }
        }
    }
    // Asks the child to end (closing its input), then ends it for sure; its exit status, -1 when killed.
    int stop(int grace_ms = 3000)
    {
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
        int status = -1;
        if (pid_ > 0) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
            int raw = 0;
            pid_t done = 0;
            while ((done = ::waitpid(pid_, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done == pid_) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            } else {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &raw, 0);
            }
            pid_ = -1;
        }
        if (out_ >= 0) {
            ::close(out_);
            out_ = -1;
        }
        return status;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

} // namespace vesk::socket::cluster_test
