#pragma once

#include "vesk/monitoring/network/profiler_socket_user.h"
#include "vesk/monitoring/server_message.h"
#include "vesk/monitoring/server_request.h"
#include "vesk/threading/timer.h"

#include <functional>
#include <memory>

namespace vesk::monitoring {

// Receives the profiles published on the group for the monitoring view and sends the view's requests to the
// profile server of this machine. Every 100 ms it drains the waiting datagrams (at most max_drain of them, so
// a flood cannot hold it) and hands the view the newest hierarchy and the newest statistics of the drain
// (by the sender's clock); the parts of a message sent in several datagrams carry the same clock and are
// joined again. Datagrams that do not parse are dropped.
//
// Threads: set_enabled, open, the callback setters and send_request from the UI thread; poll_messages and the
// callbacks on the client's timer thread (the callbacks run without the client's locks).
class profiler_client : public socket_user {
public:
    using message_callback = std::function<void(const std::shared_ptr<server_message>&)>;

    static constexpr int poll_period_ms = 100;
    static constexpr int max_drain = 256;
    // Parts of one message joined in one drain; further parts are dropped.
    static constexpr int max_parts = 64;

    profiler_client();
    ~profiler_client() override;

    void open(const monitoring_settings_values& settings) override;
    void set_enabled(bool on) override;

    void set_statistics_callback(message_callback callback);
    void set_hierarchy_callback(message_callback callback);

    // Sends the request to this machine's server; dropped when the client has no send socket. False when
    // nothing was sent.
    bool send_request(const server_request& request);

    void poll_messages();

private:
    message_callback statistics_callback_;
    message_callback hierarchy_callback_;
    timer poll_timer_{poll_period_ms};
};

} // namespace vesk::monitoring
