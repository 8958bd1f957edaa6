#include "vesk/socket/network_communication.h"

#include "network_communication_test_support.h"
#include "vesk/core/config_singleton.h"
#include "vesk/core/directory_manager.h"
#include "vesk/socket/cluster_datagram.h"
#include "vesk/socket/socket_layer.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace vesk::socket {
namespace {

using cluster_test::fake_adapters;
using cluster_test::tcp_listener;
using cluster_test::tcp_peer;
using cluster_test::udp_peer;
using cluster_test::wait_until;

// Loopback records only: 127.0.0.1 and 127.0.0.2 are both this machine, so two objects of one process can
// be two hosts of a cluster. A record of a real-looking network comes first, as a machine's adapter would.
std::vector<network_adapter> loopback_table()
{
    return {
        network_adapter("fake ethernet", "eth-fake", "0:1b:21:a:3c:ff\n", "10.99.0.5", "255.255.255.0", 2),
        network_adapter::from_texts("127.0.0.1", "255.255.255.255", "localhost", ""),
        network_adapter::from_texts("127.0.0.2", "255.255.255.255", "second loopback", ""),
    };
}

network_communication_settings test_settings(const std::string& name)
{
    return cluster_test::loopback_settings(name);
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Keeps menu setting 28 as the test found it.
class multicast_setting_guard {
public:
    multicast_setting_guard() : saved_(config_singleton::get_menu_setting(28)) {}
    ~multicast_setting_guard() { config_singleton::set_menu_setting(28, saved_); }

private:
    bool saved_;
};

// Takes datagrams (which registers the hosts they announce) until the host is known.
bool discover(network_communication& at, const std::string& name)
{
    return wait_until([&] {
        at.get_udp_message();
        return !at.resolve_host(name).empty();
    });
}

TEST(network_communication, runs_on_the_loopback_until_an_adapter_is_chosen)
{
    fake_adapters adapters(loopback_table());
    multicast_setting_guard guard;
    config_singleton::set_menu_setting(28, true);
    auto settings = test_settings("solo");
    network_communication communication(settings);
    EXPECT_EQ(communication.get_own_address(), "127.0.0.1");
    EXPECT_EQ(communication.get_network_id(), ip_to_uint("127.0.0.1"));
    EXPECT_EQ(communication.resolve_host("SOLO"), "127.0.0.1");
    EXPECT_GT(communication.get_cluster_listening_port(), 0);

    // The cluster datagram leaves through the loopback: a listener there sees it come from 127.0.0.1.
    udp_peer listener(settings.cluster_udp_port, network_communication::multicast_group);
    communication.send_udp_message("ping");
    EXPECT_EQ(communication.get_cluster_address(), "236.11.11.8");
    std::string text;
    std::string from;
    ASSERT_TRUE(listener.receive(text, 3000, &from));
    EXPECT_EQ(text, "ping");
    EXPECT_EQ(from, "127.0.0.1");
    EXPECT_TRUE(wait_until([&] { return communication.get_udp_message() == "ping"; }));

    // An adapter that is not there: said so, and the loopback is used.
    const int64_t since = cluster_test::next_log_id();
    settings = test_settings("solo2");
    settings.network_id = ip_to_uint("10.98.0.0");
    network_communication elsewhere(settings);
    EXPECT_EQ(elsewhere.get_own_address(), "127.0.0.1");
    EXPECT_EQ(cluster_test::count_log("no network adapter has the network id 10.98.0.0", since), 1);
}

TEST(network_communication, broadcast_mode_follows_the_setting_and_pause_silences_datagrams)
{
    fake_adapters adapters(loopback_table());
    multicast_setting_guard guard;
    config_singleton::set_menu_setting(28, false);
    auto settings = test_settings("caster");
    network_communication communication(settings);
    EXPECT_EQ(communication.get_udp_message(), "");
    EXPECT_EQ(communication.get_applied_udp_mode(), network_communication::udp_mode::broadcast);
    EXPECT_EQ(communication.get_cluster_address(), "127.0.0.1"); // the loopback record's broadcast address
    communication.send_udp_message("pong");
    EXPECT_TRUE(wait_until([&] { return communication.get_udp_message() == "pong"; }));

    config_singleton::set_menu_setting(28, true);
    udp_peer listener(settings.cluster_udp_port, network_communication::multicast_group);
    communication.set_paused(true);
    communication.send_udp_message("quiet");
    communication.set_paused(false);
    communication.send_udp_message("loud");
    EXPECT_EQ(communication.get_applied_udp_mode(), network_communication::udp_mode::multicast);
    std::string text;
    ASSERT_TRUE(listener.receive(text, 3000));
    EXPECT_EQ(text, "loud") << "nothing is sent while paused";
}

TEST(network_communication, two_servers_form_a_mesh_and_route_typed_messages)
{
    fake_adapters adapters(loopback_table());
    multicast_setting_guard guard;
    config_singleton::set_menu_setting(28, true);
    auto settings_a = test_settings("node-a");
    auto settings_b = settings_a;
    settings_b.host_name = "node-b";
    settings_b.network_id = ip_to_uint("127.0.0.2");
    settings_b.show_control_port = cluster_test::free_tcp_udp_port();
    settings_b.hovrane_port = cluster_test::free_port(SOCK_DGRAM);

    network_communication a(settings_a);
    network_communication b(settings_b);
    EXPECT_EQ(b.get_own_address(), "127.0.0.2");
    for (network_communication* node : {&a, &b}) {
        node->add_host("node-a");
        node->add_host("NODE-B");
    }
    EXPECT_EQ(a.get_hosts_list(), (std::vector<std::string>{"node-a", "node-b"}));

    // Discovery by the cluster datagrams.
    EXPECT_EQ(a.get_udp_message(), "");
    EXPECT_EQ(b.get_udp_message(), "");
    a.send_udp_message(cluster_datagram::make_name_announcement("node-a", a.get_own_address()));
    b.send_udp_message(cluster_datagram::make_name_announcement("node-b", b.get_own_address()));
    ASSERT_TRUE(discover(b, "node-a"));
    ASSERT_TRUE(discover(a, "node-b"));
    EXPECT_EQ(a.resolve_host("node-b"), "127.0.0.2");

    std::mutex mutex;
    std::vector<std::string> handled;
    b.set_handler(7, [&](const std::string& payload, const std::string& host, const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex);
        handled.push_back(payload + "|" + host + "|" + address);
    });
    const uint32_t type_abcd = 'a' | ('b' << 8) | ('c' << 16) | (uint32_t('d') << 24);
    std::atomic<int> type_only_calls{0};
    b.set_handler(type_abcd, [&](const std::string&, const std::string&, const std::string&) { ++type_only_calls; });

    a.start(true);
    b.start(true);
    EXPECT_TRUE(a.is_started());
    ASSERT_TRUE(wait_until([&] { return a.get_active_hosts() == std::vector<std::string>{"node-b"}; },
                           std::chrono::seconds(15)));
    ASSERT_TRUE(wait_until([&] { return b.get_active_hosts() == std::vector<std::string>{"node-a"}; },
                           std::chrono::seconds(15)));
    ASSERT_TRUE(wait_until([&] { return contains(b.get_incoming_hosts(), "node-a"); }));

    a.send_message(7, "hello");
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !handled.empty();
    }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(handled, (std::vector<std::string>{"hello|node-a|127.0.0.1"}));
    }

    // No handler: kept for the application, type bytes included, handed over once. Four bytes: never routed.
    a.send_message(9, "state");
    a.send("abcd");
    std::vector<std::string> taken;
    ASSERT_TRUE(wait_until([&] {
        for (auto& message : b.get_tcp_messages())
            taken.push_back(message);
        return taken.size() >= 2;
    }));
    EXPECT_EQ(taken, (std::vector<std::string>{std::string("\x09\0\0\0state", 9), "abcd"}));
    EXPECT_EQ(type_only_calls.load(), 0);
    EXPECT_TRUE(b.get_tcp_messages().empty());

    // Read by the owner: the link's bytes end a wait on the handle, and the owner's take reads them.
    const int handle = b.get_link_wait_handle();
    ASSERT_GE(handle, 0);
    b.set_links_read_by_owner(true);
    a.send_message(9, "owned");
    pollfd ready{handle, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    std::vector<network_communication::peer_message> owned;
    for (int round = 0; round < 100 && owned.empty(); ++round) {
        owned = b.take_peer_messages(); // a read racing a turn of the link's thread waits for its next turn
        if (owned.empty())
            ::poll(&ready, 1, 100);
    }
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned[0].text, std::string("\x09\0\0\0owned", 9));
    EXPECT_EQ(owned[0].host, "node-a");
    EXPECT_EQ(owned[0].address, "127.0.0.1");
    ready.revents = 0;
    EXPECT_EQ(::poll(&ready, 1, 0), 0);
    b.set_links_read_by_owner(false);

    // While paused: nothing sent, the link lists read empty.
    a.set_paused(true);
    EXPECT_TRUE(a.get_active_hosts().empty());
    a.send_message(7, "muted");
    a.set_paused(false);
    a.send_message(7, "spoken");
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return handled.size() >= 2;
    }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(handled.back(), "spoken|node-a|127.0.0.1");
        EXPECT_EQ(handled.size(), 2u);
    }

    // A host removed from the list loses its link within a cycle.
    a.remove_host("node-b");
    EXPECT_TRUE(wait_until([&] { return a.get_active_hosts().empty(); }));
    EXPECT_TRUE(wait_until([&] { return b.get_incoming_hosts().empty(); }));
}

