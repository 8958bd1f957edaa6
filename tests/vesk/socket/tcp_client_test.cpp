#include "socket_test_support.h"

#include "vesk/socket/tcp_client.h"
#include "vesk/socket/tcp_client_garbage_collector.h"
#include "vesk/socket/tcp_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace vesk::socket {
namespace {

using namespace vesk::socket::test;

const std::string token = validity_token;

std::vector<std::string> take_at_least(tcp_server& server, size_t count, int timeout_ms = 5000)
{
    std::vector<std::string> all;
    wait_until(
        [&] {
            for (std::string& m : server.take_messages())
                all.push_back(std::move(m));
            return all.size() >= count;
        },
        std::chrono::milliseconds(timeout_ms));
    return all;
}

std::unique_ptr<tcp_client> quick_client(const std::string& host, int port, const std::string& delimiter)
{
    auto client = std::make_unique<tcp_client>("", port, delimiter);
    client->set_refusal_pause_ms(0);
    client->set_connect_timeout_ms(1000);
    client->set_address(host, true);
    return client;
}

TEST(tcp_client, exchanges_messages_with_a_server)
{
    tcp_server server(0, "127.0.0.1");
    auto client = quick_client("127.0.0.1", server.get_listening_port(), token);
    client->set_line_mode(false);
    ASSERT_TRUE(wait_until([&] { return client->is_connected() && server.get_client_count() == 1; }));
    EXPECT_EQ(client->get_address(), "127.0.0.1");
    EXPECT_TRUE(client->is_alive());

    client->send_line("hello");
    client->send_line(std::string(20000, 'w'));
    const auto gathered = take_at_least(server, 2);
    ASSERT_EQ(gathered.size(), 2u);
    EXPECT_EQ(gathered[0], "hello");
    EXPECT_EQ(gathered[1], std::string(20000, 'w'));

    server.send_to_all("answer");
    std::vector<std::string> received;
    ASSERT_TRUE(wait_until([&] {
        for (auto& m : client->get_received(true))
            received.push_back(m);
        return !received.empty();
    }));
    // The server's probes ("?" once the token is cut off) never show up as messages.
    EXPECT_EQ(received, std::vector<std::string>{"answer"});
}

TEST(tcp_client, line_mode_adds_a_line_feed_after_the_delimiter)
{
    raw_listener listener;
    auto client = quick_client("127.0.0.1", listener.port(), "\r");
    const int fd = listener.accept_one();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wait_until([&] { return client->is_connected(); }));
    client->send_line("GET STATUS");
    EXPECT_EQ(raw_receive(fd, 12), "GET STATUS\r\n");
    client->set_line_mode(false);
    client->send_line("RAW");
    EXPECT_EQ(raw_receive(fd, 4), "RAW\r");

    // Received text is cut at the delimiter; the unfinished part waits.
    ASSERT_TRUE(raw_send_all(fd, "ab\rc"));
    ASSERT_TRUE(wait_until([&] { return client->get_received(false).size() == 1; }));
    ASSERT_TRUE(raw_send_all(fd, "d\r"));
    ASSERT_TRUE(wait_until([&] { return client->get_received(false).size() == 2; }));
    EXPECT_EQ(client->get_received(true), (std::vector<std::string>{"ab", "cd"}));
    ::close(fd);
}

TEST(tcp_client, messages_queued_while_disconnected_wait_in_a_bounded_backlog)
{
    const int port = free_port();
    // Taken first: the client tries (and is refused) as soon as it has a target.
    const int64_t since = next_log_id();
    auto client = quick_client("127.0.0.1", port, token);
    client->set_line_mode(false);
    client->set_max_outgoing(5);
    for (int i = 0; i < 8; ++i)
        client->send_line("cue " + std::to_string(i));
    EXPECT_EQ(client->get_pending_count(), 5);
    EXPECT_EQ(client->get_dropped_outgoing_count(), 3u);
    EXPECT_EQ(count_log("were dropped (oldest first)", since, "global.network.socket.client"), 1);

    // Refused attempts keep the backlog; once a server listens, it is delivered in order.
    ASSERT_TRUE(wait_until([&] { return count_log("VESK_SOCKET_ERROR_CONNREFUSED", since) > 0; }));
    EXPECT_EQ(client->get_pending_count(), 5);
    tcp_server server(port, "127.0.0.1");
    const auto gathered = take_at_least(server, 5);
    EXPECT_EQ(gathered, (std::vector<std::string>{"cue 3", "cue 4", "cue 5", "cue 6", "cue 7"}));
}

