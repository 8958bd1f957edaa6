// What a client of the TCP server cannot take from the others: connections beyond the limit, silent
// connections, over-long lines, memory for unfinished lines, descriptors, and wake-ups while idle. The
// costs are read from the server's own counters (turns of its thread), never from the wall clock.

#include "socket_test_support.h"

#include "vesk/socket/tcp_server.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Present when the undefined-behaviour sanitizer checks dynamic types: that check opens a pipe for each
// object it has not seen yet, so it reports false errors in a process that has no descriptor left.
extern "C" void __ubsan_handle_dynamic_type_cache_miss(void*, void*, void*) __attribute__((weak));

namespace vesk::socket {
namespace {

using namespace vesk::socket::test;

std::unique_ptr<tcp_server> line_server()
{
    auto server = std::make_unique<tcp_server>(0, "127.0.0.1");
    EXPECT_GT(server->get_listening_port(), 0);
    server->set_delimiter("\n");
    server->set_probe_period(0);
    return server;
}

// Takes what the server gathered until the condition holds on everything taken so far.
std::vector<std::string>
take_until(tcp_server& server, const std::function<bool(const std::vector<std::string>&)>& done, int timeout_ms = 10000)
{
    std::vector<std::string> all;
    wait_until(
        [&] {
            for (std::string& m : server.take_messages())
                all.push_back(std::move(m));
            return done(all);
        },
        std::chrono::milliseconds(timeout_ms));
    return all;
}

struct closing_fds {
    std::vector<int> fds;
    ~closing_fds()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

TEST(tcp_server_bounds, a_connection_flood_is_capped_logged_sparingly_and_costs_no_turns_while_idle)
{
    auto server = line_server();
    server->set_max_clients(16);
    const int64_t since = next_log_id();
    closing_fds flood;
    for (int i = 0; i < 200; ++i)
        flood.fds.push_back(raw_connect(server->get_listening_port()));
    ASSERT_TRUE(wait_until([&] { return server->get_accepted_count() + server->get_refused_count() == 200; }));
    EXPECT_EQ(server->get_accepted_count(), 16u);
    EXPECT_EQ(server->get_refused_count(), 184u);
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 16; }));
    // One line for the first connection and at most one per second after it, not one per connection.
    EXPECT_LE(count_log("accepts new client", since), 3);
    EXPECT_LE(count_log("connection(s), the last from", since), 2);

    // Sixteen silent connections: the thread waits for them instead of turning.
    const uint64_t turns_before = server->get_turn_count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(server->get_turn_count() - turns_before, 3u);

    // The admitted clients are served as before.
    ASSERT_TRUE(raw_send_all(flood.fds[0], "GO 7\n"));
    EXPECT_EQ(take_until(*server, [](const auto& all) { return !all.empty(); }), std::vector<std::string>{"GO 7"});

    // Connections that reset free their places at once, without waiting for a probe (they are off here),
    // and their resets and shutting-down lines are bounded like the accepts.
    const int64_t resets_since = next_log_id();
    for (int& fd : flood.fds) {
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        ::close(fd);
        fd = -1;
    }
    EXPECT_TRUE(wait_until([&] { return server->get_client_count() == 0; }));
    EXPECT_LE(count_log("recv() Failed", resets_since), 1);
    EXPECT_LE(count_log("is shutting down", resets_since), 2);
    const int controller = raw_connect(server->get_listening_port());
    ASSERT_TRUE(raw_send_all(controller, "GO 8\n"));
    EXPECT_EQ(take_until(*server, [](const auto& all) { return !all.empty(); }), std::vector<std::string>{"GO 8"});
    ::close(controller);
}

