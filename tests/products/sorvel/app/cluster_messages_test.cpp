// The receiving side of the cluster: relayed events applied once per server and never sent back, state
// messages and control texts taken only from the hosts they may come from, the ports a group proposes, whole
// recipient names, and the compressed wrapper with its bound (bytes made by python3's zlib).
#include "events_test_support.h"
#include "products/sorvel/app/cluster_messages.h"
#include "products/sorvel/project/data.h"
#include "tests/support/test_support.h"

#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/vglui_types.h"

#include <gtest/gtest.h>

#include <optional>

namespace sorvel {
namespace {

using events_test::count_log;
using events_test::next_log_id;
using origin = sorvel_model::event_origin;

constexpr int32_t relay = sorvel_model::relay_offset;
constexpr int32_t interface_lock = 10003024;

std::string relayed_event_text(int32_t id, int value)
{
    vesk::vglui::event e(vesk::vglui::event_button_pressed, id, value);
    return vesk::vglui::to_text(e);
}

// Compressed by python3's zlib: "15 inner length " and the bytes.
std::string python_compressed(int32_t inner_kind, const std::string& python_payload_expression)
{
    const vesk::test::temp_dir dir;
    const std::string path = dir.file("bytes");
    vesk::test::command_output("python3 -c \"import zlib,sys; open('" + path + "','wb').write(zlib.compress(" +
                               python_payload_expression + "))\"");
    const std::string bytes = vesk::test::read_file(path);
    return "15 " + std::to_string(inner_kind) + " " + std::to_string(bytes.size()) + " " + bytes;
}

TEST(cluster_messages, recipients_are_whole_names_and_ports_exactly_three_valid_ones)
{
    struct recipients_case {
        const char* recipients;
        const char* name;
        bool named;
    };
    for (const recipients_case& c : std::initializer_list<recipients_case>{
             {"", "server-1", true},
             {"server-1", "server-1", true},
             {"server-2|server-1", "server-1", true},
             {" server-2 | SERVER-1 ", "server-1", true},
             {"server-10", "server-1", false}, // a substring names nobody
             {"my-server-1|server-2", "server-1", false},
             {"server-", "server-1", false},
             {"|", "server-1", false},
         })
        EXPECT_EQ(names_recipient(c.recipients, c.name), c.named) << c.recipients;

    struct ports_case {
        const char* text;
        std::optional<std::array<int32_t, 3>> ports;
    };
    for (const ports_case& c : std::initializer_list<ports_case>{
             {"6000|6001|6002", std::array<int32_t, 3>{6000, 6001, 6002}},
             {"5000|65534|5001", std::array<int32_t, 3>{5000, 65534, 5001}},
             {" 6000 | 6001 | 6002 ", std::array<int32_t, 3>{6000, 6001, 6002}},
             {"4999|6001|6002", std::nullopt},
             {"6000|65535|6002", std::nullopt},
             {"6000|6001", std::nullopt},
             {"6000|6001|6002|6003", std::nullopt},
             {"6000||6002", std::nullopt},
             {"6000|6001|6002|", std::nullopt},
             {"+6000|6001|6002", std::nullopt},
             {"6000|0x1771|6002", std::nullopt},
             {"6000|99999999999|6002", std::nullopt},
             {"abc", std::nullopt},
         })
        EXPECT_EQ(parse_group_ports(c.text), c.ports) << c.text;
}

TEST(cluster_messages, the_compressed_wrapper_inflates_within_its_bound)
{
    const std::string sequence = python_compressed(18, "b'<sequence> 42 </sequence>'");
    compressed_result ok = inflate_compressed_message(sequence, 1 << 20);
    EXPECT_EQ(ok.status, compressed_status::ok);
    EXPECT_EQ(ok.inner_kind, 18);
    EXPECT_EQ(ok.text, "<sequence> 42 </sequence>");

    // 64 MiB of one letter deflate to a few KiB: refused at the bound, not inflated whole.
    const std::string bomb = python_compressed(0, "b'a' * (64 << 20)");
    ASSERT_LT(bomb.size(), size_t(1) << 20);
    EXPECT_EQ(inflate_compressed_message(bomb, 1 << 20).status, compressed_status::too_large);

    // A byte length equal to or beyond the text, zero or negative; bytes that are no zlib stream.
    for (const std::string& text : {std::string("15 18 30 abc"), std::string("15 18 12 abcdefghijk"),
                                    std::string("15 18 0 x"), std::string("15 18 -5 abcdefgh")})
        EXPECT_EQ(inflate_compressed_message(text, 1 << 20).status, compressed_status::length_out_of_range) << text;
    EXPECT_EQ(inflate_compressed_message("15 18 3 abcdefgh", 1 << 20).status, compressed_status::inflate_error);
    EXPECT_EQ(inflate_compressed_message("15 x", 1 << 20).status, compressed_status::malformed);
}

TEST(cluster_messages, a_relayed_event_is_applied_once_by_each_other_server_and_never_sent_back)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    sorvel_model& a = *pair.a;
    sorvel_model& b = *pair.b;

