#pragma once

#include "vesk/core/noncopyable.h"
#include "vesk/monitoring/network/monitoring_settings.h"

#include <memory>
#include <mutex>
#include <string>

namespace vesk::socket {
class socket_udp;
}

namespace vesk::monitoring {

// The base of the two ends of the profile publication: a send and a receive UDP socket (non-blocking),
// the settings of their last open and whether the end runs.
//
// Threads: any thread. Lock order: the state lock, then the socket lock; sockets are created, replaced and
// freed only under the socket lock. Derived classes call set_enabled(false) in their own destructors.
class socket_user : private noncopyable {
public:
    // Send and receive buffers hold at least one datagram of the largest size (the kernel may round down to
    // its maximum; it never takes less than one datagram).
    static constexpr int socket_buffer_bytes = 256 * 1024;

    virtual ~socket_user();

    // Recreates the sockets for the settings and keeps a copy of them.
    virtual void open(const monitoring_settings_values& settings) = 0;
    // On: opens with the current monitoring settings; off: leaves the group and frees both sockets.
    virtual void set_enabled(bool on);

    bool is_enabled() const;
    monitoring_settings_values settings() const;
    // Dotted address of the adapter chosen at the last open; empty when none matched.
    std::string local_address() const;

protected:
    socket_user() = default;

    // The dotted address of the adapter with the network id; empty for 0 or no match.
    static std::string adapter_address(uint32_t network_id);
    void leave_group_and_close_receive_socket();
    void close_send_socket();

    // Recursive: set_enabled holds both around open (virtual) and the close helpers, which take them again.
    mutable std::recursive_mutex state_lock_;
    mutable std::recursive_mutex socket_lock_;
    std::unique_ptr<socket::socket_udp> send_socket_;
    std::unique_ptr<socket::socket_udp> receive_socket_;
    monitoring_settings_values settings_;
    std::string local_address_;
    bool enabled_ = false;
};

} // namespace vesk::monitoring
