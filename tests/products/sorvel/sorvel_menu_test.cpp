// The real server's menu bar and status bar driven with the mouse on a private X display (xdotool), its effects
// read from outside (ImageMagick's import and compare, the saved layout file): an entry chosen from a drop-down
// raises its command and shows its window, the entry's check mark follows, and choosing it again while the
// window is in front hides it; a window opened from the status bar and dragged is saved by a remote request and
// by the exit save, and a restart shows it where it was left.
//
// Positions: the menu bar's titles are 120 pixels wide from the window's left edge and 18 high; the entries
// of a drop-down are 18 pixels apart below it (the toolkit's sizes with the project's fonts).
#include "tests/products/sorvel/xvfb_display.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk {
namespace sorvel_menu_test_detail {

namespace fs = std::filesystem;

using ::vesk::test::free_port;

class sorvel_menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_TOOL(test::missing_program("Xvfb", "xvfb"));
        VESK_REQUIRE_TOOL(test::missing_program("xdotool", "xdotool"));
        VESK_REQUIRE_TOOL(test::missing_program("import", "imagemagick"));
        display_ = std::make_unique<vesk::test::xvfb_display>();
        ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
        fs::create_directory(dir_.file("run"));
        fs::permissions(dir_.file("run"), fs::perms::owner_all);
        fs::create_directories(dir_.file("config_home") + "/vesk");
        std::string keys =
            "<registry>\n  <key root=\"HKEY_LOCAL_MACHINE\" name=\"Software\\Qel\\software\\sorvel\\Ports\">\n";
        for (const char* name : {"cluster_udp_port", "tcp_port", "udp_port", "first_tcp_port", "show_control_port",
                                 "hovrane_port", "hovrane_reply_port", "log_port", "remote_port", "network_log_port"}) {
            const int port = free_port();
            if (std::string(name) == "remote_port")
                remote_port_ = port;
            keys +=
                "    <value name=\"" + std::string(name) + "\" type=\"dword\">" + std::to_string(port) + "</value>\n";
        }
        keys += "  </key>\n</registry>\n";
        test::write_file(dir_.file("config_home") + "/vesk/registry.xml", keys);
        start();
    }
    void TearDown() override { stop(); }

    // SIGTERM, then the exit code (-1 when it ended otherwise or had to be killed).
    int stop()
    {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const bool ended = test::wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                                            std::chrono::seconds(60), std::chrono::milliseconds(50));
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void start()
    {
        std::vector<std::string> args{SORVEL_BINARY, "-project", project().string()};
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + dir_.file("run"), "HOME=" + dir_.path().string(),
                                     "XDG_CONFIG_HOME=" + dir_.file("config_home"), "DISPLAY=" + display_->name()};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            if (name != "XDG_RUNTIME_DIR=" && name != "HOME=" && name != "XDG_CONFIG_HOME=" && name != "DISPLAY=")
                env.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string output = dir_.file("server.out");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }

    fs::path project() const { return dir_.path() / "show"; }
    std::string logs() const
    {
        std::string text;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(project() / "logs", ec))
            text += test::read_file(entry.path().string());
        return text;
    }
    // Waits for the runs-th "running" line of the project's logs (false when the server ended first).
    bool wait_running(size_t runs = 1)
    {
        const std::string running = " : Sorvel is running in the project folder ";
        return test::wait_until(
            [&] {
                const std::string text = logs();
                size_t found = 0;
                for (size_t at = text.find(running); at != std::string::npos; at = text.find(running, at + 1))
                    ++found;
                return found >= runs || ::waitpid(pid_, nullptr, WNOHANG) == pid_;
            },
            std::chrono::seconds(90), std::chrono::milliseconds(100));
    }

    std::string x(const std::string& command) const
    {
        return test::command_output("DISPLAY=" + display_->name() + " " + command + " 2>&1");
    }
    // Lets a few frames draw what the last input changed.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); }
    // The screen's rectangle as a PNG file of the test's folder.
    std::string shot(const std::string& name, int width, int height, int left, int top) const
    {
        const std::string path = dir_.file(name + ".png");
        x("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" +
          std::to_string(left) + "+" + std::to_string(top) + " +repage " + path);
        return path;
    }
    // How many pixels of two pictures differ by more than a fifth of the colour range (the drop-downs are
    // drawn a little translucent over windows whose content moves).
    long differing(const std::string& a, const std::string& b) const
    {
        const std::string counted = test::command_output("compare -fuzz 20% -metric AE " + a + " " + b + " null: 2>&1");
        try {
            return std::stol(counted);
        } catch (const std::exception&) {
            ADD_FAILURE() << "compare said: " << counted;
            return -1;
        }
    }

    test::temp_dir dir_;
    std::unique_ptr<vesk::test::xvfb_display> display_;
    pid_t pid_ = -1;
    int remote_port_ = -1;
};