TEST(network_communication, liveness_and_directory_bounds_follow_the_injected_clock)
{
    fake_adapters adapters(loopback_table());
    auto clock = std::make_shared<std::atomic<uint64_t>>(1000);
    auto settings = test_settings("keeper");
    settings.clock = [clock] { return clock->load(); };
    settings.max_registered_hosts = 4;
    network_communication communication(settings);

    communication.add_host("kept");
    communication.register_host("kept", "127.0.0.3", "Kept");
    communication.register_host("passing", "127.0.0.4", "passing");
    EXPECT_EQ(communication.get_host_name("kept"), "Kept");
    EXPECT_EQ(communication.get_host_name("KEPT"), "KEPT") << "looked up as given";
    EXPECT_EQ(communication.get_host_name_by_address("127.0.0.4"), "passing");
    EXPECT_EQ(communication.get_host_name_by_address("127.0.0.99"), "127.0.0.99");

    // The time-out is 20 cycles of the period: 400 ms with these settings; an entry of exactly that age stays.
    clock->store(1400);
    communication.run_cycle();
    EXPECT_TRUE(contains(communication.get_alive_hosts(), "passing"));
    clock->store(1401);
    communication.run_cycle();
    EXPECT_FALSE(contains(communication.get_alive_hosts(), "passing"));
    EXPECT_FALSE(contains(communication.get_alive_hosts(), "kept"));
    EXPECT_EQ(communication.resolve_host("passing"), "") << "a host of another installation is forgotten";
    EXPECT_EQ(communication.resolve_host("kept"), "127.0.0.3") << "a configured host keeps its address";

    // A flood of announcements cannot fill the directory.
    const int64_t since = cluster_test::next_log_id();
    for (int i = 0; i < 50; ++i)
        communication.register_host("stranger" + std::to_string(i), "127.0.0.5", "s");
    int known = 0;
    for (int i = 0; i < 50; ++i)
        known += communication.resolve_host("stranger" + std::to_string(i)).empty() ? 0 : 1;
    EXPECT_EQ(known, 2); // keeper and kept already hold two of the four places
    EXPECT_EQ(cluster_test::count_log("the host directory is full", since), 1);
    EXPECT_TRUE(communication.is_trusted_peer("127.0.0.3"));
    EXPECT_FALSE(communication.is_trusted_peer("127.0.0.5")) << "announced, but not a configured host";
    EXPECT_TRUE(communication.is_trusted_peer("127.0.0.1")) << "this machine";
}

