// The example project end to end: scripts/make_example.sh makes its pictures and its show (through
// tools/make_example_show), the real server plays it on a private X display with its own home, key store and
// ports, the test grabs the output window with ImageMagick's "import" and holds it against numpy's composition
// of the same pictures (compose_reference.py), then stops the server with Ctrl-C (SIGINT) as a user would.
#include "tests/products/sorvel/xvfb_display.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr int canvas_width = 640;
constexpr int canvas_height = 360;
// Against numpy, which composes as GL does on an 8-bit target (compose_reference.py): no channel value more
// than 2/255 off.
constexpr int allowed_error = 2;

// One run of the server with its standard output and error in files.
class server_run {
public:
    server_run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const std::string& output_prefix)
        : output_(output_prefix + ".out"), error_(output_prefix + ".err")
    {
        std::vector<std::string> args{SORVEL_BINARY};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env(environment);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& own : environment)
                replaced = replaced || own.compare(0, own.find('=') + 1, entry, 0, own.find('=') + 1) == 0;
            if (!replaced)
                env.push_back(entry);
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(error_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
                ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out);
        ::close(err);
    }
    ~server_run()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    server_run(const server_run&) = delete;
    server_run& operator=(const server_run&) = delete;

    void signal(int number) const { ::kill(pid_, number); }
    bool ended()
    {
        if (!exited_)
            exited_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
        return exited_;
    }
    bool wait_end()
    {
        return test::wait_until([this] { return ended(); }, std::chrono::seconds(60));
    }
    std::string how_it_ended() const
    {
        if (!exited_)
            return "still running";
        return WIFEXITED(status_) ? "exit code " + std::to_string(WEXITSTATUS(status_))
                                  : "signal " + std::to_string(WTERMSIG(status_));
    }
    int exit_code() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    std::string output() const { return test::read_file(output_); }
    std::string error() const { return test::read_file(error_); }

private:
    std::string output_;
    std::string error_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string all_logs(const fs::path& logs)
{
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logs, ec))
        text += test::read_file(entry.path().string());
    return text;
}

// The viewable top-level windows of the display named "Sorvel", with their sizes ("WxH"), by window id.
std::map<std::string, std::string> shown_server_windows(const std::string& display)
{
    std::map<std::string, std::string> windows;
    const std::string tree = test::command_output("DISPLAY=" + display + " xwininfo -root -children 2>/dev/null");
    const std::regex child(R"re(^\s*(0x[0-9a-f]+) "Sorvel":)re");
    for (const auto& line : lines_of(tree)) {
        std::smatch match;
        if (!std::regex_search(line, match, child))
            continue;
        const std::string info =
            test::command_output("DISPLAY=" + display + " xwininfo -id " + match[1].str() + " 2>/dev/null");
        std::smatch width, height;
        if (info.find("Map State: IsViewable") == std::string::npos ||
            !std::regex_search(info, width, std::regex(R"(Width: (\d+))")) ||
            !std::regex_search(info, height, std::regex(R"(Height: (\d+))")))
            continue;
        windows[match[1].str()] = width[1].str() + "x" + height[1].str();
    }
    return windows;
}

