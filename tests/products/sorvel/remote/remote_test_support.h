#pragma once

// Helpers of the remote-connection tests: a framed loopback client, the log entries a test made, and the
// frame loop that runs the connection's update while a client waits. Every wait has a bound.

#include "products/sorvel/remote/remote_connexion.h"
#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/socket/socket_layer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvel::test {

using ::vesk::test::wait_until;

// The id the next log entry will get.
inline int64_t next_log_id()
{
    const auto all = vesk::log_manager::instance()->messages();
    return all.empty() ? 0 : all.back().id + 1;
}

// Entries since `since` whose text holds the piece.
inline int count_log(const std::string& piece, int64_t since)
{
    int count = 0;
    for (const auto& entry : vesk::log_manager::instance()->messages())
        if (entry.id >= since && entry.text.find(piece) != std::string::npos)
            ++count;
    return count;
}

// Runs frames (the connection's update) until the condition holds or the bound passes.
inline bool run_frames_until(remote_connexion& connexion, const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    return wait_until(condition, limit, std::chrono::milliseconds(2), [&] { connexion.update(); });
}

// One TCP client of the remote port that speaks in frames ended by the delimiter and drops the server's
// validity probes ("?"). It connects from and to one local address (127.0.0.1 unless told otherwise).
class framed_client {
public:
    explicit framed_client(int port, const char* address = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &target.sin_addr);
        sockaddr_in source = target;
        source.sin_port = 0;
        target.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~framed_client()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    framed_client(const framed_client&) = delete;
    framed_client& operator=(const framed_client&) = delete;

    bool connected() const { return fd_ >= 0; }

    // Sends the bytes as they are (no delimiter): a part of a request.
    bool send_raw(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    bool send_request(const std::string& request) { return send_raw(request + vesk::socket::validity_token); }

    // Reads what has arrived (waiting at most wait_ms for the first bytes) and cuts it into frames.
    void poll_frames(int wait_ms = 0)
    {
        pollfd entry{fd_, POLLIN, 0};
        while (::poll(&entry, 1, wait_ms) > 0) {
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            pending_.append(buffer, static_cast<size_t>(n));
            wait_ms = 0;
        }
        const std::string delimiter = vesk::socket::validity_token;
        for (size_t end = pending_.find(delimiter); end != std::string::npos; end = pending_.find(delimiter)) {
            std::string frame = pending_.substr(0, end);
            pending_.erase(0, end + delimiter.size());
            if (frame != "?")
                frames_.push_back(std::move(frame));
        }
    }
    // The frames received so far (probes left out), oldest first; take_frames empties the list.
    const std::vector<std::string>& frames() const { return frames_; }
    std::vector<std::string> take_frames()
    {
        std::vector<std::string> taken;
        taken.swap(frames_);
        return taken;
    }
    // True once the server closed the connection.
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    std::string pending_;
    std::vector<std::string> frames_;
    bool closed_ = false;
};

} // namespace sorvel::test