TEST(network_communication, announcements_never_move_a_configured_host)
{
    fake_adapters adapters(loopback_table());
    auto settings = test_settings("home");
    network_communication communication(settings);
    communication.add_host("home");
    communication.add_host("stage-b");
    communication.register_host("stage-b", "127.0.0.2", "stage-b");
    communication.register_host("roamer", "127.0.0.7", "roamer");

    const int64_t since = cluster_test::next_log_id();
    struct announced {
        const char* name;
        const char* address;
        const char* stays_at; // where the name resolves afterwards
    };
    const announced cases[] = {
        {"stage-b", "127.0.0.66", "127.0.0.2"}, // a configured host keeps its address
        {"STAGE-B", "127.0.0.67", "127.0.0.2"}, // in any case of its name
        {"home", "127.0.0.66", "127.0.0.1"},    // this server too
        {"roamer", "127.0.0.8", "127.0.0.8"},   // a host of no one's list follows its announcements
        {"squatter", "127.0.0.2", "127.0.0.2"}, // taken, but it does not take over stage-b's address
    };
    for (const announced& c : cases) {
        communication.register_host(c.name, c.address, c.name);
        EXPECT_EQ(communication.resolve_host(c.name), c.stays_at) << c.name << " at " << c.address;
    }
    EXPECT_EQ(communication.get_host_name_by_address("127.0.0.2"), "stage-b");
    EXPECT_TRUE(communication.is_trusted_peer("127.0.0.2"));
    EXPECT_FALSE(communication.is_trusted_peer("127.0.0.66"));
    EXPECT_EQ(communication.get_host_name_by_address("127.0.0.8"), "roamer");
    EXPECT_EQ(communication.get_host_name_by_address("127.0.0.7"), "127.0.0.7");
    // One line per period for each kind, however many came.
    EXPECT_EQ(cluster_test::count_log("announcement(s) of a configured host or of this server at another address "
                                      "ignored, the last: \"stage-b\" at 127.0.0.66, registered at 127.0.0.2",
                                      since),
              1);
    EXPECT_EQ(cluster_test::count_log("ignored", since), 1);
    EXPECT_EQ(cluster_test::count_log("1 host(s) moved to another address, the last: \"roamer\" from 127.0.0.7 to "
                                      "127.0.0.8",
                                      since),
              1);

    // A host removed from the list may move again.
    communication.remove_host("stage-b");
    communication.register_host("stage-b", "127.0.0.3", "stage-b");
    EXPECT_EQ(communication.resolve_host("stage-b"), "127.0.0.3");
    // This server's entry follows the adapter it is moved to.
    communication.set_network_id(ip_to_uint("127.0.0.2"));
    EXPECT_EQ(communication.resolve_host("home"), "127.0.0.2");
    EXPECT_EQ(communication.get_host_name_by_address("127.0.0.2"), "home");
}