// "System" is the second title; "Network Monitor" its sixth entry. The window opens at (40, 40), over the
// Logs window's title bar.
constexpr int system_title_x = 182;
constexpr int title_y = 9;
constexpr int network_monitor_y = 118;

TEST_F(sorvel_menu, an_entry_shows_its_window_ticks_it_and_hides_it_when_in_front)
{
    ASSERT_TRUE(wait_running()) << test::read_file(dir_.file("server.out"));
    ASSERT_FALSE(x("xdotool search --name '^Sorvel$'").empty());
    settle();
    settle();
    const auto title_bar = [this](const std::string& name) { return shot(name, 140, 16, 40, 40); };
    const auto entry_row = [this](const std::string& name) { return shot(name, 118, 16, 123, network_monitor_y - 8); };
    const std::string press_system =
        "xdotool mousemove " + std::to_string(system_title_x) + " " + std::to_string(title_y) + " mousedown 1";
    const std::string release_on_entry = "xdotool mousemove " + std::to_string(system_title_x) + " 60 sleep 0.2 " +
                                         "mousemove " + std::to_string(system_title_x + 1) + " " +
                                         std::to_string(network_monitor_y) + " sleep 0.2 mouseup 1 " +
                                         "sleep 0.2 mousemove 1500 900";

    const std::string closed = title_bar("closed");
    x(press_system);
    settle();
    const std::string unticked = entry_row("unticked");
    x(release_on_entry);
    settle();
    // The window came up.
    const std::string opened = title_bar("opened");
    EXPECT_GT(differing(closed, opened), 50);

    // Its entry is ticked now; chosen again (the window is in front) it hides the window.
    x(press_system);
    settle();
    const std::string ticked = entry_row("ticked");
    EXPECT_GT(differing(unticked, ticked), 100);
    x(release_on_entry);
    settle();
    const std::string closed_again = title_bar("closed_again");
    EXPECT_GT(differing(opened, closed_again), 50);
    x(press_system);
    settle();
    EXPECT_LT(differing(unticked, entry_row("unticked_again")), 20);
    // Hidden, the entry shows it again (the Logs window behind has lost the focus meanwhile, so the window
    // is compared with itself).
    x(release_on_entry);
    settle();
    EXPECT_LT(differing(opened, title_bar("opened_again")), 20);
}

// The Logs window: at (40, 40) (its title bar 12 high) when the server starts, shown there because the
// start logs errors (no syslog here). A double click on the status bar at the bottom shows or hides it.
constexpr int logs_title_x = 400;
constexpr int logs_title_y = 47;
constexpr int status_bar_x = 300;
constexpr int status_bar_y = 1072;

// The Logs window's position in the saved layout (its workspace entry), or {-1, -1}.
std::pair<int, int> saved_logs_position(const std::string& layout)
{
    std::smatch match;
    if (!std::regex_search(layout, match, std::regex(R"(<widget_pos> 120237000 (-?\d+) (-?\d+) </widget_pos>)")))
        return {-1, -1};
    return {std::stoi(match[1]), std::stoi(match[2])};
}

