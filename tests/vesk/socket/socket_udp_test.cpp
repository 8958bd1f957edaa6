#include "socket_test_support.h"

#include "vesk/socket/socket_udp.h"

#include <gtest/gtest.h>

namespace vesk::socket {
namespace {

using namespace vesk::socket::test;

// A non-blocking receiver bound to 127.0.0.1 on a port chosen by the system.
struct loopback_receiver {
    socket_udp udp{1};
    int port = 0;

    loopback_receiver()
    {
        udp.bind(0, "127.0.0.1");
        port = udp.get_local_port();
    }

    // Receives one datagram within the time-out; the byte count (negative when nothing came).
    int receive(std::string& data, int size = 0, int timeout_ms = 5000)
    {
        int result = -1;
        wait_until(
            [&] {
                result = udp.receive(data, 0, "", size, "127.0.0.1");
                return result >= 0;
            },
            std::chrono::milliseconds(timeout_ms));
        return result;
    }
};

TEST(socket_udp, unicast_round_trip_keeps_the_sender)
{
    loopback_receiver receiver;
    ASSERT_GT(receiver.port, 0);
    socket_udp sender(0);
    sender.bind(0, "127.0.0.1");
    const int sender_port = sender.get_local_port();

    EXPECT_EQ(sender.send_string("cue 12 go", receiver.port, "127.0.0.1"), 9);
    std::string data;
    ASSERT_EQ(receiver.receive(data), 9);
    EXPECT_EQ(data, "cue 12 go");
    EXPECT_EQ(receiver.udp.get_peer_ip(), "127.0.0.1");
    EXPECT_EQ(receiver.udp.get_peer_port(), sender_port);

    // A name without dots is looked up ("localhost" is in the hosts file).
    EXPECT_EQ(sender.send_string("by name", receiver.port, "localhost"), 7);
    ASSERT_EQ(receiver.receive(data), 7);
    EXPECT_EQ(data, "by name");

    // The reply goes back to the sender.
    EXPECT_EQ(receiver.udp.send_string("ack", sender_port, receiver.udp.get_peer_ip()), 3);
    char buffer[16] = {};
    sender.set_socket_mode(1);
    int got = -1;
    ASSERT_TRUE(wait_until([&] { return (got = sender.receive_from(buffer, sizeof(buffer))) >= 0; }));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "ack");
}

TEST(socket_udp, empty_or_unknown_hosts_send_nothing)
{
    platform::set_name_resolver([](const std::string&) -> std::optional<uint32_t> { return std::nullopt; });
    socket_udp sender(0);
    EXPECT_EQ(sender.send_string("x", 9, ""), 0);
    const int64_t since = next_log_id();
    // An unresolved name (with or without dots) is never sent to the broadcast address.
    EXPECT_EQ(sender.send_string("x", 9, "lighting.desk.local"), 0);
    EXPECT_EQ(sender.send_string("x", 9, "nohost"), 0);
    EXPECT_EQ(count_log("could not resolve host : lighting.desk.local", since), 1);
    EXPECT_EQ(count_log("INADDR_NONE", since), 0);
    platform::set_name_resolver(nullptr);
}

TEST(socket_udp, receive_buffer_and_binding_are_kept_between_receives)
{
    loopback_receiver receiver;
    std::string data = "unchanged";
    const int64_t since = next_log_id();
    EXPECT_LT(receiver.udp.receive(data, 0, "", 0, "127.0.0.1"), 0); // nothing waiting
    EXPECT_EQ(data, "unchanged");
    EXPECT_EQ(count_log("socket_udp::receive", since), 0);
    EXPECT_EQ(receiver.udp.get_bound_port(), 0);
    const int port = receiver.udp.get_local_port();
    receiver.udp.receive(data, 0, "", 0, "127.0.0.1");
    EXPECT_EQ(receiver.udp.get_local_port(), port); // same port and address: not bound again

    // Size 0 takes the largest datagram.
    socket_udp sender(0);
    const std::string big(65507, 'd');
    EXPECT_EQ(sender.send_string(big, port, "127.0.0.1"), 65507);
    ASSERT_EQ(receiver.receive(data), 65507);
    EXPECT_EQ(data, big);

    // Another port reopens and binds again.
    receiver.udp.bind(free_port(), "127.0.0.1");
    EXPECT_NE(receiver.udp.get_local_port(), port);
}

TEST(socket_udp, the_unused_third_parameter_is_reported_once)
{
    loopback_receiver receiver;
    std::string data;
    const int64_t since = next_log_id();
    receiver.udp.receive(data, 0, "10.0.0.9", 0, "127.0.0.1");
    receiver.udp.receive(data, 0, "10.0.0.9", 0, "127.0.0.1");
    EXPECT_EQ(count_log("The third parameter 'address'", since), 1);
}

TEST(socket_udp, a_failed_bind_is_not_retried_until_the_target_changes)
{
    socket_udp udp(1);
    const int port = free_port();
    const int64_t since = next_log_id();
    // 192.0.2.77 (documentation range) is no address of this machine: nothing is sent, bind just fails.
    udp.bind(port, "192.0.2.77");
    udp.bind(port, "192.0.2.77");
    EXPECT_EQ(count_log("SOCKET_UDP_V3::bind() : bind() Failed.", since), 1);
    EXPECT_EQ(udp.get_bound_port(), port);
    udp.bind(port, "127.0.0.1");
    EXPECT_EQ(udp.get_local_port(), port);
}

TEST(socket_udp, a_flood_of_datagrams_is_read_one_at_a_time)
{
    loopback_receiver receiver;
    receiver.udp.set_receive_buffer_size(1 << 20);
    socket_udp sender(0);
    for (int i = 0; i < 2000; ++i)
        sender.send_string(std::string(512, 'f'), receiver.port, "127.0.0.1");
    std::string data;
    int received = 0;
    while (receiver.udp.receive(data, 0, "", 1024, "127.0.0.1") > 0) {
        EXPECT_EQ(data.size(), 512u);
        ++received;
    }
    EXPECT_GT(received, 0); // what the kernel dropped is lost, nothing grows here
}

TEST(socket_udp, multicast_on_loopback)
{
    const std::string group = "239.255.77.19";
    socket_udp receiver(1);
    receiver.set_socket_shared(true);
    const int port = free_port();
    receiver.bind(port, "");
    if (receiver.join_multicast_group(group, "127.0.0.1") != 0)
        GTEST_SKIP() << "loopback takes no multicast membership here";

    socket_udp sender(0);
    ASSERT_EQ(sender.set_multicast_interface("127.0.0.1"), 0);
    ASSERT_EQ(sender.set_multicast_loop(true), 0);
    ASSERT_EQ(sender.set_multicast_ttl(0), 0); // never leaves this machine
    if (sender.send_string("profile", port, group) != 7)
        GTEST_SKIP() << "multicast sending on loopback is not possible here";

    std::string data;
    int result = -1;
    if (!wait_until([&] { return (result = receiver.receive(data, port, "", 0, "")) >= 0; }, std::chrono::seconds(2)))
        GTEST_SKIP() << "loopback does not deliver multicast here";
    EXPECT_EQ(data, "profile");
    EXPECT_EQ(receiver.leave_multicast_group(group, "127.0.0.1"), 0);
}

} // namespace
} // namespace vesk::socket