TEST(network_communication, a_spoofed_announcement_from_another_address_does_not_move_the_link)
{
    fake_adapters adapters(loopback_table());
    multicast_setting_guard guard;
    config_singleton::set_menu_setting(28, false);
    auto settings = test_settings("home");
    network_communication communication(settings);
    communication.add_host("stage-b");
    communication.add_host("home");
    // Where the link client connects: stage-b's real address and the one a spoofer names.
    tcp_listener real("127.0.0.2", settings.tcp_port);
    tcp_listener spoofed("127.0.0.66", settings.tcp_port);
    ASSERT_TRUE(real.listening());
    ASSERT_TRUE(spoofed.listening());
    communication.start(true);
    EXPECT_EQ(communication.get_udp_message(), ""); // binds the socket

    // stage-b announces itself from its own address.
    udp_peer stage_b(0, "", "127.0.0.2");
    ASSERT_TRUE(stage_b.send_to(cluster_datagram::make_name_announcement("stage-b", "127.0.0.2"), "127.0.0.1",
                                settings.cluster_udp_port));
    ASSERT_TRUE(discover(communication, "stage-b"));
    EXPECT_EQ(communication.resolve_host("stage-b"), "127.0.0.2");
    ASSERT_TRUE(real.wait_accepted(5000));

    // Another machine (127.0.0.66) says stage-b is there, and that a new host is at stage-b's address.
    const int64_t since = cluster_test::next_log_id();
    udp_peer spoofer(0, "", "127.0.0.66");
    const std::string spoof = cluster_datagram::make_name_announcement("stage-b", "127.0.0.66") +
                              cluster_datagram::make_name_announcement("newcomer", "127.0.0.2");
    ASSERT_TRUE(spoofer.send_to(spoof, "127.0.0.1", settings.cluster_udp_port));
    ASSERT_TRUE(wait_until([&] { return communication.get_udp_message() == spoof; }));
    EXPECT_EQ(communication.resolve_host("stage-b"), "127.0.0.2");
    EXPECT_EQ(communication.resolve_host("newcomer"), "127.0.0.66") << "registered where it was sent from";
    EXPECT_EQ(cluster_test::count_log("the last: \"stage-b\" at 127.0.0.66, registered at 127.0.0.2", since), 1);
    EXPECT_EQ(spoofed.accept_for(500), 0u) << "the link client stays with stage-b (25 cycles)";
}