TEST(tcp_server_bounds, a_reply_the_connection_takes_goes_out_on_the_senders_thread_without_a_turn)
{
    // A controller's reply must not wait for the server's thread to be woken and scheduled: the owner's
    // send writes it when the connection takes it. Texts a full connection cannot take still go out in
    // order through the server's turns.
    auto server = line_server();
    const int client = raw_connect(server->get_listening_port());
    ASSERT_GE(client, 0);
    ASSERT_TRUE(raw_send_all(client, "HI\n"));
    ASSERT_EQ(take_until(*server, [](const auto& all) { return !all.empty(); }), std::vector<std::string>{"HI"});
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));

    const uint64_t turns_before = server->get_turn_count();
    for (int i = 0; i < 20; ++i) {
        const std::string text = "REPLY " + std::to_string(i);
        if (i % 2 == 0)
            server->send_to_all(text);
        else
            server->send_to(text, "127.0.0.1");
        ASSERT_EQ(raw_receive(client, text.size() + 1), text + "\n") << "reply " << i;
    }
    // Old behaviour: one wake and one turn of the server's thread per reply.
    EXPECT_LE(server->get_turn_count() - turns_before, 3u);

    // A burst larger than the connection takes at once arrives whole and in order.
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        const std::string text = "BURST " + std::to_string(i) + std::string(1000, 'x');
        server->send_to_all(text);
        expected += text + "\n";
    }
    EXPECT_EQ(raw_receive(client, expected.size(), 10000), expected);
    ::close(client);
}

TEST(tcp_server_bounds, a_silent_client_is_closed_after_the_idle_time_out_and_the_probes_do_not_keep_it)
{
    auto server = line_server();
    server->set_probe_period(20); // the server's own traffic to both clients
    server->set_idle_timeout_ms(300);
    const int silent = raw_connect(server->get_listening_port());
    const int talking = raw_connect(server->get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 2; }));
    ASSERT_TRUE(wait_until(
        [&] {
            raw_send_all(talking, "ping\n");
            return server->get_idle_closed_count() == 1;
        },
        std::chrono::milliseconds(10000)));
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    // The silent one was closed: after the probes it got, it reads the end of the stream.
    std::string rest;
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::recv(silent, buffer, sizeof(buffer), 0)) > 0)
        rest.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(raw_send_all(talking, "still here\n"));
    EXPECT_EQ(take_until(*server, [](const auto& all) { return !all.empty() && all.back() == "still here"; }).back(),
              "still here");
    ::close(silent);
    ::close(talking);
}

TEST(tcp_server_bounds, an_over_long_line_is_dropped_with_one_log_line_per_peer)
{
    auto server = line_server();
    server->set_max_message_bytes(4096);
    const int first = raw_connect(server->get_listening_port());
    const int second = raw_connect(server->get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 2; }));
    const int64_t since = next_log_id();
    // Three long lines from the first peer, sent in many pieces; one from the second.
    const std::string piece(1000, 'x');
    for (int line = 0; line < 3; ++line) {
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(raw_send_all(first, piece));
        ASSERT_TRUE(raw_send_all(first, "\nshort " + std::to_string(line) + "\n"));
    }
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(raw_send_all(second, piece));
    ASSERT_TRUE(raw_send_all(second, "\nshort b\n"));
    // A line of exactly the bound still passes.
    ASSERT_TRUE(raw_send_all(second, std::string(4096, 'y') + "\n"));

    auto all = take_until(*server, [](const auto& got) { return got.size() >= 5; });
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"short 0", "short 1", "short 2", "short b", std::string(4096, 'y')}));
    EXPECT_EQ(count_log("a message longer than 4096 bytes was dropped", since, "global.network.peer_socket"), 2);
    ::close(first);
    ::close(second);
}

