#pragma once

#include "vesk/monitoring/network/profiler_socket_user.h"
#include "vesk/threading/timer.h"

#include <memory>

namespace vesk::monitoring {

class profiler_repository_v2;

// Publishes this process's version 2 profiles as JSON datagrams to the publication group (statistics once a
// second and the hierarchy every 5 seconds, paced by the publication clock) and answers the requests of the
// monitoring views: every 500 ms it takes at most one request from the request port. Requests that switch
// sections are accepted only from this machine's own addresses.
//
// A message that does not fit in one datagram is sent as several, each a complete message with the same
// time (statistics cut between entries, hierarchies between threads); a thread whose tree alone is too large
// is left out and reported.
//
// Threads: set_enabled and open from the UI thread; publish_* on the clock's threads; poll_requests on the
// server's timer thread. Lock order: the clock's mutex, the state lock, the socket lock, the repository's.
class profiler_server : public socket_user {
public:
    static constexpr int request_period_ms = 500;

    explicit profiler_server(std::shared_ptr<profiler_repository_v2> repository);
    ~profiler_server() override;

    void open(const monitoring_settings_values& settings) override;
    // Stops or starts the request timer and switches the repository (which drives the publication clock and
    // stops a recording when switched off) before taking the server's own locks.
    void set_enabled(bool on) override;

    void publish_statistics();
    void publish_hierarchy();
    void poll_requests();

    // True for a loopback address or an address of one of this machine's adapters.
    static bool is_local_address(const std::string& address);

private:
    void send_messages(const std::vector<std::string>& texts);

    std::shared_ptr<profiler_repository_v2> repository_;
    timer request_timer_{request_period_ms};
};

} // namespace vesk::monitoring
