#include "socket_test_support.h"

#include "vesk/socket/socket_client.h"
#include "vesk/socket/socket_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vesk::socket {
namespace {

using namespace vesk::socket::test;

// A connected pair: our socket_client and the plain socket the listener accepted.
struct connected_pair {
    raw_listener listener;
    socket_client client;
    int peer = -1;

    connected_pair()
    {
        client.set_refusal_pause_ms(0);
        if (client.connect("127.0.0.1", listener.port(), false))
            peer = listener.accept_one();
    }
    ~connected_pair()
    {
        if (peer >= 0)
            ::close(peer);
    }
};

TEST(socket_client, connects_sends_and_receives_on_loopback)
{
    connected_pair pair;
    ASSERT_GE(pair.peer, 0);
    EXPECT_TRUE(pair.client.is_connected());
    EXPECT_EQ(pair.client.get_address(), "127.0.0.1");

    // 20,000 bytes go out in 7168-byte pieces and arrive whole.
    std::string big(20000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(pair.client.send_raw(big), 20000);
    EXPECT_EQ(raw_receive(pair.peer, big.size()), big);

    EXPECT_EQ(pair.client.send_line("hello"), 6);
    EXPECT_EQ(raw_receive(pair.peer, 6), "hello\n");

    EXPECT_TRUE(pair.client.is_valid());
    EXPECT_EQ(raw_receive(pair.peer, 42), validity_probe());

    ASSERT_TRUE(raw_send_all(pair.peer, "reply"));
    std::string received;
    ASSERT_TRUE(wait_until([&] {
        pair.client.receive_bytes(received);
        return received.size() >= 5;
    }));
    EXPECT_EQ(received, "reply");
}

TEST(socket_client, receive_with_nothing_waiting_and_after_the_peer_closed)
{
    connected_pair pair;
    ASSERT_GE(pair.peer, 0);
    std::string out = "kept";
    // Blocking socket, nothing waiting: the length of out, nothing read, nothing logged.
    const int64_t since = next_log_id();
    EXPECT_EQ(pair.client.receive_bytes(out), 4);
    EXPECT_EQ(out, "kept");

    ::close(pair.peer);
    pair.peer = -1;
    std::string empty;
    ASSERT_TRUE(wait_until([&] {
        pair.client.receive_bytes(empty);
        return pair.client.has_peer_closed();
    }));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(count_log("receive_bytes", since), 0);

    // Non-blocking: the closed peer reads as 0 bytes.
    connected_pair second;
    ASSERT_GE(second.peer, 0);
    second.client.set_socket_mode(1);
    ::close(second.peer);
    second.peer = -1;
    int result = -1;
    ASSERT_TRUE(wait_until([&] {
        std::string text;
        result = second.client.receive_bytes(text);
        return result == 0;
    }));
}

TEST(socket_client, a_refused_target_is_reported_once_until_a_connection_succeeds)
{
    const int port = free_port();
    socket_client client;
    client.set_refusal_pause_ms(0);
    const int64_t since = next_log_id();
    EXPECT_FALSE(client.connect("127.0.0.1", port, false));
    EXPECT_FALSE(client.connect("127.0.0.1", port, false));
    EXPECT_FALSE(client.connect("127.0.0.1", port, false));
    EXPECT_EQ(count_log("connecting to 127.0.0.1:[" + std::to_string(port) + "] VESK_SOCKET_ERROR_CONNREFUSED", since,
                        "global.network.socket.client"),
              1);

    raw_listener listener;
    EXPECT_TRUE(client.connect("127.0.0.1", listener.port(), false));
    const int64_t after_success = next_log_id();
    EXPECT_FALSE(client.connect("127.0.0.1", port, false));
    EXPECT_EQ(count_log("VESK_SOCKET_ERROR_CONNREFUSED", after_success), 1);
}

TEST(socket_client, a_host_name_with_dots_is_looked_up)
{
    raw_listener listener;
    std::vector<std::string> asked;
    platform::set_name_resolver([&](const std::string& name) -> std::optional<uint32_t> {
        asked.push_back(name);
        if (name == "render-02.stage.local")
            return platform::parse_ipv4("127.0.0.1");
        return std::nullopt;
    });
    socket_client client;
    client.set_refusal_pause_ms(0);
    EXPECT_TRUE(client.connect("render-02.stage.local", listener.port(), true));
    EXPECT_EQ(client.get_address(), "127.0.0.1");
    EXPECT_TRUE(client.connect("127.0.0.1", listener.port(), false));
    EXPECT_EQ(asked, std::vector<std::string>{"render-02.stage.local"});

    const int64_t since = next_log_id();
    EXPECT_FALSE(client.connect("missing.stage.local", listener.port(), false));
    EXPECT_FALSE(client.connect("missing.stage.local", listener.port(), false));
    EXPECT_EQ(count_log("gethostbyname failed : ", since), 1); // once, not at every retry
    platform::set_name_resolver(nullptr);
}

TEST(socket, a_peer_that_never_reads_cannot_hold_a_blocking_send)
{
    connected_pair pair;
    ASSERT_GE(pair.peer, 0);
    pair.client.set_send_timeout_ms(200);
    pair.client.set_send_buffer_size(65536);
    // Far more than the peer's window: the send gives up instead of blocking for ever.
    const std::string flood(32 << 20, 'x');
    const int sent = pair.client.send_bytes(flood);
    EXPECT_EQ(sent, -1);
    EXPECT_FALSE(pair.client.is_broken()); // a slow peer is not a broken connection

    pair.client.set_socket_mode(1);
    EXPECT_EQ(pair.client.send_raw(flood), -1);
    EXPECT_EQ(last_error(), socket_error::would_block);
}

TEST(socket, a_send_to_a_vanished_peer_breaks_the_connection_without_a_signal)
{
    connected_pair pair;
    ASSERT_GE(pair.peer, 0);
    ::close(pair.peer);
    pair.peer = -1;
    // The first send may still be taken by the kernel; a later one fails (no SIGPIPE kills the process).
    ASSERT_TRUE(wait_until([&] { return pair.client.send_bytes("data") < 0; }));
    EXPECT_TRUE(pair.client.is_broken());
    pair.client.clear_broken();
    EXPECT_FALSE(pair.client.is_broken());
}

TEST(socket, options_read_back)
{
    connected_pair pair;
    ASSERT_GE(pair.peer, 0);
    EXPECT_TRUE(pair.client.set_receive_buffer_size(65535));
    EXPECT_TRUE(pair.client.set_send_buffer_size(65535));
    EXPECT_GE(pair.client.get_receive_buffer_size(), 65535);
    EXPECT_GE(pair.client.get_send_buffer_size(), 65535);
    EXPECT_FALSE(pair.client.enable_tcp_no_delay(false));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(pair.client.enable_tcp_no_delay(true));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("TCP-no-delay is on"), std::string::npos);
    pair.client.set_socket_mode(1);
    EXPECT_EQ(pair.client.get_socket_mode(), 1);
}

TEST(socket_server, listens_on_a_free_port_and_reports_a_port_in_use)
{
    socket_server first(0, SOMAXCONN, 1, "127.0.0.1");
    ASSERT_TRUE(first.is_open());
    const int port = first.get_local_port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(first.accept_handle(), platform::invalid_handle); // nobody waiting: at once

    const int64_t since = next_log_id();
    socket_server second(port, SOMAXCONN, 1, "127.0.0.1");
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(
        count_log("failed to bind to port : " + std::to_string(port) + " with error : VESK_SOCKET_ERROR_ADDRINUSE",
                  since, "global"),
        1);
    second.close(); // nothing left to close

    const int fd = raw_connect(port);
    ASSERT_GE(fd, 0);
    platform::socket_handle accepted = platform::invalid_handle;
    EXPECT_TRUE(wait_until([&] { return (accepted = first.accept_handle()) != platform::invalid_handle; }));
    ::close(accepted);
    ::close(fd);
}

// The waits below are long so that a wake-up that does not come fails the test instead of being covered
// by a time-out; nothing measures time.
constexpr int never_ms = 10000;

TEST(wake_event, a_signal_wakes_one_wait_and_is_then_cleared)
{
    platform::wake_event wake;
    ASSERT_NE(wake.handle(), platform::invalid_handle);

    // Signalled before the wait (twice: one wake-up), and from another thread during it.
    wake.signal();
    wake.signal();
    EXPECT_TRUE(platform::wait_for_work(platform::invalid_handle, platform::readiness::data, wake, never_ms).woken);
    EXPECT_FALSE(platform::wait_for_work(platform::invalid_handle, platform::readiness::data, wake, 1).woken);
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        wake.signal();
    });
    EXPECT_TRUE(platform::wait_for_work(platform::invalid_handle, platform::readiness::data, wake, never_ms).woken);
    signaller.join();
    // A signal after the clear is not absorbed by it.
    wake.signal();
    EXPECT_TRUE(platform::wait_for_work(platform::invalid_handle, platform::readiness::data, wake, never_ms).woken);
}

