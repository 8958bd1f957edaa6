#include "socket_test_support.h"

#include "vesk/socket/tcp_server.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace vesk::socket {
namespace {

using namespace vesk::socket::test;

const std::string token = validity_token;

// A server on 127.0.0.1 on a port chosen by the system.
std::unique_ptr<tcp_server> loopback_server()
{
    auto server = std::make_unique<tcp_server>(0, "127.0.0.1");
    EXPECT_GT(server->get_listening_port(), 0);
    return server;
}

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

TEST(tcp_server, gathers_delimited_messages_in_order)
{
    auto server = loopback_server();
    const int fd = raw_connect(server->get_listening_port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    EXPECT_EQ(server->get_client_addresses(), std::vector<std::string>{"127.0.0.1"});

    // Two messages, a probe, and a third message in pieces.
    ASSERT_TRUE(raw_send_all(fd, "A" + token + "B" + token + "?" + token + "C1"));
    ASSERT_TRUE(raw_send_all(fd, "C2" + token));
    EXPECT_EQ(take_at_least(*server, 3), (std::vector<std::string>{"A", "B", "C1C2"}));
    EXPECT_TRUE(server->take_messages().empty());
    ::close(fd);
}

// What arrives on a client, without the server's validity probes.
std::string receive_messages(int fd, size_t bytes, int timeout_ms = 5000)
{
    std::string text;
    const std::string probe = validity_probe();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (text.size() < bytes && std::chrono::steady_clock::now() < end) {
        text += raw_receive(fd, 1, 10);
        for (size_t at; (at = text.find(probe)) != std::string::npos;)
            text.erase(at, probe.size());
    }
    return text;
}

TEST(tcp_server, what_a_new_client_sent_before_it_was_accepted_is_cut_at_the_servers_delimiter)
{
    auto server = loopback_server();
    server->set_delimiter("\n");
    // With the thread stopped the connection and its first lines wait in the listening socket, so the
    // peer finds them already there when it is made.
    server->stop_tcp_server();
    const int fd = raw_connect(server->get_listening_port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(raw_send_all(fd, "GO 1\nGO 2\n"));
    server->start_tcp_server();
    EXPECT_EQ(take_at_least(*server, 2), (std::vector<std::string>{"GO 1", "GO 2"}));
    ::close(fd);
}

// An owner that waits on the server's handle reads its clients itself: the line is there for it without a
// turn of the server's thread, the handle wakes once per serve, and switching back hands reading to the thread.
TEST(tcp_server, an_owner_that_reads_its_clients_gets_each_line_from_its_own_turn)
{
    auto server = loopback_server();
    std::atomic<int> arrivals{0};
    server->set_arrival_callback([&] { ++arrivals; });
    server->set_read_by_owner(true);
    const int fd = raw_connect(server->get_listening_port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    const auto readable = [&](int timeout_ms) {
        pollfd watched{server->owner_wait_handle(), POLLIN, 0};
        return ::poll(&watched, 1, timeout_ms) == 1;
    };
    for (const std::string line : {"A", "B"}) {
        ASSERT_TRUE(raw_send_all(fd, line + token));
        ASSERT_TRUE(readable(5000));
        EXPECT_TRUE(server->take_messages().empty()) << "the server's thread read the owner's client";
        server->serve_for_owner();
        EXPECT_EQ(server->take_messages(), std::vector<std::string>{line});
        EXPECT_FALSE(readable(0)) << "served bytes still wake the owner";
    }
    EXPECT_EQ(arrivals.load(), 0);

    server->set_read_by_owner(false);
    ASSERT_TRUE(raw_send_all(fd, "C" + token));
    EXPECT_EQ(take_at_least(*server, 1), std::vector<std::string>{"C"});
    EXPECT_GE(arrivals.load(), 1);
    ::close(fd);
}

TEST(tcp_server, sends_to_all_and_to_one_address)
{
    auto server = loopback_server();
    server->set_delimiter("\n");
    server->set_probe_period(0);
    const int first = raw_connect(server->get_listening_port());
    const int second = raw_connect(server->get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 2; }));

    server->send_to_all("show 3");
    EXPECT_EQ(receive_messages(first, 7), "show 3\n");
    EXPECT_EQ(receive_messages(second, 7), "show 3\n");

    // Both clients share 127.0.0.1: only the first accepted one gets it.
    server->send_to("only one", "127.0.0.1");
    EXPECT_EQ(receive_messages(first, 9), "only one\n");
    EXPECT_EQ(receive_messages(second, 1, 200), "");
    server->send_to("nobody", "10.1.2.3");
    EXPECT_EQ(receive_messages(first, 1, 200), "");
    ::close(first);
    ::close(second);
}

TEST(tcp_server, probes_clients_and_drops_the_ones_that_are_gone)
{
    auto server = loopback_server();
    server->set_probe_period(20);
    const int fd = raw_connect(server->get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    EXPECT_EQ(raw_receive(fd, 42), validity_probe());

    ASSERT_TRUE(raw_send_all(fd, "last words" + token));
    // Reset the connection (linger 0) right after the message.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(fd);
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 0; }));
    // What the client sent before it went is not lost with it.
    EXPECT_EQ(take_at_least(*server, 1), std::vector<std::string>{"last words"});
}

