#include "vesk/socket/cluster_datagram.h"

#include <gtest/gtest.h>

namespace vesk::socket {
namespace {

TEST(cluster_datagram, announcement_round_trip)
{
    const std::string text = cluster_datagram::make_name_announcement("Stage-A", "10.0.0.7");
    EXPECT_EQ(text, "<sorvel_name_ip> <name/> stage-a <ip/> 10.0.0.7 </sorvel_name_ip>\n");
    const auto parsed = cluster_datagram::parse(text);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].name, "stage-a");
    EXPECT_EQ(parsed[0].address, "10.0.0.7");
    EXPECT_EQ(cluster_datagram::make_name_announcement("bad<name", "10.0.0.7"), "");
    EXPECT_EQ(cluster_datagram::make_name_announcement("a", "10.0.0"), "");
}

TEST(cluster_datagram, parses_what_the_application_sends_and_refuses_the_rest)
{
    struct row {
        const char* text;
        std::vector<std::pair<std::string, std::string>> expected;
        size_t refused;
    };
    const std::string long_name(300, 'x');
    const std::vector<row> rows = {
        {"", {}, 0},
        {"<server_discovery_request> </server_discovery_request>", {}, 0},
        // Several control texts in one datagram, another kind between them.
        {"<sorvel_name_ip> <name/> a <ip/> 10.0.0.1 </sorvel_name_ip>\n<server_discovery_reply> x "
         "</server_discovery_reply>\n<sorvel_name_ip> <ip/> 10.0.0.2 <name/> B </sorvel_name_ip>",
         {{"a", "10.0.0.1"}, {"b", "10.0.0.2"}},
         0},
        {"<sorvel_name_ip> <name/> a <ip/> 10.0.0.1", {}, 1},                 // no closing word
        {"<sorvel_name_ip> <name/> <ip/> 10.0.0.1 </sorvel_name_ip>", {}, 1}, // "<ip/>" taken as the name
        {"<sorvel_name_ip> <name/> a <ip/> </sorvel_name_ip>", {}, 1},        // empty address
        {"<sorvel_name_ip> <name/> a <ip/> 10.0.0.256 </sorvel_name_ip>", {}, 1},
        {"<sorvel_name_ip> <name/> a <ip/> 0.0.0.0 </sorvel_name_ip>", {}, 1},
        {"<sorvel_name_ip> <name/> a <ip/> host.example </sorvel_name_ip>", {}, 1},
        {"<sorvel_name_ip> <name/> \x01 <ip/> 10.0.0.1 </sorvel_name_ip>", {}, 1},
        {"<sorvel_name_ip> <name/>", {}, 1},
    };
    for (const row& r : rows) {
        size_t refused = 99;
        const auto parsed = cluster_datagram::parse(r.text, &refused);
        ASSERT_EQ(parsed.size(), r.expected.size()) << r.text;
        for (size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].name, r.expected[i].first) << r.text;
            EXPECT_EQ(parsed[i].address, r.expected[i].second) << r.text;
        }
        EXPECT_EQ(refused, r.refused) << r.text;
    }
    size_t refused = 0;
    EXPECT_TRUE(
        cluster_datagram::parse("<sorvel_name_ip> <name/> " + long_name + " <ip/> 10.0.0.1 </sorvel_name_ip>", &refused)
            .empty());
    EXPECT_EQ(refused, 1u);
}

TEST(cluster_datagram, keeps_a_bounded_number_of_announcements)
{
    std::string datagram;
    for (int i = 0; i < 100; ++i)
        datagram += "<sorvel_name_ip> <name/> h" + std::to_string(i) + " <ip/> 10.0.0.1 </sorvel_name_ip>\n";
    size_t refused = 0;
    EXPECT_EQ(cluster_datagram::parse(datagram, &refused).size(), cluster_datagram::max_announcements);
    EXPECT_EQ(refused, 100 - cluster_datagram::max_announcements);
}

} // namespace
} // namespace vesk::socket