TEST(tcp_server_bounds, the_byte_budget_bounds_the_unfinished_lines_of_all_clients_together)
{
    auto server = line_server();
    server->set_max_message_bytes(1 << 20);
    const size_t budget = 256 * 1024;
    server->set_max_buffered_bytes(budget);
    closing_fds clients;
    for (int i = 0; i < 4; ++i)
        clients.fds.push_back(raw_connect(server->get_listening_port()));
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 4; }));

    // Each holds an unfinished line of 200 KiB: together more than the budget.
    const std::string big(200 * 1024, 'z');
    const int64_t since = next_log_id();
    size_t highest = 0;
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        for (int fd : clients.fds)
            raw_send_all(fd, big);
        sending = false;
    });
    while (sending) {
        highest = std::max(highest, server->get_unfinished_bytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sender.join();
    // Every byte is read before the lines end: once three long lines were dropped on the way, ending the one
    // that fitted cannot make room for the unread rest of another.
    ASSERT_TRUE(wait_until([&] {
        highest = std::max(highest, server->get_unfinished_bytes());
        return count_log("bytes was dropped", since) == 3 && server->get_unfinished_bytes() >= big.size();
    }));
    EXPECT_LE(highest, budget);

    for (int fd : clients.fds)
        ASSERT_TRUE(raw_send_all(fd, "\nafter\n"));
    const auto all = take_until(
        *server, [](const auto& got) { return std::count(got.begin(), got.end(), std::string("after")) == 4; });
    EXPECT_EQ(std::count(all.begin(), all.end(), std::string("after")), 4);
    // Only one of the long lines fitted; the others were dropped, each the moment it would have passed.
    EXPECT_EQ(std::count(all.begin(), all.end(), big), 1);
}

TEST(tcp_server_bounds, every_line_of_a_200000_line_burst_arrives)
{
    auto server = line_server();
    const int fd = raw_connect(server->get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server->get_client_count() == 1; }));
    constexpr int lines = 200000;
    std::thread sender([fd] {
        std::string burst;
        for (int i = 0; i < lines; ++i)
            burst += "cue " + std::to_string(i) + "\n";
        raw_send_all(fd, burst);
    });
    const auto all = take_until(
        *server, [](const auto& got) { return got.size() >= static_cast<size_t>(lines); }, 60000);
    sender.join();
    ASSERT_EQ(all.size(), static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i)
        ASSERT_EQ(all[static_cast<size_t>(i)], "cue " + std::to_string(i));
    EXPECT_EQ(server->get_dropped_message_count(), 0u);
    ::close(fd);
}

// In a process of its own, whose descriptor limit is used up: the server stops watching its listening
// socket for a while instead of spinning on it, says so once, and serves its connected client on.
std::string accept_without_descriptors()
{
    auto server = line_server();
    const int connected = raw_connect(server->get_listening_port());
    if (!wait_until([&] { return server->get_client_count() == 1; }))
        return "the first client was not accepted";
    const int64_t since = next_log_id();

    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return "setrlimit failed";
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    ::close(fillers.back());
    fillers.pop_back();
    // The last free descriptor makes the connection that the server cannot accept.
    const int waiting = raw_connect(server->get_listening_port());
    if (waiting < 0)
        return "the second connection failed";
    if (!wait_until([&] { return server->get_accept_pause_count() >= 1; }))
        return "accepting never paused";

    const uint64_t turns_before = server->get_turn_count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const uint64_t turns = server->get_turn_count() - turns_before;
    if (turns > 10)
        return "the thread turned " + std::to_string(turns) + " times in 500 ms without descriptors";
    if (!raw_send_all(connected, "GO 1\n"))
        return "send failed";
    std::vector<std::string> got;
    wait_until([&] {
        for (auto& m : server->take_messages())
            got.push_back(m);
        return !got.empty();
    });
    if (got != std::vector<std::string>{"GO 1"})
        return "the connected client was not served";
    if (count_log("cannot accept a connection: no file descriptor left", since) != 1)
        return "expected one log line about the missing descriptors";

    for (int fd : fillers)
        ::close(fd);
    if (!wait_until([&] { return server->get_client_count() == 2; }))
        return "the waiting connection was not accepted once descriptors were free";
    ::close(waiting);
    ::close(connected);
    return "";
}

TEST(tcp_server_bounds, accepting_without_descriptors_pauses_logs_once_and_serves_the_connected_clients)
{
    if (&__ubsan_handle_dynamic_type_cache_miss != nullptr)
        GTEST_SKIP() << "the dynamic type check of this build needs descriptors of its own; the ThreadSanitizer "
                        "build (scripts/run_tsan.sh) and the release build run this test";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failure = accept_without_descriptors();
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vesk::socket
