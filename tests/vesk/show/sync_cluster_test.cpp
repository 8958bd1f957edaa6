// Three servers' show clocks, each a process in a network namespace of its own, joined by a bridge in a
// further namespace, plus an outsider on the same bridge that is not in the cluster directory. python3
// sockets listen to the wire and inject datagrams. Nothing leaves these namespaces.

#include "tests/support/network_namespace.h"
#include "tests/support/test_support.h"
#include "vesk/timing/clock/clocks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace vesk::show {
namespace {

constexpr int sync_cluster_port = 55502;
const char* const sync_cluster_known = "10.231.0.1,10.231.0.2,10.231.0.3";

// One server process and everything it printed.
class sync_node {
public:
    sync_node(const test::namespace_set& spaces, char letter, const std::filesystem::path& folder, bool multicast,
              double start_time_us)
        : letter_(letter)
    {
        const auto log_dir = folder / (std::string("node-") + letter);
        std::filesystem::create_directories(log_dir);
        process_ = std::make_unique<test::child_process>(std::vector<std::string>{
            "ip", "netns", "exec", spaces.name(std::string(1, letter)), VESK_SHOW_SYNC_NODE_PROGRAM, "--port",
            std::to_string(sync_cluster_port), "--multicast", multicast ? "1" : "0", "--known", sync_cluster_known,
            "--start-time", std::to_string(start_time_us), "--log-dir", log_dir.string()});
    }

    void command(const std::string& text) { process_->write_line(text); }
    int stop()
    {
        command("quit");
        return process_->stop(10000);
    }

    // Waits for a printed line holding the piece, searching everything printed from `from` on.
    bool wait_line(const std::string& piece, int timeout_ms, size_t from = 0, std::string* found = nullptr)
    {
        return test::wait_until(
            [&] {
                pump();
                for (size_t i = from; i < lines_.size(); ++i)
                    if (lines_[i].find(piece) != std::string::npos) {
                        if (found)
                            *found = lines_[i];
                        return true;
                    }
                return false;
            },
            std::chrono::milliseconds(timeout_ms));
    }
    size_t line_count()
    {
        pump();
        return lines_.size();
    }

    // The show time this server computes for the monotonic reading t_us (the namespaces share the clock).
    double time_at(double t_us)
    {
        const size_t from = line_count();
        std::ostringstream text;
        text.precision(17);
        text << "time " << t_us;
        command(text.str());
        std::string line;
        if (!wait_line("@@ time ", 5000, from, &line))
            return -1;
        std::istringstream words(line.substr(8));
        double t = 0;
        double show = 0;
        words >> t >> show;
        return show;
    }

    std::string state()
    {
        const size_t from = line_count();
        command("state");
        std::string line;
        return wait_line("@@ state ", 5000, from, &line) ? line : std::string();
    }

private:
    void pump()
    {
        std::string line;
        while (process_->read_line(line, 0))
            lines_.push_back(line);
    }

    char letter_;
    std::unique_ptr<test::child_process> process_;
    std::vector<std::string> lines_;
};

// A python3 socket in one namespace: listens on the sync port (sharing it, joined to the group) and prints
// every datagram as "@@ dg SOURCE DESTINATION REPR"; or sends the given datagram every 20 ms for a while.
const char* const sync_listener_script = R"(
import socket, struct, sys
port, own = int(sys.argv[1]), sys.argv[2]
IP_PKTINFO = getattr(socket, 'IP_PKTINFO', 8)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
s.bind(('', port))
s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, socket.inet_aton('236.10.10.8') + socket.inet_aton(own))
print('@@ listening', flush=True)
s.settimeout(20)
for _ in range(200):
    data, ancillary, _, source = s.recvmsg(2048, 256)
    destination = '?'
    for level, kind, value in ancillary:
        if level == socket.IPPROTO_IP and kind == IP_PKTINFO:
            destination = socket.inet_ntoa(value[8:12])
    print('@@ dg', source[0], destination, repr(data), flush=True)
)";

