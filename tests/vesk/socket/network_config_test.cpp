#include "vesk/socket/network_config.h"

#include "network_communication_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace vesk::socket {
namespace {

network_config::values parse_text(const std::string& text)
{
    std::istringstream in(text);
    return network_config::parse(in);
}

TEST(network_config, reads_blocks_in_any_order_and_lower_cases_hosts)
{
    const auto values = parse_text("junk <tcp_port> 56000 </tcp_port> <hosts_list>\nSTAGE-A stage-b\nstage-a\n"
                                   "</hosts_list> <udp_show_control_port>\n4999 </udp_show_control_port> "
                                   "<hosts_list> stage-c </hosts_list>");
    EXPECT_EQ(values.hosts, (std::vector<std::string>{"stage-a", "stage-b", "stage-c"}));
    EXPECT_EQ(values.tcp_port, 56000);
    EXPECT_EQ(values.show_control_port, 4999);
    EXPECT_FALSE(values.udp_port.has_value());
}

TEST(network_config, format_is_the_documented_line_layout)
{
    EXPECT_EQ(network_config::format({"stage-a"}, 55502, 55501, 55503),
              "<hosts_list>\nstage-a\n</hosts_list>\n\n<udp_port>\n55502\n</udp_port>\n\n<tcp_port>\n55501\n"
              "</tcp_port>\n\n<udp_show_control_port>\n55503\n</udp_show_control_port>\n\n");
    const auto values = parse_text(network_config::format({"a", "b"}, 1, 2, 3));
    EXPECT_EQ(values.hosts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(values.udp_port, 1);
    EXPECT_EQ(values.tcp_port, 2);
    EXPECT_EQ(values.show_control_port, 3);
}

TEST(network_config, malformed_values_are_reported_and_not_taken)
{
    const int64_t since = cluster_test::next_log_id();
    // A missing closing tag: reported, the value is taken all the same.
    auto values = parse_text("<udp_port> 4000 <tcp_port> 4001 </tcp_port>");
    EXPECT_EQ(values.udp_port, 4000);
    EXPECT_FALSE(values.tcp_port.has_value()); // its opening tag was eaten as the closing one
    EXPECT_EQ(cluster_test::count_log("token == ::std::string(\"</udp_port>\")", since), 1);

    // A number that cannot be read ends the reading; a port out of range is refused.
    values = parse_text("<tcp_port> abc </tcp_port> <udp_port> 5 </udp_port>");
    EXPECT_FALSE(values.tcp_port.has_value());
    EXPECT_FALSE(values.udp_port.has_value());
    values = parse_text("<tcp_port> 70000 </tcp_port> <hosts_list> a");
    EXPECT_FALSE(values.tcp_port.has_value());
    EXPECT_EQ(values.hosts, (std::vector<std::string>{"a"}));
    EXPECT_GE(cluster_test::count_log("is not a port number", since), 2);
    EXPECT_EQ(cluster_test::count_log("token == ::std::string(\"</hosts_list>\")", since), 1);
}

TEST(network_config, writes_atomically_and_reports_failures)
{
    test::temp_dir folder;
    const std::string path = folder.file("config/network_config.dat");
    ASSERT_TRUE(network_config::write(path, "one\n"));
    ASSERT_TRUE(network_config::write(path, "two\n"));
    EXPECT_EQ(test::read_file(path), "two\n");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("config")))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file is left beside the settings file";

    if (::geteuid() != 0) {
        ::chmod(folder.file("config").c_str(), 0500);
        const int64_t since = cluster_test::next_log_id();
        EXPECT_FALSE(network_config::write(path, "three\n"));
        EXPECT_EQ(cluster_test::count_log("could not write the cluster settings file", since), 1);
        ::chmod(folder.file("config").c_str(), 0700);
    }
    // A path whose folder cannot exist fails whoever runs the test (a file stands where the folder would be).
    test::write_file(folder.file("plain"), "x");
    const int64_t since = cluster_test::next_log_id();
    EXPECT_FALSE(network_config::write(folder.file("plain/network_config.dat"), "x"));
    EXPECT_EQ(cluster_test::count_log("could not write the cluster settings file", since), 1);
    EXPECT_EQ(test::read_file(path), "two\n");
}

} // namespace
} // namespace vesk::socket
