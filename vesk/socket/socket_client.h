#pragma once

#include "vesk/socket/socket_base.h"

#include <netinet/in.h>

#include <functional>
#include <string>

namespace vesk::socket {

// The TCP socket that connects out (module "network.socket.client").
// Threads: as socket.
class socket_client : public socket {
public:
    static constexpr int default_connect_timeout_ms = 5000;

    socket_client() : socket(type_tcp) {}

    std::string get_log_module() const override { return "network.socket.client"; }

    // Connects on a fresh handle. The host is parsed as a dotted address first and looked up by name only
    // when it is not one. A refused or unreachable target, and a name that does not resolve, are reported
    // once until a connection succeeds (a reported failure pauses 1000 ms); an attempt gives up after the
    // connect time-out.
    bool connect(const std::string& host, int port, bool verbose);

    void set_connect_timeout_ms(int timeout_ms);
    int get_connect_timeout_ms() const;
    // The pause after a reported refusal (1000 ms; tests shorten it).
    void set_refusal_pause_ms(int pause_ms);
    // Lets an owner's stop cut that pause short: the pause then waits on the event and ends as soon as
    // the check says so (called under the socket mutex: it must take no lock). The event must outlive
    // the socket's use of it; nullptr and an empty check restore the plain pause.
    void set_pause_interrupt(platform::wake_event* wake, std::function<bool()> interrupted);

private:
    // The refusal pause, ended early by the interrupt.
    void pause_after_refusal();
    // Connects the fresh handle within the connect time-out; the error is recorded on failure.
    bool connect_handle(const sockaddr_in& target);

    int connect_timeout_ms_ = default_connect_timeout_ms;
    int refusal_pause_ms_ = 1000;
    platform::wake_event* pause_wake_ = nullptr;
    std::function<bool()> pause_interrupted_;
    bool lookup_failure_reported_ = false;
};

} // namespace vesk::socket