const char* const sync_injector_script = R"(
import socket, sys, time
port, own, destination, text = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(own))
s.bind((own, 0))
for _ in range(25):
    s.sendto(text.encode('latin-1') + b'\n', (destination, port))
    time.sleep(0.02)
print('@@ injected', flush=True)
)";

std::unique_ptr<test::child_process> sync_python(const test::namespace_set& spaces, char letter, const char* script,
                                                 std::vector<std::string> arguments)
{
    std::vector<std::string> command = {"ip", "netns", "exec", spaces.name(std::string(1, letter)), "/usr/bin/python3",
                                        "-c", script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<test::child_process>(command);
}

std::string sync_address_of(char letter)
{
    return "10.231.0." + std::to_string(letter - 'a' + 1);
}

class sync_cluster : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "creating network namespaces needs root (CAP_NET_ADMIN); this run is not root";
        VESK_REQUIRE_TOOL(test::missing_program("ip", "iproute2"));
        VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/python3", "python3"));
        // a, b, c are the cluster's servers; d is on the same bridge but not in the cluster directory.
        if (!spaces_.build(4))
            GTEST_SKIP() << "network namespaces cannot be made here: " << spaces_.reason();
    }

    // The three servers, each with its own show time at first (100 s, 200 s, 300 s).
    void start(bool multicast)
    {
        for (char letter : {'a', 'b', 'c'})
            nodes_.push_back(
                std::make_unique<sync_node>(spaces_, letter, folder_.path(), multicast, (letter - 'a' + 1) * 100e6));
        for (size_t i = 0; i < nodes_.size(); ++i)
            ASSERT_TRUE(nodes_[i]->wait_line("@@ ready " + sync_address_of(char('a' + i)), 10000));
    }

    // The largest difference of b's and c's show time from a's at one monotonic instant (ms).
    double spread_ms()
    {
        const double t = timing::get_time_us();
        const double master = nodes_[0]->time_at(t);
        return std::max(std::fabs(nodes_[1]->time_at(t) - master), std::fabs(nodes_[2]->time_at(t) - master)) / 1000.0;
    }

    test::temp_dir folder_;
    test::namespace_set spaces_;
    std::vector<std::unique_ptr<sync_node>> nodes_;
};