TEST(network_communication, a_burst_of_junk_datagrams_does_not_hide_a_show_control_cue)
{
    fake_adapters adapters(loopback_table());
    const auto settings = test_settings("cued");
    network_communication communication(settings);
    EXPECT_TRUE(communication.get_show_control_messages().empty()); // binds the socket
    udp_peer attacker;
    udp_peer desk;

    // A thousand junk datagrams, taken frame by frame while they come, then the desk's cue. The kernel
    // keeps about 256 small datagrams: what is not read at once is lost, the cue with it.
    std::vector<std::string> taken;
    const auto take = [&] {
        for (auto& message : communication.get_show_control_messages())
            taken.push_back(std::move(message));
    };
    for (int round = 0; round < 10; ++round) {
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(attacker.send_to("junk " + std::to_string(i), "127.0.0.1", settings.show_control_port));
        take();
    }
    ASSERT_TRUE(desk.send_to("cue 12 go", "127.0.0.1", settings.show_control_port));
    for (int call = 0; call < 3 && !contains(taken, "cue 12 go"); ++call) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16)); // one frame
        take();
    }
    EXPECT_TRUE(contains(taken, "cue 12 go"));
    EXPECT_EQ(taken.size(), 1001u) << "nothing was lost";

    // Each call reads at most its bound: the rest waits for the next one.
    auto bounded = test_settings("bounded");
    bounded.max_datagrams_per_call = 8;
    network_communication small(bounded);
    EXPECT_TRUE(small.get_show_control_messages().empty());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(desk.send_to("cue " + std::to_string(i), "127.0.0.1", bounded.show_control_port));
    ASSERT_TRUE(desk.send_to("", "127.0.0.1", bounded.show_control_port));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(small.get_show_control_messages().size(), 8u);
    EXPECT_EQ(small.get_show_control_messages().size(), 8u);
    const auto last = small.get_show_control_messages();
    EXPECT_EQ(last, (std::vector<std::string>{"cue 16", "cue 17", "cue 18", "cue 19"})) << "the empty one is skipped";
}

TEST(network_communication, a_burst_of_cluster_or_tool_datagrams_lets_the_good_one_through)
{
    fake_adapters adapters(loopback_table());
    multicast_setting_guard guard;
    config_singleton::set_menu_setting(28, false);
    auto settings = test_settings("busy");
    settings.max_queued_datagrams = 16;
    network_communication communication(settings);
    EXPECT_EQ(communication.get_udp_message(), ""); // binds the socket
    EXPECT_EQ(communication.get_hovrane_messages(), std::vector<std::string>{""});

    struct channel {
        const char* name;
        int port;
        std::function<std::string()> take; // one datagram a call, as the frame update takes it
        const char* dropped;               // the queue's warning
        bool registers;                    // takes the name announcements it reads
    };
    const channel channels[] = {
        {"cluster", settings.cluster_udp_port, [&] { return communication.get_udp_message(); },
         "cluster datagram(s) dropped", true},
        {"tool", settings.hovrane_port, [&] { return communication.get_hovrane_messages().at(0); },
         "tool datagram(s) dropped", false},
    };
    for (const channel& c : channels) {
        SCOPED_TRACE(c.name);
        const int64_t since = cluster_test::next_log_id();
        udp_peer attacker;
        udp_peer good(0, "", "127.0.0.9");
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < 100; ++i)
                ASSERT_TRUE(attacker.send_to("junk", "127.0.0.1", c.port));
            EXPECT_EQ(c.take(), "junk");
        }
        const std::string announcement = cluster_datagram::make_name_announcement("late-comer", "127.0.0.9");
        ASSERT_TRUE(good.send_to(announcement, "127.0.0.1", c.port));
        // The newest are kept: the good one comes out after the queue's junk.
        std::vector<std::string> texts;
        for (size_t call = 0; call < settings.max_queued_datagrams + 4; ++call) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            texts.push_back(c.take());
            // The cluster channel registers an announcement as soon as it reads it, at the address it came from.
            if (c.registers && call == 1) {
                EXPECT_EQ(communication.resolve_host("late-comer"), "127.0.0.9");
            }
        }
        EXPECT_TRUE(contains(texts, announcement));
        EXPECT_EQ(cluster_test::count_log(c.dropped, since), 1);
    }
}