TEST_F(sorvel_menu, a_window_opened_from_the_status_bar_and_dragged_is_saved_and_found_there_after_a_restart)
{
    VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
    ASSERT_TRUE(wait_running()) << test::read_file(dir_.file("server.out"));
    settle();
    settle();
    const auto title_bar = [this](const std::string& name, int left, int top) {
        return shot(name, 200, 8, left + 20, top + 2);
    };
    const auto double_click_status_bar = [this] {
        x("xdotool mousemove " + std::to_string(status_bar_x) + " " + std::to_string(status_bar_y) +
          " click --repeat 2 --delay 80 1 sleep 0.2 mousemove 1500 900");
        settle();
    };
    const auto drag = [this](int from_x, int from_y, int to_x, int to_y) {
        x("xdotool mousemove " + std::to_string(from_x) + " " + std::to_string(from_y) + " mousedown 1 sleep 0.2 " +
          "mousemove " + std::to_string((from_x + to_x) / 2) + " " + std::to_string((from_y + to_y) / 2) +
          " sleep 0.2 mousemove " + std::to_string(to_x) + " " + std::to_string(to_y) +
          " sleep 0.3 mouseup 1 sleep 0.2 mousemove 1500 900");
        settle();
    };

    // The status bar hides the window and opens it again.
    const std::string shown = title_bar("shown", 40, 40);
    double_click_status_bar();
    const std::string hidden = title_bar("hidden", 40, 40);
    EXPECT_GT(differing(shown, hidden), 500);
    double_click_status_bar();
    EXPECT_LT(differing(shown, title_bar("opened", 40, 40)), 50);

    // Dragged by its title bar, then saved by a remote client's request.
    const fs::path layout = project() / "config/default_save.uuc";
    ASSERT_FALSE(fs::exists(layout));
    drag(logs_title_x, logs_title_y, logs_title_x + 600, logs_title_y + 500);
    test::write_file(dir_.file("save.py"),
                     "import socket, sys\n"
                     "token = 'LNSP_5273T02O_35T9_32IR_3423_9R6R6LPQ15EI'\n"
                     "s = socket.create_connection(('127.0.0.1', " +
                         std::to_string(remote_port_) +
                         "))\n"
                         "s.sendall(('<event> <vglui_event> <vglui_type> 2 </vglui_type> <vglui_id> 130001007 '\n"
                         "           '</vglui_id> <vglui_event_type> 0 </vglui_event_type> </vglui_event>' + token\n"
                         "           + '</get_media_list>' + token).encode())\n"
                         "s.settimeout(30)\n"
                         "sys.stdout.write(s.recv(65536).decode(errors='replace'))\n");
    // The reply to the request after the save tells that the save is done.
    EXPECT_NE(x("python3 " + dir_.file("save.py")).find("<media_list>"), std::string::npos);
    ASSERT_TRUE(test::wait_until([&] { return saved_logs_position(test::read_file(layout.string())).first >= 0; },
                                 std::chrono::seconds(30), std::chrono::milliseconds(100)));
    EXPECT_TRUE(fs::is_regular_file(project() / "config/default_save.sdx"));
    const auto remote_saved = saved_logs_position(test::read_file(layout.string()));

    // Dragged once more; only the exit save on SIGTERM keeps this place.
    drag(logs_title_x + 600, logs_title_y + 500, logs_title_x + 300, logs_title_y + 300);
    const int left = remote_saved.first - 300;
    const int top = remote_saved.second - 200;
    const std::string dragged = title_bar("dragged", left, top);
    EXPECT_GT(differing(hidden, dragged), 500);
    EXPECT_EQ(stop(), 0);
    const std::string output = test::read_file(dir_.file("server.out"));
    size_t at = 0;
    for (const char* line :
         {"\n~application() duration : ", "\nReleasing Automation Plugins\n", "\nSorvel - quit - done\n"}) {
        at = output.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << output;
    }
    EXPECT_EQ(output.substr(output.size() - 21), "Sorvel - quit - done\n");
    EXPECT_EQ(saved_logs_position(test::read_file(layout.string())), std::make_pair(left, top));

    // The restart finds the project and shows the window where it was left.
    start();
    ASSERT_TRUE(wait_running(2)) << test::read_file(dir_.file("server.out"));
    settle();
    settle();
    const std::string text = logs();
    EXPECT_EQ(text.find("No default project", text.find("No default project") + 1), std::string::npos) << text;
    EXPECT_LT(differing(dragged, title_bar("restarted", left, top)), 50);
    EXPECT_GT(differing(shown, title_bar("old_place", 40, 40)), 500);
}

} // namespace sorvel_menu_test_detail
} // namespace vesk