TEST(tcp_client, messages_without_a_host_are_dropped_and_said_so)
{
    tcp_client client("", 1, "\n");
    const int64_t since = next_log_id();
    client.send_line("lost");
    ASSERT_TRUE(wait_until([&] { return client.get_pending_count() == 0; }));
    EXPECT_EQ(client.get_dropped_outgoing_count(), 1u);
    EXPECT_TRUE(wait_until([&] { return count_log("no host is set for this client", since) == 1; }));
    EXPECT_FALSE(client.is_connected());
}

TEST(tcp_client, the_received_list_is_bounded)
{
    raw_listener listener;
    auto client = quick_client("127.0.0.1", listener.port(), "\n");
    client->set_max_received(3);
    const int fd = listener.accept_one();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wait_until([&] { return client->is_connected(); }));
    const int64_t since = next_log_id();
    ASSERT_TRUE(raw_send_all(fd, "1\n2\n3\n4\n5\n6\n7\n"));
    ASSERT_TRUE(wait_until([&] { return client->get_dropped_received_count() == 4; }));
    EXPECT_EQ(client->get_received(true), (std::vector<std::string>{"5", "6", "7"}));
    EXPECT_EQ(count_log("messages received from [127.0.0.1:", since, "global.network.socket.client"), 1);
    ::close(fd);
}

TEST(tcp_client, gives_up_after_the_attempt_limit)
{
    const int port = free_port();
    auto client = std::make_unique<tcp_client>("", port, "\n");
    client->set_refusal_pause_ms(0);
    client->set_max_attempts(2);
    const int64_t since = next_log_id();
    client->set_address("127.0.0.1", true);
    ASSERT_TRUE(wait_until([&] { return client->has_finished(); }, std::chrono::seconds(10)));
    EXPECT_EQ(count_log("Connection to [127.0.0.1:" + std::to_string(port) +
                            "] has been failing for too long. Stopping client thread",
                        since, "global"),
              1);
    EXPECT_FALSE(client->is_connected());

    // restart brings it back idle, with no host.
    client->restart();
    EXPECT_FALSE(client->has_finished());
    EXPECT_EQ(client->get_host(), "");
    client->stop(true);
    EXPECT_TRUE(client->has_finished());
}

TEST(tcp_client, one_failure_report_for_the_whole_process)
{
    const int64_t since = next_log_id();
    auto first = quick_client("127.0.0.1", free_port(), "\n");
    auto second = quick_client("127.0.0.1", free_port(), "\n");
    ASSERT_TRUE(wait_until([&] { return count_log("VESK_SOCKET_ERROR_CONNREFUSED", since) >= 2; }));
    first->stop(true);
    second->stop(true);
    EXPECT_LE(count_log("tcp_client : connection to [", since, "global"), 1);
}

