#pragma once

#include "vesk/core/singleton.h"
#include "vesk/threading/timer.h"

#include <deque>
#include <memory>
#include <mutex>

namespace vesk::socket {

class tcp_client;

// Deletes the clients their owners gave up, one per 100 ms on its own timer, after their queued messages
// had about half a second to leave. The application destroys it at shutdown unless "TCP unclean shutdown".
//
// Threads: add from any thread; deletions run on the collector's timer thread.
class tcp_client_garbage_collector : public singleton<tcp_client_garbage_collector> {
    friend class singleton<tcp_client_garbage_collector>;

public:
    // Takes the client over (null is ignored).
    void add(std::unique_ptr<tcp_client> client);
    // Deletes the oldest client handed over (the timer's tick).
    void collect();
    size_t get_queued_count();

private:
    tcp_client_garbage_collector();
    ~tcp_client_garbage_collector();

    std::mutex mutex_;
    std::deque<std::unique_ptr<tcp_client>> clients_;
    timer timer_{100};
};

} // namespace vesk::socket
