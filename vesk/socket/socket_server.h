#pragma once

#include "vesk/socket/socket_base.h"

#include <string>

namespace vesk::socket {

// The listening TCP socket (module "network.socket.server"), bound to every local interface, or to the
// given local address. Port 0 asks the system for a free port (read it with get_local_port).
// Threads: as socket.
class socket_server : public socket {
public:
    socket_server(int port, int backlog, int non_blocking, const std::string& local_address = "");

    std::string get_log_module() const override { return "network.socket.server"; }

    // Accepts one waiting connection: its handle, or invalid_handle when none waits (or on error).
    platform::socket_handle accept_handle();
};

} // namespace vesk::socket