TEST(tcp_server, the_gathered_list_is_bounded_and_what_does_not_fit_waits_unread)
{
    auto server = loopback_server();
    server->set_max_gathered_messages(10);
    const int fd = raw_connect(server->get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    const int64_t since = next_log_id();
    std::string burst;
    std::vector<std::string> sent;
    for (int i = 0; i < 50; ++i) {
        sent.push_back("m" + std::to_string(i));
        burst += sent.back() + token;
    }
    ASSERT_TRUE(raw_send_all(fd, burst));
    // Every take hands over at most the bound; the rest waited in the client and comes next, in order.
    std::vector<std::string> got;
    size_t largest_take = 0;
    wait_until([&] {
        const auto taken = server->take_messages();
        largest_take = std::max(largest_take, taken.size());
        got.insert(got.end(), taken.begin(), taken.end());
        return got.size() >= sent.size();
    });
    EXPECT_EQ(got, sent);
    EXPECT_LE(largest_take, 10u);
    EXPECT_EQ(server->get_dropped_message_count(), 0u);
    EXPECT_EQ(count_log("received messages were dropped", since), 0);
    ::close(fd);
}

TEST(tcp_server, a_client_that_floods_without_delimiter_stays_bounded)
{
    auto server = loopback_server();
    const int fd = raw_connect(server->get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    // 80 MiB without a delimiter: more than one message may hold, so it is dropped, not kept.
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 80; ++i)
        ASSERT_TRUE(raw_send_all(fd, chunk));
    ASSERT_TRUE(raw_send_all(fd, token + "after" + token));
    EXPECT_EQ(take_at_least(*server, 1, 20000), std::vector<std::string>{"after"});
    ::close(fd);
}

TEST(tcp_server, a_client_that_never_reads_does_not_hold_the_server)
{
    auto server = loopback_server();
    server->set_max_messages(20);
    server->set_probe_period(0);
    const int fd = raw_connect(server->get_listening_port());
    ASSERT_GE(fd, 0);
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    const std::string payload(256 * 1024, 'p');
    for (int i = 0; i < 200; ++i)
        server->send_to_all(payload); // never blocks: the queue is bounded
    // The half-sent text cannot be finished: the connection is ended rather than corrupted.
    EXPECT_TRUE(wait_until([&] { return server->get_client_count() == 0; }, std::chrono::seconds(20)));
    ::close(fd);
    const int other = raw_connect(server->get_listening_port());
    ASSERT_TRUE(raw_send_all(other, "still serving" + token));
    EXPECT_EQ(take_at_least(*server, 1), std::vector<std::string>{"still serving"});
    ::close(other);
}

TEST(tcp_server, moves_to_another_port_and_refuses_a_second_start)
{
    auto server = loopback_server();
    const int old_port = server->get_listening_port();
    const int fd = raw_connect(old_port);
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));

    const int64_t since = next_log_id();
    server->start_tcp_server();
    EXPECT_EQ(count_log("tcp_server::start_tcp_server() : thread already running.", since, "global"), 1);

    server->set_port(server->get_port()); // same port: nothing happens
    EXPECT_EQ(server->get_listening_port(), old_port);

    const int new_port = free_port();
    server->set_port(new_port);
    EXPECT_EQ(server->get_listening_port(), new_port);
    EXPECT_TRUE(server->is_running());
    EXPECT_TRUE(wait_until([&] { return server->get_client_count() == 0; }));
    EXPECT_EQ(raw_connect(old_port), -1);
    const int moved = raw_connect(new_port);
    EXPECT_GE(moved, 0);
    EXPECT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    ::close(fd);
    ::close(moved);
}

TEST(tcp_server, a_port_in_use_leaves_the_server_running_without_clients)
{
    raw_listener taken;
    const int64_t since = next_log_id();
    tcp_server server(taken.port(), "127.0.0.1");
    EXPECT_EQ(count_log("failed to bind to port : " + std::to_string(taken.port()), since), 1);
    EXPECT_TRUE(server.is_running());
    EXPECT_EQ(server.get_listening_port(), 0);
    EXPECT_EQ(server.get_client_count(), 0);
}