TEST(network_communication, show_control_lines_datagrams_and_replies)
{
    fake_adapters adapters(loopback_table());
    multicast_setting_guard guard;
    config_singleton::set_menu_setting(28, true);
    const auto settings = test_settings("shows");
    network_communication communication(settings);
    const int port = settings.show_control_port;
    EXPECT_EQ(communication.get_show_control_listening_port(), port);
    EXPECT_TRUE(communication.get_show_control_messages().empty());

    tcp_peer controller("127.0.0.1", port);
    ASSERT_TRUE(controller.connected());
    ASSERT_TRUE(controller.send("A\nB\n"));
    udp_peer sender;
    ASSERT_TRUE(sender.send_to("C", "127.0.0.1", port));
    std::vector<std::string> lines;
    ASSERT_TRUE(wait_until([&] {
        for (auto& line : communication.get_show_control_messages())
            lines.push_back(line);
        return lines.size() >= 3;
    }));
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(contains(lines, "C"));
    EXPECT_LT(std::find(lines.begin(), lines.end(), "A"), std::find(lines.begin(), lines.end(), "B"));

    EXPECT_EQ(communication.get_udp_message(), ""); // applies the multicast mode
    udp_peer group_listener(port, network_communication::multicast_group);
    communication.send_show_control_reply("OK");
    std::string received;
    EXPECT_TRUE(controller.read_until(received, "OK\n", 3000));
    std::string datagram;
    std::string from;
    ASSERT_TRUE(group_listener.receive(datagram, 3000, &from));
    EXPECT_EQ(datagram, "OK");
    EXPECT_EQ(from, "127.0.0.1");

    // The same port keeps the controllers connected; another one moves the server.
    communication.set_show_control_port(port);
    ASSERT_TRUE(controller.send("D\n"));
    EXPECT_TRUE(wait_until([&] { return contains(communication.get_show_control_messages(), "D"); }));
    const int moved = cluster_test::free_tcp_udp_port();
    communication.set_show_control_port(moved);
    EXPECT_EQ(communication.get_show_control_listening_port(), moved);
}

TEST(network_communication, the_tool_channel_is_local_only)
{
    fake_adapters adapters(loopback_table());
    const auto settings = test_settings("tooled");
    network_communication communication(settings);
    EXPECT_EQ(communication.get_hovrane_messages(), std::vector<std::string>{""});
    EXPECT_EQ(communication.get_hovrane_bound_port(), settings.hovrane_port);

    // Bound to 127.0.0.1, not to every interface: /proc lists the loopback address for the port.
    char wanted[32];
    std::snprintf(wanted, sizeof(wanted), "0100007F:%04X", settings.hovrane_port);
    const std::string table = test::read_file("/proc/net/udp");
    EXPECT_NE(table.find(wanted), std::string::npos);
    char anywhere[32];
    std::snprintf(anywhere, sizeof(anywhere), "00000000:%04X", settings.hovrane_port);
    EXPECT_EQ(table.find(anywhere), std::string::npos);

    udp_peer tool(settings.hovrane_reply_port);
    ASSERT_TRUE(tool.send_to("status", "127.0.0.1", settings.hovrane_port));
    EXPECT_TRUE(wait_until([&] { return communication.get_hovrane_messages() == std::vector<std::string>{"status"}; }));
    EXPECT_GT(communication.send_hovrane_reply("ack"), 0);
    std::string reply;
    ASSERT_TRUE(tool.receive(reply, 3000));
    EXPECT_EQ(reply, "ack");
}

