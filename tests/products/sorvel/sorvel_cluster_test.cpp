// Two real servers in network namespaces of their own (joined by a bridge, each with its own host name) and
// python3 peers beside them: a peer the directory heard of proposes new ports (the servers' listening sockets
// move, as `ss -ltn` shows), serves zlib-compressed state messages over the link a server opens to it, and
// removes a server from its group (back to the standalone ports); a stranger's proposal is refused. Nothing
// leaves the namespaces. Needs root for the namespaces (skipped otherwise) and Xvfb.
#include "tests/products/sorvel/xvfb_display.h"
#include "tests/support/network_namespace.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr auto long_wait = std::chrono::seconds(60);

std::string logs_of(const fs::path& project)
{
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(project / "logs", ec))
        text += test::read_file(entry.path().string());
    return text;
}

// The TCP ports listened on inside a namespace.
bool listens(const test::namespace_set& spaces, const std::string& role, int port)
{
    const std::string out = test::command_output("ip netns exec " + spaces.name(role) + " ss -Hltn 2>/dev/null");
    return out.find(":" + std::to_string(port) + " ") != std::string::npos;
}

// One server in its namespace, named by its own host name, with the group's host list in its project.
class server {
public:
    server(const test::namespace_set& spaces, const std::string& role, const std::string& host_name,
           const fs::path& folder, const std::string& display_name, const std::string& hosts)
        : project_(folder / host_name / "show")
    {
        const fs::path home = folder / host_name;
        fs::create_directories(project_ / "config");
        fs::create_directories(home / "config_home" / "vesk");
        fs::create_directories(home / "run");
        test::write_file((project_ / "config" / "network_config.dat").string(),
                         "<hosts_list>\n" + hosts + "\n</hosts_list>\n");
        test::write_file((home / "config_home" / "vesk" / "registry.xml").string(),
                         "<registry>\n  <key root=\"HKEY_LOCAL_MACHINE\" "
                         "name=\"Software\\Qel\\software\\sorvel\\EventLog\">\n    <value name=\"socket_path\" "
                         "type=\"string\">" +
                             (home / "syslog").string() + "</value>\n  </key>\n</registry>\n");
        const std::string command = "hostname " + host_name + " && exec env HOME=" + home.string() +
                                    " XDG_CONFIG_HOME=" + (home / "config_home").string() +
                                    " XDG_RUNTIME_DIR=" + (home / "run").string() + " DISPLAY=" + display_name + " " +
                                    SORVEL_BINARY + " -project " + project_.string() +
                                    " -subnet 10.231.0.0 -no_splash >" + (home / "out").string() + " 2>&1";
        process_ = std::make_unique<test::child_process>(std::vector<std::string>{
            "ip", "netns", "exec", spaces.name(role), "unshare", "--uts", "sh", "-c", command});
    }
    ~server() { process_->stop(5000); }

    bool running()
    {
        return test::wait_until([&] { return logs_of(project_).find("Sorvel is running") != std::string::npos; },
                                long_wait);
    }
    bool logged(const std::string& piece)
    {
        return test::wait_until([&] { return logs_of(project_).find(piece) != std::string::npos; }, long_wait);
    }
    std::string logs() const { return logs_of(project_); }

private:
    fs::path project_;
    std::unique_ptr<test::child_process> process_;
};

class peer {
public:
    peer(const test::namespace_set& spaces, const std::string& role, const std::string& address)
        : process_(std::vector<std::string>{"ip", "netns", "exec", spaces.name(role), "python3",
                                            std::string(VESK_SORVEL_TEST_DIR) + "/cluster_peer.py", address, "55504"})
    {
    }
    std::string ask(const std::string& command)
    {
        process_.write_line(command);
        std::string line;
        return process_.read_line(line, 30000) ? line : std::string();
    }

private:
    test::child_process process_;
};

TEST(sorvel_cluster, proposals_links_and_removals_between_real_servers_in_namespaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "network namespaces need root";
    test::namespace_set spaces;
    ASSERT_TRUE(spaces.build(4)) << spaces.reason();
    vesk::test::xvfb_display screen("1280x720x24");
    if (screen.name().empty())
        GTEST_SKIP() << test::missing_program("Xvfb", "xvfb");
    const test::temp_dir dir;
    server a(spaces, "a", "sorvel-a", dir.path(), screen.name(), "sorvel-a\nsorvel-b");
    server b(spaces, "b", "sorvel-b", dir.path(), screen.name(), "sorvel-a\nsorvel-b");
    ASSERT_TRUE(a.running()) << a.logs();
    ASSERT_TRUE(b.running()) << b.logs();
    ASSERT_TRUE(test::wait_until([&] { return listens(spaces, "a", 55501); }, long_wait));

    // A peer the directory heard of (it announced itself) proposes ports to sorvel-a alone, and listens on
    // the data port that sorvel-a's link to it will take.
    peer member(spaces, "c", "10.231.0.3");
    peer stranger(spaces, "d", "10.231.0.4");
    ASSERT_EQ(member.ask("serve 6101"), "ok");
    // (Announced again with each proposal: the server reads one control datagram a frame.)
    EXPECT_TRUE(test::wait_until(
        [&] {
            member.ask("announce pyhost");
            member.ask("reply pyhost sorvel-a 6101|6102|6103");
            return listens(spaces, "a", 6101) && listens(spaces, "a", 6103);
        },
        long_wait));
    EXPECT_FALSE(listens(spaces, "b", 6101)); // not a recipient

    // A stranger's proposal changes nothing and is said, naming where it came from.
    ASSERT_EQ(stranger.ask("reply intruder sorvel-a 6201|6202|6203"), "ok");
    EXPECT_TRUE(a.logged("A discovery reply from \"intruder\" at 10.231.0.4 was refused")) << a.logs();
    EXPECT_FALSE(listens(spaces, "a", 6201));

    // sorvel-a links to the peer it added; the peer's compressed messages arrive, a bomb is dropped.
    ASSERT_TRUE(test::wait_until([&] { return member.ask("links") != "0"; }, long_wait));
    ASSERT_EQ(member.ask("sequence"), "ok");
    EXPECT_TRUE(a.logged("A cluster message for the show's sequence list arrived")) << a.logs();
    ASSERT_EQ(member.ask("bomb"), "ok");
    EXPECT_TRUE(a.logged("inflates to more than 268435456 bytes")) << a.logs();

    // Removed from its group, sorvel-a returns to the standalone ports.
    ASSERT_EQ(member.ask("remove sorvel-a"), "ok");
    EXPECT_TRUE(test::wait_until([&] { return listens(spaces, "a", 4997) && listens(spaces, "a", 4999); }, long_wait));
}

} // namespace
} // namespace vesk
