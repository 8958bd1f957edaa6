// The show-control server as the communication object sets it up: its client limit, line limit and idle
// time-out come from the settings.

#include "vesk/socket/network_communication.h"

#include "network_communication_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vesk::socket {
namespace {

using cluster_test::fake_adapters;
using cluster_test::tcp_peer;
using cluster_test::wait_until;

network_communication_settings show_control_settings()
{
    return cluster_test::loopback_settings("controls");
}

TEST(network_communication_show_control, the_settings_bound_clients_lines_and_silence)
{
    EXPECT_EQ(network_communication_settings{}.max_show_control_line_bytes, 4096u);
    fake_adapters adapters({network_adapter::from_texts("127.0.0.1", "255.255.255.255", "localhost", "")});
    auto settings = show_control_settings();
    settings.max_show_control_clients = 3;
    settings.show_control_idle_timeout_ms = 1500;
    network_communication communication(settings);
    const int port = settings.show_control_port;

    std::vector<std::unique_ptr<tcp_peer>> controllers;
    for (int i = 0; i < 4; ++i) {
        controllers.push_back(std::make_unique<tcp_peer>("127.0.0.1", port));
        ASSERT_TRUE(controllers.back()->connected());
    }
    // The fourth is closed at once: it reads the end of the stream.
    std::string nothing;
    EXPECT_FALSE(controllers[3]->read_for(nothing, 2000));

    // A line longer than 4 KiB is dropped; the next one arrives.
    ASSERT_TRUE(controllers[0]->send(std::string(5000, 'x') + "\nGO 1\n"));
    ASSERT_TRUE(controllers[1]->send(std::string(4096, 'y') + "\n"));
    std::vector<std::string> lines;
    ASSERT_TRUE(wait_until([&] {
        for (auto& line : communication.get_show_control_messages())
            if (!line.empty())
                lines.push_back(line);
        return lines.size() >= 2;
    }));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"GO 1", std::string(4096, 'y')}));

    // The third never said anything: it is closed after the idle time-out, while the others keep talking.
    ASSERT_TRUE(wait_until([&] {
        controllers[0]->send("\n");
        controllers[1]->send("\n");
        std::string probes;
        return !controllers[2]->read_for(probes, 50);
    }));
    std::string probes;
    EXPECT_TRUE(controllers[0]->read_for(probes, 100));
}

} // namespace
} // namespace vesk::socket