TEST(wake_event, the_wait_tells_data_and_a_closed_peer_apart)
{
    connected_pair pair;
    ASSERT_GE(pair.peer, 0);
    platform::wake_event wake;
    const platform::socket_handle handle = pair.client.get_handle();

    platform::wait_result idle = platform::wait_for_work(handle, platform::readiness::data, wake, 1);
    EXPECT_FALSE(idle.ready || idle.dead || idle.woken);

    ASSERT_TRUE(raw_send_all(pair.peer, "x"));
    const platform::wait_result data = platform::wait_for_work(handle, platform::readiness::data, wake, never_ms);
    EXPECT_TRUE(data.ready);
    EXPECT_FALSE(data.dead);
    std::string out;
    pair.client.receive_bytes(out);
    EXPECT_EQ(out, "x");

    // A closed peer reads as ready with nothing waiting, which no read of a blocking socket clears.
    ::close(pair.peer);
    pair.peer = -1;
    const platform::wait_result closed = platform::wait_for_work(handle, platform::readiness::data, wake, never_ms);
    EXPECT_TRUE(closed.dead);
    EXPECT_FALSE(closed.ready);
}

TEST(wake_event, the_wait_sees_a_connection_to_accept)
{
    socket_server server(0, SOMAXCONN, 1, "127.0.0.1");
    platform::wake_event wake;
    const int fd = raw_connect(server.get_local_port());
    ASSERT_GE(fd, 0);
    const platform::wait_result result =
        platform::wait_for_work(server.get_handle(), platform::readiness::connection, wake, never_ms);
    EXPECT_TRUE(result.ready);
    EXPECT_FALSE(result.dead);
    const platform::socket_handle accepted = server.accept_handle();
    EXPECT_NE(accepted, platform::invalid_handle);
    ::close(accepted);
    ::close(fd);
}

} // namespace
} // namespace vesk::socket