TEST(tcp_client, moves_to_a_new_address_and_reconnects_after_the_server_closes)
{
    tcp_server first_server(0, "127.0.0.1");
    auto client = quick_client("127.0.0.1", first_server.get_listening_port(), "\n");
    client->set_line_mode(false);
    first_server.set_delimiter("\n");
    ASSERT_TRUE(wait_until([&] { return first_server.get_client_count() == 1 && client->is_connected(); }));

    client->set_address("127.0.0.1", false); // the same host: nothing changes
    EXPECT_TRUE(client->is_connected());

    // The server drops every client: the client notices and connects again (a message written in the
    // instant between the close and its discovery may be lost with the old connection, so it repeats).
    first_server.close_all_connections();
    std::vector<std::string> gathered;
    for (int attempt = 0; attempt < 50 && gathered.empty(); ++attempt) {
        client->send_line("back again");
        gathered = take_at_least(first_server, 1, 200);
    }
    ASSERT_FALSE(gathered.empty());
    EXPECT_EQ(gathered.front(), "back again");

    tcp_server second_server(0, "127.0.0.1");
    second_server.set_delimiter("\n");
    client->set_port(second_server.get_listening_port(), true);
    ASSERT_TRUE(wait_until([&] { return second_server.get_client_count() == 1; }, std::chrono::seconds(10)));
    client->send_line("moved");
    EXPECT_EQ(take_at_least(second_server, 1), std::vector<std::string>{"moved"});
}

TEST(tcp_client, the_collector_lets_queued_messages_leave_before_deleting)
{
    tcp_server server(0, "127.0.0.1");
    auto client = quick_client("127.0.0.1", server.get_listening_port(), token);
    client->set_line_mode(false);
    ASSERT_TRUE(wait_until([&] { return client->is_connected(); }));
    auto* collector = tcp_client_garbage_collector::instance();
    for (int i = 0; i < 3; ++i)
        client->send_line("last " + std::to_string(i));
    collector->add(std::move(client));
    collector->add(nullptr);
    EXPECT_EQ(take_at_least(server, 3), (std::vector<std::string>{"last 0", "last 1", "last 2"}));
    ASSERT_TRUE(wait_until([&] { return collector->get_queued_count() == 0; }));
    testing::internal::CaptureStdout();
    tcp_client_garbage_collector::destroy();
    testing::internal::GetCapturedStdout();
}

// The turns' idle wait is set to a minute: connecting, accepting, sending, receiving, gathering and
// stopping must all come from the wake-ups, within bounds far below that minute.
constexpr int idle_minute_ms = 60000;
constexpr int bound_ms = 10000;

// Runs the call on another thread; true when it returned within bound_ms.
bool returns_promptly(const std::function<void()>& call)
{
    auto done = std::async(std::launch::async, call);
    return done.wait_for(std::chrono::milliseconds(bound_ms)) == std::future_status::ready;
}

TEST(tcp_client, messages_and_stops_never_wait_for_the_idle_turn)
{
    auto server = std::make_unique<tcp_server>(0, "127.0.0.1");
    server->set_idle_wait_ms(idle_minute_ms);
    server->set_probe_period(0);
    auto client = std::make_unique<tcp_client>("", server->get_listening_port(), token);
    client->set_idle_wait_ms(idle_minute_ms);
    client->set_line_mode(false);
    client->set_address("127.0.0.1", true);
    ASSERT_TRUE(wait_until([&] { return client->is_connected() && server->get_client_count() == 1; },
                           std::chrono::milliseconds(bound_ms)));

    for (int round = 0; round < 3; ++round) {
        const std::string text = "cue " + std::to_string(round);
        client->send_line(text);
        ASSERT_EQ(take_at_least(*server, 1, bound_ms), std::vector<std::string>{text});
        server->send_to_all("go " + std::to_string(round));
        std::vector<std::string> received;
        ASSERT_TRUE(wait_until(
            [&] {
                client->take_received(received);
                return !received.empty();
            },
            std::chrono::milliseconds(bound_ms)));
        EXPECT_EQ(received, std::vector<std::string>{"go " + std::to_string(round)});
    }

    testing::internal::CaptureStdout(); // the client's destructor writes its duration
    EXPECT_TRUE(returns_promptly([&] { client.reset(); }));
    EXPECT_TRUE(returns_promptly([&] { server.reset(); }));
    testing::internal::GetCapturedStdout();
}

