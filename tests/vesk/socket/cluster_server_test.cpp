#include "vesk/socket/cluster_server.h"

#include "network_communication_test_support.h"
#include "vesk/socket/socket_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace vesk::socket {
namespace {

using cluster_test::tcp_peer;
using cluster_test::wait_until;

TEST(cluster_server, refuses_peers_that_are_not_trusted_and_drops_those_no_longer_trusted)
{
    std::atomic<bool> trusted{false};
    cluster_server server(0, "127.0.0.1", validity_token,
                          [&](const std::string& address) { return trusted.load() && address == "127.0.0.1"; }, {});
    const int port = server.get_listening_port();
    ASSERT_GT(port, 0);

    const int64_t since = cluster_test::next_log_id();
    {
        tcp_peer stranger("127.0.0.1", port);
        ASSERT_TRUE(stranger.connected());
        std::string received;
        EXPECT_FALSE(stranger.read_for(received, 2000)) << "a stranger's connection is closed at once";
        EXPECT_TRUE(received.empty());
    }
    EXPECT_EQ(server.get_refused_count(), 1u);
    EXPECT_EQ(server.get_client_count(), 0);
    EXPECT_TRUE(wait_until([&] { return cluster_test::count_log("not a host of the cluster directory", since) == 1; }));

    trusted = true;
    tcp_peer peer("127.0.0.1", port);
    ASSERT_TRUE(wait_until([&] { return server.get_client_addresses() == std::vector<std::string>{"127.0.0.1"}; }));
    server.send_to_all("hello");
    std::string received;
    EXPECT_TRUE(peer.read_until(received, std::string("hello") + validity_token, 3000));

    trusted = false;
    server.drop_untrusted();
    EXPECT_EQ(server.get_client_count(), 0);
    received.clear();
    EXPECT_FALSE(peer.read_for(received, 2000));
}

TEST(cluster_server, discards_what_peers_send_and_bounds_an_endless_message)
{
    cluster_server::options settings;
    settings.max_peer_message_bytes = 1024;
    cluster_server server(
        0, "127.0.0.1", validity_token, [](const std::string&) { return true; }, settings);
    tcp_peer peer("127.0.0.1", server.get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server.get_client_count() == 1; }));

    const int64_t since = cluster_test::next_log_id();
    // Probes are the only thing a link client sends: they are dropped without a word.
    ASSERT_TRUE(peer.send(std::string("?") + validity_token));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(peer.send("junk" + std::to_string(i) + validity_token));
    EXPECT_TRUE(wait_until([&] { return server.get_discarded_count() == 50; }));
    // One line for the whole burst.
    EXPECT_EQ(cluster_test::count_log("message(s) sent to the cluster links", since), 1);

    // A stream without delimiter never grows past the bound: the server keeps serving the peer.
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(peer.send(chunk));
    ASSERT_TRUE(peer.send(validity_token + std::string("after") + validity_token));
    EXPECT_TRUE(wait_until([&] { return server.get_discarded_count() == 51; }));
    EXPECT_EQ(server.get_client_count(), 1);
}

TEST(cluster_server, moves_to_another_port_and_limits_the_peers)
{
    cluster_server::options settings;
    settings.max_clients = 1;
    cluster_server server(
        0, "127.0.0.1", validity_token, [](const std::string&) { return true; }, settings);
    tcp_peer first("127.0.0.1", server.get_listening_port());
    ASSERT_TRUE(wait_until([&] { return server.get_client_count() == 1; }));
    tcp_peer second("127.0.0.1", server.get_listening_port());
    std::string received;
    EXPECT_FALSE(second.read_for(received, 2000)) << "beyond the limit a peer is refused";

    const int port = cluster_test::free_port();
    server.set_port(port);
    EXPECT_EQ(server.get_listening_port(), port);
    EXPECT_EQ(server.get_client_count(), 0);
    EXPECT_TRUE(server.is_running());
    tcp_peer third("127.0.0.1", port);
    EXPECT_TRUE(wait_until([&] { return server.get_client_count() == 1; }));
}

TEST(cluster_server, senders_on_several_threads_while_peers_are_probed_and_removed)
{
    cluster_server::options settings;
    settings.max_messages = 100000; // nothing dropped for a slow reader: every text is counted below
    settings.probe_period_ms = 1;   // probes from the server's thread every other turn, between the sends
    std::atomic<bool> trusted{true};
    cluster_server server(
        0, "127.0.0.1", validity_token, [&](const std::string&) { return trusted.load(); }, settings);
    constexpr int senders = 4;
    constexpr int texts = 300;
    const auto send_all = [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < senders; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < texts; ++i)
                    server.send_to_all("t" + std::to_string(t) + "-" + std::to_string(i));
            });
        return threads;
    };

    {
        // Every text arrives whole and each sender's texts in their order, probes never inside one.
        tcp_peer peer("127.0.0.1", server.get_listening_port());
        ASSERT_TRUE(wait_until([&] { return server.get_client_count() == 1; }));
        auto threads = send_all();
        for (auto& thread : threads)
            thread.join();
        const std::string last = "t0-" + std::to_string(texts - 1) + validity_token;
        std::string received;
        std::map<int, int> next;
        int count = 0;
        for (int turn = 0; turn < 200 && count < senders * texts; ++turn) {
            ASSERT_TRUE(peer.read_for(received, 20));
            size_t end = 0;
            while ((end = received.find(validity_token)) != std::string::npos) {
                const std::string text = received.substr(0, end);
                received.erase(0, end + std::string(validity_token).size());
                if (text.empty() || text[0] != 't')
                    continue; // a probe
                const size_t dash = text.find('-');
                ASSERT_NE(dash, std::string::npos) << text;
                const int sender = std::stoi(text.substr(1, dash - 1));
                const int index = std::stoi(text.substr(dash + 1));
                EXPECT_EQ(index, next[sender]) << "sender " << sender;
                next[sender] = index + 1;
                ++count;
            }
        }
        EXPECT_EQ(count, senders * texts);
    }

    // Peers dropped, closed and moved away while texts go out: the removed connections end.
    ASSERT_TRUE(wait_until([&] { return server.get_client_count() == 0; }));
    std::vector<std::unique_ptr<tcp_peer>> peers;
    for (int i = 0; i < 3; ++i)
        peers.push_back(std::make_unique<tcp_peer>("127.0.0.1", server.get_listening_port()));
    ASSERT_TRUE(wait_until([&] { return server.get_client_count() == 3; }));
    auto threads = send_all();
    trusted = false;
    server.drop_untrusted();
    trusted = true;
    server.close_all_connections();
    server.set_port(cluster_test::free_port());
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(server.get_client_count(), 0);
    for (auto& peer : peers) {
        std::string received;
        EXPECT_TRUE(wait_until([&] { return !peer->read_for(received, 20); })) << "a removed peer's connection ends";
    }
}

} // namespace
} // namespace vesk::socket