    vesk::vglui::event lock(vesk::vglui::event_button_pressed, interface_lock, 2);
    a.on_event(lock);
    const uint64_t sent_by_a = a.broadcast_count();
    const uint64_t sent_by_b = b.broadcast_count();
    // B's frame steps take it from the link to A, as soon as it arrived.
    ASSERT_TRUE(vesk::test::wait_until([&] {
        b.message_update();
        return b.interface_lock_mode() == 2;
    }));
    EXPECT_EQ(b.broadcast_count(), sent_by_b);
    // Nothing comes back to A; A's own steps change nothing and send nothing.
    a.set_interface_lock_mode(0);
    for (int i = 0; i < 10; ++i) {
        a.message_update();
        b.message_update();
    }
    EXPECT_EQ(a.interface_lock_mode(), 0);
    EXPECT_EQ(a.broadcast_count(), sent_by_a);
    EXPECT_EQ(b.broadcast_count(), sent_by_b);
    EXPECT_EQ(b.refused_cluster_message_count(), 0u);
}

TEST(cluster_messages, state_messages_come_only_from_configured_hosts_at_their_registered_address)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    sorvel_model& b = *pair.b;
    // A host the directory heard of (an announcement) but the group does not hold.
    b.get_network_communication().register_host("node-c", "127.0.0.3", "node-c");

    struct sender {
        const char* host;
        const char* address;
    };
    const std::string event = "1\n" + relayed_event_text(relay + interface_lock, 2);
    const std::vector<std::string> texts = {
        event,
        "0 <project/>",
        "4\nnode-x\n<sorvel_data>\n</sorvel_data>\n",
        "9 <show/>",
        "12 <mouse_data/>",
        python_compressed(16, "b'<undo_action/>'"),
        "16 <undo_action/>",
        "17 <io/>",
        "18 <sequence/>",
    };
    for (const sender& from : std::initializer_list<sender>{{"intruder", "127.0.0.9"},
                                                            {"node-a", "127.0.0.9"}, // a member, elsewhere
                                                            {"node-c", "127.0.0.3"}, // heard of, not a member
                                                            {"", "127.0.0.1"}}) {
        for (const std::string& text : texts) {
            const uint64_t refused = b.refused_cluster_message_count();
            const int64_t since = next_log_id();
            b.apply_state_message(text, from.host, from.address);
            EXPECT_EQ(b.refused_cluster_message_count(), refused + 1) << from.host << " " << text.substr(0, 2);
            (void)since;
        }
        EXPECT_EQ(b.interface_lock_mode(), 0);
        EXPECT_EQ(b.find_server_data("node-x"), nullptr);
    }
    // The warning names the sender, and comes once per period however many are refused.
    b.set_cluster_message_settings({{4997, 4998, 4999}, size_t(256) << 20, 3600000});
    const int64_t since = next_log_id();
    b.apply_state_message(event, "intruder", "127.0.0.9");
    b.apply_state_message(event, "intruder", "127.0.0.9");
    EXPECT_LE(count_log("\"intruder\" at 127.0.0.9 was refused", since), 1);

    // The member at its address is heard.
    b.apply_state_message(event, "node-a", "127.0.0.1");
    EXPECT_EQ(b.interface_lock_mode(), 2);
    b.apply_state_message("4\nnode-x\n<sorvel_data>\n</sorvel_data>\n", "node-a", "127.0.0.1");
    EXPECT_NE(b.find_server_data("node-x"), nullptr);
}

TEST(cluster_messages, a_compressed_message_past_the_bound_is_dropped_and_logged_and_a_sequence_goes_as_plain)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    sorvel_model& b = *pair.b;
    std::vector<std::string> sequences;
    sorvel_model::cluster_message_hooks hooks;
    hooks.sequence = [&](const std::string& text) { sequences.push_back(text); };
    b.set_cluster_message_hooks(hooks);
    sorvel_model::cluster_message_settings settings;
    settings.max_inflated_bytes = 1 << 20;
    b.set_cluster_message_settings(settings);

    b.apply_state_message("18 <sequence> 7 </sequence>", "node-a", "127.0.0.1");
    b.apply_state_message(python_compressed(18, "b'<sequence> 7 </sequence>'"), "node-a", "127.0.0.1");
    ASSERT_EQ(sequences.size(), 2u);
    EXPECT_EQ(sequences[0], sequences[1]);

    const int64_t since = next_log_id();
    b.apply_state_message(python_compressed(18, "b'a' * (8 << 20)"), "node-a", "127.0.0.1");
    EXPECT_EQ(sequences.size(), 2u);
    EXPECT_EQ(count_log("inflates to more than 1048576 bytes", since), 1);
}

