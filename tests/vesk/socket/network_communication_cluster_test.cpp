// Three cluster servers, each a process in a network namespace of its own, joined by a bridge in a fourth
// namespace. Nothing leaves these namespaces: the test never touches the machine's own interfaces.

#include "network_communication_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace vesk::socket {
namespace {

using cluster_test::child_process;

using test::namespace_set;

// One server process and everything it printed.
class node {
public:
    node(const namespace_set& spaces, char letter, const std::filesystem::path& folder)
        : name_(std::string("node-") + letter), folder_(folder / name_)
    {
        std::filesystem::create_directories(folder_);
        process_ = std::make_unique<child_process>(std::vector<std::string>{
            "ip", "netns", "exec", spaces.name(std::string(1, letter)), VESK_CLUSTER_NODE_PROGRAM, "--name", name_,
            "--subnet", "10.231.0.0", "--config", config_path(), "--log-dir", folder_.string(), "--cycle", "50"});
    }

    const std::string& name() const { return name_; }
    std::string config_path() const { return (folder_ / "network_config.dat").string(); }
    void command(const std::string& text) { process_->write_line(text); }

    // Waits for a printed line holding the piece, searching everything printed from `from` on.
    bool wait_line(const std::string& piece, int timeout_ms, size_t from = 0, std::string* found = nullptr)
    {
        return cluster_test::wait_until(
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

    // The node's view: "alive=... active=... incoming=... hosts=..." as lists.
    std::map<std::string, std::vector<std::string>> status()
    {
        const size_t from = line_count();
        command("status");
        std::string line;
        std::map<std::string, std::vector<std::string>> fields;
        if (!wait_line("@@ status ", 5000, from, &line))
            return fields;
        std::istringstream words(line.substr(10));
        std::string word;
        while (words >> word) {
            const size_t equals = word.find('=');
            std::vector<std::string>& list = fields[word.substr(0, equals)];
            std::istringstream items(word.substr(equals + 1));
            std::string item;
            while (std::getline(items, item, ','))
                if (item != "-")
                    list.push_back(item);
        }
        return fields;
    }

    int stop()
    {
        command("quit");
        return process_->stop(10000);
    }

private:
    void pump()
    {
        std::string line;
        while (process_->read_line(line, 0))
            lines_.push_back(line);
    }

    std::string name_;
    std::filesystem::path folder_;
    std::unique_ptr<child_process> process_;
    std::vector<std::string> lines_;
};

bool has(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Empty once every node lists the others as alive and linked both ways (bounded); else what is missing.
std::string mesh_complete(std::vector<node*> nodes, int timeout_ms)
{
    std::string missing;
    cluster_test::wait_until(
        [&] {
            missing.clear();
            for (node* n : nodes) {
                auto view = n->status();
                for (node* other : nodes) {
                    if (!has(view["alive"], other->name()))
                        missing += n->name() + " does not hear of " + other->name() + "; ";
                    if (other == n)
                        continue;
                    if (!has(view["active"], other->name()))
                        missing += n->name() + " has no link to " + other->name() + "; ";
                    if (!has(view["incoming"], other->name()))
                        missing += other->name() + " has no link to " + n->name() + " in its view; ";
                }
            }
            return missing.empty();
        },
        std::chrono::milliseconds(timeout_ms));
    return missing;
}

TEST(network_communication_cluster, three_servers_discover_link_route_lose_and_regain_one)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "creating network namespaces needs root (CAP_NET_ADMIN); this run is not root";
    VESK_REQUIRE_TOOL(test::missing_program("ip", "iproute2"));
    test::temp_dir folder;
    namespace_set spaces;
    if (!spaces.build(3))
        GTEST_SKIP() << "network namespaces cannot be made here: " << spaces.reason();

    auto a = std::make_unique<node>(spaces, 'a', folder.path());
    node b(spaces, 'b', folder.path());
    node c(spaces, 'c', folder.path());
    ASSERT_TRUE(a->wait_line("@@ ready node-a 10.231.0.1", 10000));
    ASSERT_TRUE(b.wait_line("@@ ready node-b 10.231.0.2", 10000));
    ASSERT_TRUE(c.wait_line("@@ ready node-c 10.231.0.3", 10000));
    for (node* n : {a.get(), &b, &c})
        for (const char* host : {"node-a", "node-b", "node-c"})
            n->command(std::string("add ") + host);

    // Discovery by the cluster datagrams, then the full mesh of links.
    ASSERT_EQ(mesh_complete({a.get(), &b, &c}, 30000), "");

    // Typed messages reach their handlers with the sender's name and address; untyped ones the application.
    size_t mark_b = b.line_count();
    size_t mark_c = c.line_count();
    a->command("send 42 hello-from-a");
    EXPECT_TRUE(b.wait_line("@@ recv 42 node-a 10.231.0.1 hello-from-a", 10000, mark_b));
    EXPECT_TRUE(c.wait_line("@@ recv 42 node-a 10.231.0.1 hello-from-a", 10000, mark_c));
    size_t mark_a = a->line_count();
    mark_b = b.line_count();
    c.command("send 77 state-from-c");
    EXPECT_TRUE(a->wait_line("@@ msg 77 state-from-c", 10000, mark_a));
    EXPECT_TRUE(b.wait_line("@@ msg 77 state-from-c", 10000, mark_b));

    // Server c loses its link: the others stop hearing of it, and go on talking to each other.
    ASSERT_TRUE(spaces.run("ip -n " + spaces.name("c") + " link set eth0 down"));
    EXPECT_TRUE(
        cluster_test::wait_until([&] { return !has(a->status()["alive"], "node-c"); }, std::chrono::seconds(15)));
    EXPECT_TRUE(
        cluster_test::wait_until([&] { return !has(b.status()["alive"], "node-c"); }, std::chrono::seconds(15)));
    mark_b = b.line_count();
    a->command("send 42 during-cut");
    EXPECT_TRUE(b.wait_line("@@ recv 42 node-a 10.231.0.1 during-cut", 10000, mark_b));

    // Its return: heard of again, and the links carry messages both ways.
    ASSERT_TRUE(spaces.run("ip -n " + spaces.name("c") + " link set eth0 up"));
    ASSERT_EQ(mesh_complete({a.get(), &b, &c}, 60000), "");
    mark_c = c.line_count();
    a->command("send 42 after-return");
    EXPECT_TRUE(c.wait_line("@@ recv 42 node-a 10.231.0.1 after-return", 60000, mark_c));
    mark_a = a->line_count();
    c.command("send 42 c-is-back");
    EXPECT_TRUE(a->wait_line("@@ recv 42 node-c 10.231.0.3 c-is-back", 60000, mark_a));

    // The settings file survives a restart: a comes back knowing its cluster without being told.
    mark_a = a->line_count();
    a->command("save");
    ASSERT_TRUE(a->wait_line("@@ saved", 5000, mark_a));
    const std::string config_path = a->config_path();
    EXPECT_EQ(a->stop(), 0);
    const std::string saved = test::read_file(config_path);
    EXPECT_EQ(saved, "<hosts_list>\nnode-a\nnode-b\nnode-c\n</hosts_list>\n\n<udp_port>\n55502\n</udp_port>\n\n"
                     "<tcp_port>\n55501\n</tcp_port>\n\n<udp_show_control_port>\n55503\n</udp_show_control_port>\n\n");
    a = std::make_unique<node>(spaces, 'a', folder.path());
    ASSERT_TRUE(a->wait_line("@@ ready node-a 10.231.0.1", 10000));
    EXPECT_EQ(a->status()["hosts"], (std::vector<std::string>{"node-a", "node-b", "node-c"}));
    ASSERT_EQ(mesh_complete({a.get(), &b, &c}, 30000), "");
    mark_a = a->line_count();
    b.command("send 42 welcome-back");
    EXPECT_TRUE(a->wait_line("@@ recv 42 node-b 10.231.0.2 welcome-back", 10000, mark_a));
}

} // namespace
} // namespace vesk::socket
