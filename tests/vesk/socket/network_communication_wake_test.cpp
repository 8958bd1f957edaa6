// The owner's wake: arriving show-control lines and datagrams on the cluster, show-control and tool ports
// call the arrival listener on the thread that saw them (a datagram once, until the owner has read its
// socket), and the cluster datagram is handed over with the address it came from.

#include "vesk/socket/network_communication.h"

#include "network_communication_test_support.h"

#include "vesk/core/config_singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vesk::socket {
namespace {

using cluster_test::fake_adapters;
using cluster_test::tcp_peer;
using cluster_test::udp_peer;
using cluster_test::wait_until;

class multicast_on {
public:
    multicast_on() : saved_(config_singleton::get_menu_setting(network_communication::multicast_setting))
    {
        config_singleton::set_menu_setting(network_communication::multicast_setting, true);
    }
    ~multicast_on() { config_singleton::set_menu_setting(network_communication::multicast_setting, saved_); }

private:
    bool saved_;
};

TEST(network_communication_wake, lines_and_datagrams_wake_the_owner_and_the_sender_comes_with_the_datagram)
{
    fake_adapters adapters({network_adapter::from_texts("127.0.0.1", "255.255.255.255", "localhost", "")});
    multicast_on multicast;
    const auto settings = cluster_test::loopback_settings("woken");
    network_communication communication(settings);
    communication.sync_udp_mode();
    communication.get_hovrane_messages(); // binds the tool's port
    std::atomic<int> wakes{0};
    communication.set_arrival_listener([&] { ++wakes; });

    // A show-control line.
    tcp_peer controller("127.0.0.1", settings.show_control_port);
    ASSERT_TRUE(controller.connected());
    ASSERT_TRUE(controller.send("GO 1\n"));
    ASSERT_TRUE(wait_until([&] { return wakes.load() >= 1; }));
    EXPECT_EQ(communication.get_show_control_messages(), std::vector<std::string>{"GO 1"});

    // A cluster datagram from another address of this machine: one wake until it is read, and its sender.
    udp_peer other(0, "", "127.0.0.5");
    int before = wakes.load();
    ASSERT_TRUE(other.send_to("<get_local_sorvel_id> </get_local_sorvel_id>", "127.0.0.1", settings.cluster_udp_port));
    ASSERT_TRUE(wait_until([&] { return wakes.load() > before; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(wakes.load(), before + 1); // not again and again while unread
    std::string sender;
    EXPECT_EQ(communication.get_udp_message(sender), "<get_local_sorvel_id> </get_local_sorvel_id>");
    EXPECT_EQ(sender, "127.0.0.5");

    // Read, the socket is watched again: the next datagram wakes again; so does one for the tool.
    before = wakes.load();
    ASSERT_TRUE(other.send_to("again", "127.0.0.1", settings.cluster_udp_port));
    ASSERT_TRUE(wait_until([&] { return wakes.load() > before; }));
    EXPECT_EQ(communication.get_udp_message(sender), "again");
    before = wakes.load();
    udp_peer tool;
    ASSERT_TRUE(tool.send_to("tool", "127.0.0.1", communication.get_hovrane_bound_port()));
    ASSERT_TRUE(wait_until([&] { return wakes.load() > before; }));
    EXPECT_EQ(communication.get_hovrane_messages(), std::vector<std::string>{"tool"});

    // Without a listener nothing is called.
    communication.set_arrival_listener({});
    before = wakes.load();
    ASSERT_TRUE(controller.send("GO 2\n"));
    ASSERT_TRUE(wait_until([&] { return !communication.get_show_control_messages().empty(); }));
    EXPECT_EQ(wakes.load(), before);
}

} // namespace
} // namespace vesk::socket