TEST(cluster_messages, control_texts_events_discovery_and_removal_only_from_the_hosts_that_may_send_them)
{
    events_test::cluster_pair pair;
    std::string why;
    ASSERT_TRUE(pair.start(why)) << why;
    sorvel_model& b = *pair.b;
    auto& network = b.get_network_communication();
    network.register_host("node-c", "127.0.0.3", "node-c");

    // A relayed event by datagram: a member at its address only.
    const std::string event =
        "<udp_event_message> " + relayed_event_text(relay + interface_lock, 2) + " </udp_event_message>";
    b.apply_control_text(event, "127.0.0.9");
    b.apply_control_text(event, "127.0.0.3");
    EXPECT_EQ(b.interface_lock_mode(), 0);
    b.apply_control_text(event, "127.0.0.1");
    EXPECT_EQ(b.interface_lock_mode(), 2);

    const int data_port = events_test::free_port();
    const int show_port = events_test::free_port();
    const int sync_port = events_test::free_port(SOCK_DGRAM);
    const std::string ports =
        std::to_string(data_port) + "|" + std::to_string(sync_port) + "|" + std::to_string(show_port);
    const auto reply = [](const std::string& name, const std::string& recipients, const std::string& group_ports) {
        return "<server_discovery_reply>\n<server_name>\n" + name + "\n</server_name>\n<recipients>\n" + recipients +
               "\n</recipients>\n<ports>\n" + group_ports + "\n</ports>\n</server_discovery_reply>\n";
    };
    const int tcp_before = network.get_tcp_port();
    // From an address the directory does not know, naming another host than the sender, or not naming this
    // server as a whole name: nothing changes.
    b.apply_control_text(reply("node-c", "", ports), "127.0.0.9");
    b.apply_control_text(reply("node-d", "", ports), "127.0.0.3");
    b.apply_control_text(reply("node-c", "node-b0|node-a", ports), "127.0.0.3");
    EXPECT_EQ(network.get_tcp_port(), tcp_before);
    EXPECT_EQ(b.find_server_data("node-c"), nullptr);
    const auto hosts = network.get_hosts_list();
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), "node-c"), 0);

    // A ports text that is not three valid ports changes nothing and is said; the host still joins.
    int64_t since = next_log_id();
    b.apply_control_text(reply("node-c", "node-a|node-b", "6000|6001"), "127.0.0.3");
    EXPECT_EQ(network.get_tcp_port(), tcp_before);
    EXPECT_EQ(count_log("The ports \"6000|6001\" of a network group were not taken", since), 1);
    EXPECT_NE(b.find_server_data("node-c"), nullptr);

    // The right sender, the right name, valid ports: they are taken.
    b.apply_control_text(reply("node-c", "node-a|node-b", ports), "127.0.0.3");
    EXPECT_EQ(network.get_tcp_port(), data_port);
    EXPECT_EQ(network.get_udp_port(), sync_port);
    EXPECT_EQ(network.get_show_control_port(), show_port);

    // A removal of this server from an unknown sender does nothing; from a host of the directory it returns
    // the server to its standalone ports with only its own record.
    sorvel_model::cluster_message_settings settings;
    settings.standalone_ports = {events_test::free_port(), events_test::free_port(SOCK_DGRAM),
                                 events_test::free_port()};
    b.set_cluster_message_settings(settings);
    const std::string removal =
        "<remove_server_from_ring>\n<server_name>\nnode-b\n</server_name>\n<recipients>\n\n</recipients>\n"
        "</remove_server_from_ring>\n";
    b.apply_control_text(removal, "127.0.0.9");
    EXPECT_EQ(network.get_tcp_port(), data_port);
    b.apply_control_text(removal, "127.0.0.3");
    EXPECT_EQ(network.get_tcp_port(), settings.standalone_ports[0]);
    EXPECT_EQ(network.get_udp_port(), settings.standalone_ports[1]);
    EXPECT_EQ(network.get_show_control_port(), settings.standalone_ports[2]);
    EXPECT_EQ(network.get_hosts_list(), std::vector<std::string>{"node-b"});
    EXPECT_EQ(b.get_data().server_names(), std::vector<std::string>{"node-b"});

    // The address a name announcement claims is never taken: the layer registers the sender's address.
    b.apply_control_text("<sorvel_name_ip> <name/> node-a <ip/> 127.0.0.7 </sorvel_name_ip>", "127.0.0.3");
    EXPECT_EQ(network.resolve_host("node-a"), "127.0.0.1");
}

} // namespace
} // namespace sorvel