TEST(tcp_client, a_stop_cuts_the_pause_after_a_refusal_short)
{
    const int port = free_port();
    auto client = std::make_unique<tcp_client>("", port, "\n");
    client->set_refusal_pause_ms(idle_minute_ms);
    const int64_t since = next_log_id();
    client->set_address("127.0.0.1", true);
    // The refusal is logged right before the pause.
    ASSERT_TRUE(wait_until([&] { return count_log("VESK_SOCKET_ERROR_CONNREFUSED", since) > 0; },
                           std::chrono::milliseconds(bound_ms)));
    EXPECT_TRUE(returns_promptly([&] { client->stop(true); }));
    EXPECT_TRUE(client->has_finished());
}

TEST(tcp_client, an_owner_that_reads_the_connection_gets_each_message_from_its_own_turn)
{
    tcp_server server(0, "127.0.0.1");
    auto client = quick_client("127.0.0.1", server.get_listening_port(), token);
    client->set_line_mode(false);
    std::atomic<int> arrivals{0};
    client->set_arrival_callback([&] { ++arrivals; });
    platform::readiness_set owner;
    ASSERT_TRUE(owner.is_open());
    client->set_read_by_owner(&owner, 7);
    ASSERT_TRUE(wait_until([&] { return client->is_connected() && server.get_client_count() == 1; }));

    std::vector<platform::readiness_set::event> events;
    std::vector<std::string> received;
    for (int round = 0; round < 3; ++round) {
        const std::string text = "state " + std::to_string(round);
        server.send_to_all(text);
        owner.wait(events, bound_ms);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].key, 7u);
        // The client's thread leaves the bytes to the owner, and the handle wakes one wait only.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        client->take_received(received);
        EXPECT_TRUE(received.empty());
        owner.wait(events, 0);
        EXPECT_TRUE(events.empty());
        client->serve_for_owner();
        client->take_received(received);
        EXPECT_EQ(received, std::vector<std::string>{text});
    }
    EXPECT_EQ(arrivals.load(), 0); // the owner takes what it read itself: nobody to wake

    // Switched back, the thread reads and wakes the owner as before.
    client->set_read_by_owner(nullptr, 0);
    server.send_to_all("back");
    received.clear();
    ASSERT_TRUE(wait_until([&] {
        std::vector<std::string> more;
        client->take_received(more);
        received.insert(received.end(), more.begin(), more.end());
        return !received.empty();
    }));
    EXPECT_EQ(received, std::vector<std::string>{"back"});
    EXPECT_GT(arrivals.load(), 0);
    owner.wait(events, 0);
    EXPECT_TRUE(events.empty());
    testing::internal::CaptureStdout(); // the client's destructor writes its duration
    client.reset();
    testing::internal::GetCapturedStdout();
}

TEST(tcp_client, an_owner_reading_a_connection_whose_peer_closes_lets_the_thread_connect_again)
{
    tcp_server server(0, "127.0.0.1");
    auto client = quick_client("127.0.0.1", server.get_listening_port(), token);
    client->set_line_mode(false);
    platform::readiness_set owner;
    client->set_read_by_owner(&owner, 1);
    ASSERT_TRUE(wait_until([&] { return client->is_connected() && server.get_client_count() == 1; }));

    server.close_all_connections();
    std::vector<platform::readiness_set::event> events;
    owner.wait(events, bound_ms);
    ASSERT_EQ(events.size(), 1u);
    client->serve_for_owner();
    ASSERT_TRUE(wait_until([&] { return client->is_connected() && server.get_client_count() == 1; }));
    // The new connection wakes the owner's set too.
    server.send_to_all("again");
    owner.wait(events, bound_ms);
    ASSERT_EQ(events.size(), 1u);
    client->serve_for_owner();
    std::vector<std::string> received;
    client->take_received(received);
    EXPECT_EQ(received, std::vector<std::string>{"again"});
    testing::internal::CaptureStdout();
    client.reset();
    testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace vesk::socket