TEST(example_show, the_server_shows_the_composed_layers_as_numpy_composes_them_and_stops_on_ctrl_c)
{
    VESK_REQUIRE_TOOL(test::missing_program("Xvfb", "xvfb"));
    VESK_REQUIRE_TOOL(test::missing_program("convert", "imagemagick"));
    VESK_REQUIRE_TOOL(test::missing_program("import", "imagemagick"));
    VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    VESK_REQUIRE_TOOL(test::missing_program("xwininfo", "x11-utils"));
    VESK_REQUIRE_TOOL(test::missing_python_module("numpy", "python3-numpy"));
    test::xvfb_display display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    test::temp_dir dir;

    // The example exactly as a fresh machine gets it: the script's pictures, the tool's show.
    const fs::path project = dir.path() / "four_layers";
    const std::string make = "MAKE_EXAMPLE_SHOW=" MAKE_EXAMPLE_SHOW " " VESK_SOURCE_ROOT "/scripts/make_example.sh " +
                             project.string() + " >" + dir.file("make.out") + " 2>&1";
    ASSERT_EQ(test::run_command(make), 0) << test::read_file(dir.file("make.out"));
    ASSERT_TRUE(fs::is_regular_file(project / "config/default_save.sdx")) << test::read_file(dir.file("make.out"));

    // A home, lock folder, key store (ports of this test) and display of its own.
    std::string keys =
        "<registry>\n  <key root=\"HKEY_LOCAL_MACHINE\" name=\"Software\\Qel\\software\\sorvel\\Ports\">\n";
    for (const char* name : {"cluster_udp_port", "tcp_port", "udp_port", "first_tcp_port", "show_control_port",
                             "hovrane_port", "hovrane_reply_port", "log_port", "remote_port", "network_log_port"})
        keys += "    <value name=\"" + std::string(name) + "\" type=\"dword\">" + std::to_string(test::free_port()) +
                "</value>\n";
    keys += "  </key>\n</registry>\n";
    fs::create_directories(dir.path() / "config_home/vesk");
    fs::create_directories(dir.path() / "run");
    test::write_file(dir.file("config_home/vesk/registry.xml"), keys);
    const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + dir.file("run"), "HOME=" + dir.path().string(),
                                                  "XDG_CONFIG_HOME=" + dir.file("config_home"),
                                                  "DISPLAY=" + display.name()};

    server_run server({"-project", project.string(), "-no_splash", "-subnet", "127.0.0.0"}, environment,
                      dir.file("server"));
    // The output window: the server's one window, the canvas's size.
    std::string window;
    const std::string size = std::to_string(canvas_width) + "x" + std::to_string(canvas_height);
    test::wait_until(
        [&] {
            for (const auto& [id, shown] : shown_server_windows(display.name()))
                if (shown == size)
                    window = id;
            return !window.empty() || server.ended();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(200));
    ASSERT_FALSE(window.empty()) << "no " << size << " \"Sorvel\" window (" << server.how_it_ended() << ")\n"
                                 << test::command_output("DISPLAY=" + display.name() + " xwininfo -root -tree")
                                 << server.error();

    // The windows fade in over the first second and the pictures load on the preload thread: the grab is
    // taken again until it matches or a generous time has passed; the last comparison is the one reported.
    const std::string grab = dir.file("grab.rgb");
    const std::string compare = "/usr/bin/python3 " VESK_EXAMPLE_TEST_DIR "/compose_reference.py " + project.string() +
                                " " + grab + " " + std::to_string(canvas_width) + " " + std::to_string(canvas_height);
    std::string verdict;
    int error = 255;
    test::wait_until(
        [&] {
            if (test::run_command("DISPLAY=" + display.name() + " import -window " + window + " -depth 8 rgb:" + grab +
                                  " 2>/dev/null") != 0)
                return server.ended();
            verdict = test::command_output(compare);
            std::smatch found;
            if (std::regex_search(verdict, found, std::regex(R"(max_error (\d+))")))
                error = std::stoi(found[1].str());
            return error <= allowed_error || server.ended();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(500));
    EXPECT_LE(error, allowed_error) << verdict << "\n" << server.error();
    std::printf("example project against numpy: %s", verdict.c_str());

    // Ctrl-C: the orderly shutdown, its lines in order and "quit - done" last.
    server.signal(SIGINT);
    ASSERT_TRUE(server.wait_end());
    EXPECT_EQ(server.exit_code(), 0) << server.how_it_ended() << "\n" << server.error();
    const auto output = lines_of(server.output());
    size_t at = 0;
    for (const char* line : {"~application() duration : ", "Singleton - color_correction_interface - destruction",
                             "Releasing Automation Plugins", "Sorvel - quit - done"}) {
        while (at < output.size() && output[at].rfind(line, 0) != 0)
            ++at;
        ASSERT_LT(at, output.size()) << "missing or out of order: " << line << "\n" << server.output();
    }
    EXPECT_EQ(output.back(), "Sorvel - quit - done");
    const std::string logs = all_logs(project / "logs");
    EXPECT_NE(logs.find(" is shutting down"), std::string::npos) << logs;
    // The exit save keeps the show: the sequence and its four pictures are still in the project.
    const std::string saved = test::read_file((project / "config/default_save.sdx").string());
    for (const char* picture : {"dusk.png", "glow.png", "sweep.tiff", "ripple.png"})
        EXPECT_NE(saved.find(picture), std::string::npos) << picture;
}

} // namespace
} // namespace vesk
