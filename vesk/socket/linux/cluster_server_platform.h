#pragma once

// What the cluster server asks of the system about a connection it has just accepted, before it hands the
// handle to a peer socket: the peer's address (to decide whether the peer is trusted) and closing a handle
// that is refused. getpeername and close on the descriptor.

#include "vesk/socket/linux/socket_platform.h"

#include <string>

namespace vesk::socket::platform {

// Dotted IPv4 text of the remote end of an accepted handle; "" when it cannot be read.
std::string cluster_peer_address(socket_handle handle);
// Closes a handle that no socket object owns.
void cluster_close_handle(socket_handle handle);
// The largest listen backlog the system takes (SOMAXCONN).
int cluster_listen_backlog();

} // namespace vesk::socket::platform