TEST_F(sync_cluster, the_lowest_server_leads_strangers_are_ignored_and_the_next_takes_over)
{
    start(true);
    sync_node& a = *nodes_[0];
    sync_node& b = *nodes_[1];
    sync_node& c = *nodes_[2];
    auto listener = sync_python(spaces_, 'b', sync_listener_script, {std::to_string(sync_cluster_port), "10.231.0.2"});
    ASSERT_TRUE(listener->wait_line("@@ listening", 10000));

    // Server 1 is elected by everybody and logged as the new master; the others take its time.
    EXPECT_TRUE(a.wait_line("@@ master 1 10.231.0.1 1", 10000));
    for (sync_node* n : {&b, &c}) {
        EXPECT_TRUE(n->wait_line("@@ master 1 10.231.0.1 0", 10000));
        EXPECT_TRUE(n->wait_line("@@ log New sync master : 1", 10000));
    }
    EXPECT_TRUE(test::wait_until([&] { return spread_ms() < 5; }, std::chrono::seconds(10)));

    // The wire: one line per datagram, sent to the group.
    std::string datagram;
    ASSERT_TRUE(listener->wait_line("@@ dg 10.231.0.1 236.10.10.8 ", 10000, &datagram));
    EXPECT_TRUE(std::regex_match(datagram, std::regex(R"(@@ dg 10\.231\.0\.1 236\.10\.10\.8 )"
                                                      R"(b'ID 1 ST [0-9]+ TC [0-9.e+]+ SP 1 GR 0 GRT [0-9.e+]+\\n')")))
        << datagram;

    // An outsider on the bridge with the lowest id and a show time of 999 s: nobody follows it. A damaged
    // datagram from a known server (a's address) changes nothing either.
    auto stranger = sync_python(
        spaces_, 'd', sync_injector_script,
        {std::to_string(sync_cluster_port), "10.231.0.4", "236.10.10.8", "ID 0 ST 1 TC 999000000 SP 1 GR 0 GRT 0"});
    auto damaged = sync_python(
        spaces_, 'a', sync_injector_script,
        {std::to_string(sync_cluster_port), "10.231.0.1", "236.10.10.8", "ID 1 ST 1 TC 999000000 SP 4 GR 0 GRT"});
    ASSERT_TRUE(stranger->wait_line("@@ injected", 10000));
    ASSERT_TRUE(damaged->wait_line("@@ injected", 10000));
    for (sync_node* n : {&b, &c}) {
        const std::string state = n->state();
        EXPECT_NE(state.find("master=1 is_master=0"), std::string::npos) << state;
        EXPECT_NE(state.find("speed=1.000"), std::string::npos) << state;
        EXPECT_EQ(state.find("untrusted=0"), std::string::npos) << state;
        EXPECT_EQ(state.find("malformed=0"), std::string::npos) << state;
    }
    EXPECT_LT(spread_ms(), 5);
    // (Servers that start together take the first time heard, at most 300 s and the seconds since.)
    EXPECT_LT(b.time_at(timing::get_time_us()), 900e6);

    // Server 1 stops: 5 s after it was last heard, server 2 leads and 3 follows it.
    const size_t mark_b = b.line_count();
    const size_t mark_c = c.line_count();
    nodes_[0]->stop();
    EXPECT_TRUE(b.wait_line("@@ master 2 10.231.0.2 1", 15000, mark_b));
    EXPECT_TRUE(c.wait_line("@@ log New sync master : 2", 15000, mark_c));
    EXPECT_TRUE(c.wait_line("@@ master 2 10.231.0.2 0", 15000, mark_c));
}

TEST_F(sync_cluster, multicast_off_sends_to_the_adapters_broadcast_address)
{
    start(false);
    auto listener = sync_python(spaces_, 'c', sync_listener_script, {std::to_string(sync_cluster_port), "10.231.0.3"});
    ASSERT_TRUE(listener->wait_line("@@ listening", 10000));
    EXPECT_TRUE(nodes_[0]->wait_line("@@ ready 10.231.0.1 10.231.0.255", 10000));
    EXPECT_TRUE(nodes_[1]->wait_line("@@ master 1 10.231.0.1 0", 10000));
    EXPECT_TRUE(nodes_[2]->wait_line("@@ master 1 10.231.0.1 0", 10000));
    std::string datagram;
    EXPECT_TRUE(listener->wait_line("@@ dg 10.231.0.1 10.231.0.255 b'ID 1 ST ", 10000, &datagram)) << datagram;
    EXPECT_TRUE(test::wait_until([&] { return spread_ms() < 5; }, std::chrono::seconds(10)));

    // Switching the setting on rebuilds the sockets at the next send or receive: the group from then on.
    for (auto& node : nodes_)
        node->command("multicast 1");
    EXPECT_TRUE(listener->wait_line("@@ dg 10.231.0.1 236.10.10.8 b'ID 1 ST ", 10000, &datagram)) << datagram;
    // The follower moves to the group at its own next send or receive.
    std::string state;
    EXPECT_TRUE(test::wait_until(
        [&] {
            state = nodes_[1]->state();
            return state.find("address=236.10.10.8") != std::string::npos;
        },
        std::chrono::seconds(10)))
        << state;
    EXPECT_NE(state.find("master=1 is_master=0"), std::string::npos) << state;
    EXPECT_TRUE(test::wait_until([&] { return spread_ms() < 5; }, std::chrono::seconds(10)));
}

} // namespace
} // namespace vesk::show
