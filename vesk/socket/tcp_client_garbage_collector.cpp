#include "vesk/socket/tcp_client_garbage_collector.h"

#include "vesk/socket/tcp_client.h"
#include "vesk/threading/scoped_timer.h"

#include <chrono>
#include <thread>

namespace vesk::socket {

tcp_client_garbage_collector::tcp_client_garbage_collector()
{
    timer_.set_callback([this] { collect(); });
    timer_.start_timer();
}

tcp_client_garbage_collector::~tcp_client_garbage_collector()
{
    scoped_timer timing_scope("~tcp_client_garbage_collector()");
    timer_.stop_timer();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& client : clients_)
        client->stop(false);
    clients_.clear();
}

void tcp_client_garbage_collector::add(std::unique_ptr<tcp_client> client)
{
    if (client == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.push_back(std::move(client));
}

size_t tcp_client_garbage_collector::get_queued_count()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return clients_.size();
}

void tcp_client_garbage_collector::collect()
{
    std::unique_ptr<tcp_client> client;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (clients_.empty())
            return;
        client = std::move(clients_.front());
        clients_.pop_front();
    }
    // About half a second for the last queued messages to leave.
    for (int check = 0; check < 500 && client->get_pending_count() > 0; ++check)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace vesk::socket