TEST(network_communication, publishes_the_log_hosts)
{
    fake_adapters adapters(loopback_table());
    const auto settings = test_settings("logger");
    network_communication communication(settings);
    communication.add_host("logger");
    communication.add_host("other");
    communication.register_host("other", "127.0.0.9", "Other Server");
    std::mutex mutex;
    std::map<std::string, cluster_log_host> published;
    std::string own;
    communication.set_log_hosts_listener(
        [&](const std::string& own_name, const std::string&, const std::map<std::string, cluster_log_host>& hosts) {
            std::lock_guard<std::mutex> lock(mutex);
            published = hosts;
            own = own_name;
        });
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return published.size() == 2;
    }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(own, "logger");
    EXPECT_TRUE(published["logger"].local);
    EXPECT_FALSE(published["logger"].not_connected);
    EXPECT_EQ(published["logger"].address, "127.0.0.1");
    EXPECT_EQ(published["logger"].port, 45507u);
    EXPECT_EQ(published["other"].display_name, "Other Server");
    EXPECT_EQ(published["other"].address, "127.0.0.9");
    EXPECT_TRUE(published["other"].not_connected);
    EXPECT_FALSE(published["other"].local);
}

TEST(network_communication, settings_file_is_made_read_and_kept_in_the_config_folder)
{
    fake_adapters adapters(loopback_table());
    test::temp_dir folder;
    directory_manager::instance()->set_directory(config_directory, folder.file("project/config") + "/");
    const std::string path = folder.file("project/config/network_config.dat");

    auto settings = test_settings("first-start");
    settings.use_config_file = true;
    {
        network_communication communication(settings);
        EXPECT_EQ(communication.get_config_path(), path);
        EXPECT_EQ(communication.get_hosts_list(), std::vector<std::string>{"first-start"});
    }
    EXPECT_EQ(test::read_file(path), "<hosts_list>\nfirst-start\n</hosts_list>\n\n<udp_port>\n" +
                                         std::to_string(settings.udp_port) + "\n</udp_port>\n\n<tcp_port>\n" +
                                         std::to_string(settings.tcp_port) +
                                         "\n</tcp_port>\n\n<udp_show_control_port>\n" +
                                         std::to_string(settings.show_control_port) + "\n</udp_show_control_port>\n\n");

    // A file naming other hosts and ports: they are taken, the servers move, reading twice adds nothing.
    const int tcp_port = cluster_test::free_port();
    const int show_port = cluster_test::free_tcp_udp_port();
    test::write_file(path, "<hosts_list> STAGE-B stage-b first-start </hosts_list>\n<tcp_port> " +
                               std::to_string(tcp_port) + " </tcp_port> <udp_show_control_port> " +
                               std::to_string(show_port) + " </udp_show_control_port> <udp_port> 4321 </udp_port>");
    network_communication communication(settings);
    EXPECT_EQ(communication.get_hosts_list(), (std::vector<std::string>{"stage-b", "first-start"}));
    EXPECT_EQ(communication.get_tcp_port(), tcp_port);
    EXPECT_EQ(communication.get_cluster_listening_port(), tcp_port);
    EXPECT_EQ(communication.get_show_control_listening_port(), show_port);
    EXPECT_EQ(communication.get_udp_port(), 4321);
    communication.start(true);
    EXPECT_EQ(communication.get_hosts_list(), (std::vector<std::string>{"stage-b", "first-start"}));

    communication.add_host("stage-c");
    ASSERT_TRUE(communication.write_network_config(path));
    EXPECT_NE(test::read_file(path).find("stage-b\nfirst-start\nstage-c\n</hosts_list>"), std::string::npos);
}

} // namespace
} // namespace vesk::socket
