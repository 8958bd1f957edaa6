#pragma once

#include "vesk/socket/socket_base.h"

#include <netinet/in.h>

#include <memory>
#include <string>

namespace vesk::socket {

// The datagram socket (module "network.socket.udp"): binds lazily to the port it receives on, sends to
// dotted addresses or host names, joins multicast groups and keeps the sender of the last datagram.
//
// Threads: any thread; every operation but set_multicast_ttl, set_receive_buffer_size and the wait inside
// receive_from holds the socket mutex, so a blocking receive holds back other calls on the same socket.
class socket_udp : public socket {
public:
    // mode: 1 = non-blocking receives, any other value = blocking; applied at every receive (a non-blocking
    // receive asks for it per call, so the socket's own mode then does not matter).
    explicit socket_udp(int mode);
    ~socket_udp() override;

    std::string get_log_module() const override { return "network.socket.udp"; }
    // Reopens the handle, re-applies address reuse and forgets the binding.
    void reopen() override;

    // Binds to the port on the local address ("" = every interface) unless bound there already.
    void bind(int port, const std::string& address);
    // Sends one datagram; bytes sent, 0 after a reported failure (or for an empty or unknown host), negative
    // when the socket would block.
    int send(const char* data, int size, int port, std::string host);
    int send_string(const std::string& payload, int port, const std::string& host);
    // Receives one datagram on the port (binding first when needed); the third parameter is not used
    // (local_address chooses the interface). Bytes received, 0 after a reported failure, negative for
    // "would block" and "connection reset".
    int receive(std::string& data, int port, const std::string& address, int size, const std::string& local_address);
    // One recvfrom on the socket as it is, waiting without the socket mutex; keeps the sender.
    int receive_from(char* buffer, int size);
    // Dotted text of the last sender.
    std::string get_peer_ip() const;
    // Port of the last sender.
    int get_peer_port() const;
    // The largest datagram the socket takes (65507 for IPv4 UDP).
    int get_max_msg_size();

    int join_multicast_group(const std::string& group, const std::string& interface_address);
    int leave_multicast_group(const std::string& group, const std::string& interface_address);
    int set_multicast_interface(const std::string& address);
    int set_multicast_ttl(int ttl);
    // Whether multicast datagrams sent here are looped back to receivers on this machine (0 = success).
    int set_multicast_loop(bool on);
    int set_receive_buffer_size(int bytes);
    void set_socket_mode(int mode);
    void set_socket_shared(bool shared);

    // The port the socket is bound to (-1 when not bound), and the address text given to that bind.
    int get_bound_port() const;
    std::string get_bound_address() const;

private:
    int udp_mode_ = 0;
    sockaddr_in sender_{};
    int bound_port_ = -1;
    bool shared_ = false;
    std::string bound_address_;
    std::unique_ptr<char[]> datagram_buffer_;
    int buffer_size_ = 0;
};

} // namespace vesk::socket