TEST(peer_socket, queues_are_bounded_and_a_full_receive_queue_holds_the_rest_unread)
{
    raw_listener listener;
    const int fd = raw_connect(listener.port());
    const int accepted = listener.accept_one();
    ASSERT_GE(accepted, 0);
    peer_socket peer(accepted);
    EXPECT_EQ(peer.get_address(), "127.0.0.1");
    EXPECT_TRUE(peer.is_connected());
    peer.set_max_messages(5);
    peer.set_delimiter("\n");

    // Receiving: 12 messages arrive before anyone takes them; the queue holds 5 and the rest wait unread
    // (nothing is dropped), coming in order as the queue is emptied.
    ASSERT_TRUE(raw_send_all(fd, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"));
    ASSERT_TRUE(wait_until([&] { return peer.get_receive_queue_size() == 5; }));
    std::vector<std::string> got;
    size_t largest_take = 0;
    wait_until([&] {
        const auto taken = peer.take_received();
        largest_take = std::max(largest_take, taken.size());
        for (const auto& m : taken)
            got.push_back(*m);
        return got.size() >= 12;
    });
    EXPECT_EQ(got, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_LE(largest_take, 5u);

    // Sending: a 20,000-byte text arrives whole.
    std::string big(20000, 'b');
    big += "\n";
    peer.send(std::make_shared<const std::string>(big));
    EXPECT_EQ(raw_receive(fd, big.size()), big);
    ::close(fd);
}

TEST(peer_socket, bytes_waiting_at_construction_are_cut_with_the_given_options)
{
    raw_listener listener;
    const int fd = raw_connect(listener.port());
    ASSERT_TRUE(raw_send_all(fd, "A\nB\n"));
    const int accepted = listener.accept_one();
    ASSERT_GE(accepted, 0);
    auto owner_wake = std::make_shared<platform::wake_event>();
    peer_socket::options settings;
    settings.delimiter = "\n";
    settings.owner_wake = owner_wake;
    peer_socket peer(accepted, settings);
    EXPECT_EQ(peer.get_delimiter(), "\n");
    // The owner is woken for the messages, not left to find them at its next turn.
    EXPECT_TRUE(platform::wait_for_work(platform::invalid_handle, platform::readiness::data, *owner_wake, 10000).woken);
    std::vector<std::string> got;
    ASSERT_TRUE(wait_until([&] {
        for (const auto& m : peer.take_received())
            got.push_back(*m);
        return got.size() >= 2;
    }));
    EXPECT_EQ(got, (std::vector<std::string>{"A", "B"}));
    ::close(fd);
}

// A peer whose first tick is over before the test goes on: a line waits for it at construction, and the
// wake-up it gives its owner once that line is cut ends the tick. Its idle wait is long, so no tick comes
// unasked afterwards: what the test does next never races with a tick already under way.
struct settled_peer {
    raw_listener listener;
    int fd = -1;
    std::unique_ptr<peer_socket> peer;

    settled_peer()
    {
        fd = raw_connect(listener.port());
        raw_send_all(fd, "ready\n");
        const int accepted = listener.accept_one();
        auto owner_wake = std::make_shared<platform::wake_event>();
        peer_socket::options settings;
        settings.delimiter = "\n";
        settings.idle_wait_ms = 60000;
        settings.owner_wake = owner_wake;
        peer = std::make_unique<peer_socket>(accepted, settings);
        EXPECT_TRUE(
            platform::wait_for_work(platform::invalid_handle, platform::readiness::data, *owner_wake, 10000).woken);
        EXPECT_EQ(peer->take_received().size(), 1u);
    }
    ~settled_peer()
    {
        peer.reset();
        ::close(fd);
    }
};

TEST(peer_socket, nothing_is_sent_or_received_once_broken)
{
    settled_peer settled;
    peer_socket& peer = *settled.peer;
    peer.note_error(socket_error::connection_reset);
    ASSERT_TRUE(peer.is_broken());
    peer.send(std::make_shared<const std::string>("never\n"));
    ASSERT_TRUE(raw_send_all(settled.fd, "ignored\n"));
    EXPECT_EQ(raw_receive(settled.fd, 1, 200), "");
    EXPECT_EQ(peer.get_send_queue_size(), 1u);
    EXPECT_EQ(peer.get_receive_queue_size(), 0u);
}

TEST(peer_socket, the_send_overflow_warning_is_rate_limited_process_wide)
{
    settled_peer settled;
    peer_socket& peer = *settled.peer;
    peer.note_error(socket_error::connection_reset); // holds the queue still
    peer.set_max_messages(100);
    const int64_t since = next_log_id();
    for (int i = 0; i < 150; ++i)
        peer.send(std::make_shared<const std::string>("m"));
    EXPECT_EQ(peer.get_send_queue_size(), 100u);
    EXPECT_LE(
        count_log("send - internal buffer stack overflow. Data will be lost.", since, "global.network.peer_socket"), 1);
}

} // namespace
} // namespace vesk::socket
