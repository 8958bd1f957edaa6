// Starts the real server binary on a private X display, with its own home, configuration, lock folder,
// project folder and ports, then stops it as a user would; and starts it as users and attackers would get it
// wrong: a second instance, bad arguments, unusable folders, a damaged default project, a full disk, broken
// pipes, a fault.
//
// Exit codes (products/sorvel/app/exit_codes.h): 0 quit or "-help", 2 command line or start-up error,
// 3 another instance, 4 fatal.
#include "tests/products/sorvel/xvfb_display.h"
#include "tests/support/network_namespace.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr auto generous_wait = std::chrono::seconds(60);

bool wait_until(const std::function<bool()>& condition)
{
    return ::vesk::test::wait_until(condition, generous_wait, std::chrono::milliseconds(20));
}

// How a run of the server is started: its arguments and environment, and what its process does just before
// it becomes the server (a umask, a private mount, another user id). That step runs in the forked child
// and ends it with code 77 when it cannot be done here (the test is then skipped).
struct run_settings {
    run_settings(std::vector<std::string> arguments_, std::vector<std::string> environment_, std::string output_prefix_,
                 std::function<bool()> in_child_ = {})
        : arguments(std::move(arguments_)), environment(std::move(environment_)),
          output_prefix(std::move(output_prefix_)), in_child(std::move(in_child_))
    {
    }
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // "NAME=value" entries over the test's own environment
    std::string output_prefix;            // standard output and error go to <prefix>.out and <prefix>.err
    std::function<bool()> in_child;       // false: cannot be done here
    bool output_to_pipe = false;          // standard output into a pipe the test reads (output_pipe())
};

constexpr int cannot_prepare = 77;

// One run of the server, its standard output and error in files (or its output in a pipe).
class server_process {
public:
    explicit server_process(const run_settings& settings)
        : output_(settings.output_prefix + ".out"), error_(settings.output_prefix + ".err")
    {
        std::vector<std::string> args{SORVEL_BINARY};
        args.insert(args.end(), settings.arguments.begin(), settings.arguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> env(settings.environment);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& own : settings.environment)
                replaced = replaced || own.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced)
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int pipe_fds[2] = {-1, -1};
        if (settings.output_to_pipe && ::pipe2(pipe_fds, O_CLOEXEC) != 0)
            return;
        const int out = settings.output_to_pipe
                            ? pipe_fds[1]
                            : ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(error_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
                ::_exit(127);
            if (settings.in_child && !settings.in_child())
                ::_exit(cannot_prepare);
            ::execve(args[0].c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        if (out >= 0)
            ::close(out);
        if (err >= 0)
            ::close(err);
        output_pipe_ = pipe_fds[0];
    }

    ~server_process()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_pipe_ >= 0)
            ::close(output_pipe_);
    }

    bool started() const { return pid_ > 0; }
    void signal(int number) { ::kill(pid_, number); }
    int output_pipe() const { return output_pipe_; }
    void close_output_pipe()
    {
        ::close(output_pipe_);
        output_pipe_ = -1;
    }

    // Waits (bounded) for the end; false when it did not end in time.
    bool wait_exit()
    {
        const bool ended = wait_until([this] {
            if (exited_)
                return true;
            exited_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
            return exited_;
        });
        return ended;
    }
    // True once it has ended (does not wait).
    bool wait_exit_now()
    {
        if (!exited_)
            exited_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
        return exited_;
    }
    bool exited_cleanly() const { return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
    int exit_code() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    // "exit code N" or "signal N", for messages.
    std::string how_it_ended() const
    {
        if (!exited_)
            return "still running";
        return WIFEXITED(status_) ? "exit code " + std::to_string(WEXITSTATUS(status_))
                                  : "signal " + std::to_string(WTERMSIG(status_));
    }
    std::string output() const { return test::read_file(output_); }
    std::string error() const { return test::read_file(error_); }

private:
    std::string output_;
    std::string error_;
    pid_t pid_ = -1;
    int output_pipe_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

std::string all_logs(const fs::path& logs)
{
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logs, ec))
        text += test::read_file(entry.path().string());
    return text;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// True when the log lines hold the texts in this order (other lines may stand between them).
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& texts)
{
    size_t next = 0;
    for (const auto& line : lines) {
        if (next < texts.size() && line.find(" : " + texts[next]) != std::string::npos &&
            line.size() == line.find(" : " + texts[next]) + 3 + texts[next].size())
            ++next;
    }
    return next == texts.size();
}

// The index of the first standard-output line that starts with the text, from `from` on; npos when none.
size_t find_line(const std::vector<std::string>& lines, const std::string& start, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].rfind(start, 0) == 0)
            return i;
    }
    return std::string::npos;
}

std::vector<std::string> files_of(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The named top-level windows of a display with their map state ("IsViewable", "IsUnMapped"), by name,
// read with xwininfo.
std::map<std::string, std::string> window_states(const std::string& display)
{
    std::map<std::string, std::string> states;
    const std::string tree = test::command_output("DISPLAY=" + display + " xwininfo -root -children 2>/dev/null");
    const std::regex child(R"re(^\s*(0x[0-9a-f]+) "([^"]+)":)re");
    for (const auto& line : lines_of(tree)) {
        std::smatch match;
        if (!std::regex_search(line, match, child))
            continue;
        const std::string info =
            test::command_output("DISPLAY=" + display + " xwininfo -id " + match[1].str() + " 2>/dev/null");
        const auto at = info.find("Map State: ");
        if (at != std::string::npos)
            states[match[2].str()] = info.substr(at + 11, info.find('\n', at) - at - 11);
    }
    return states;
}

// A datagram socket standing in for syslog: the server's event log writes to it (its key-store setting).
class syslog_listener {
public:
    explicit syslog_listener(const std::string& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || path.size() >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~syslog_listener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Everything received so far, one entry a line.
    const std::string& received()
    {
        char buffer[4096];
        for (ssize_t got; fd_ >= 0 && (got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;)
            text_ += std::string(buffer, static_cast<size_t>(got)) + "\n";
        return text_;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::string text_;
};

// A free TCP and UDP port of the loopback (both bound at once, then released).
int free_port()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (::bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                port = ntohs(address.sin_port);
            ::close(udp);
        }
        ::close(tcp);
        if (port > 0)
            return port;
    }
    return -1;
}

// The shutdown's standard-output lines, in their order.
const std::vector<std::string> shutdown_lines = {
    "Singleton - color_correction_interface - release cuda resources",
    "~application() duration : ",
    "Singleton - color_correction_interface - destruction",
    "Singleton - Varnix - destruction",
    "Singleton - Dravo - destruction",
    "Singleton - optitrack manager - unregister listener",
    "Singleton - input_device_manager - destruction",
    "Singleton - audio_analysis_interface - destruction",
    "Singleton - audio_device_manager - destruction",
    "Singleton - asio_driver_manager - destruction",
    "Singleton - artnet - destruction",
    "Singleton - midi_interface - destruction",
    "Singleton - matrix_switcher_device_manager - destruction",
    "Singleton - projector_device_manager - destruction",
    "Singleton - light_sensor_config - destruction",
    "Singleton - mappable_io_module_manager - destruction",
    "Releasing Automation Plugins",
    "Sorvel - quit - done",
};

class sorvel_server : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new vesk::test::xvfb_display(); }
    static void TearDownTestSuite()
    {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override
    {
        if (display_->name().empty())
            GTEST_SKIP() << test::missing_program("Xvfb", "xvfb");
        fs::create_directory(run_folder());
        fs::create_directories(config_folder() + "/vesk");
        registry_keys_ = "  <key root=\"HKEY_LOCAL_MACHINE\" name=\"Software\\Qel\\software\\sorvel\\Ports\">\n";
        for (const char* name : {"cluster_udp_port", "tcp_port", "udp_port", "first_tcp_port", "show_control_port",
                                 "hovrane_port", "hovrane_reply_port", "log_port", "remote_port", "network_log_port"})
            registry_keys_ += "    <value name=\"" + std::string(name) + "\" type=\"dword\">" +
                              std::to_string(free_port()) + "</value>\n";
        registry_keys_ += "  </key>\n";
        registry_keys_ += "  <key root=\"HKEY_LOCAL_MACHINE\" name=\"Software\\Qel\\software\\sorvel\\EventLog\">\n"
                          "    <value name=\"socket_path\" type=\"string\">" +
                          dir_.file("syslog") + "</value>\n  </key>\n";
        write_registry("");
        syslog_ = std::make_unique<syslog_listener>(dir_.file("syslog"));
    }

    // The key store of this test: the ports, and more keys when given.
    void write_registry(const std::string& more_keys)
    {
        test::write_file(config_folder() + "/vesk/registry.xml",
                         "<registry>\n" + registry_keys_ + more_keys + "</registry>\n");
    }

    std::string run_folder() const { return dir_.file("run"); }
    std::string config_folder() const { return dir_.file("config_home"); }
    // A lock folder, a configuration and a display of this test, so nothing meets what the user runs here.
    std::vector<std::string> environment() const
    {
        return {"XDG_RUNTIME_DIR=" + run_folder(), "HOME=" + dir_.path().string(), "XDG_CONFIG_HOME=" + config_folder(),
                "DISPLAY=" + display_->name()};
    }
    // Waits for the server's "running" log line in the project (the runs-th one, when the project has run
    // before); false when the server ended first.
    static bool wait_running(server_process& server, const fs::path& project, size_t runs = 1)
    {
        const std::string running = " : Sorvel is running in the project folder ";
        return wait_until([&] {
                   const std::string logs = all_logs(project / "logs");
                   size_t found = 0;
                   for (size_t at = logs.find(running); at != std::string::npos; at = logs.find(running, at + 1))
                       ++found;
                   return found >= runs || server.wait_exit_now();
               }) &&
               !server.wait_exit_now();
    }

    static inline vesk::test::xvfb_display* display_ = nullptr;
    test::temp_dir dir_;
    std::string registry_keys_;
    std::unique_ptr<syslog_listener> syslog_;
};

TEST_F(sorvel_server, starts_refuses_a_second_instance_with_3_and_stops_on_sigterm_in_order)
{
    const fs::path project = dir_.path() / "show";
    server_process server({{"-project", project.string()}, environment(), dir_.file("first")});
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(wait_running(server, project)) << server.how_it_ended() << "\n" << server.output() << server.error();
    for (const char* folder : {"config", "content", "logs", "models", "plugins", "tmp", "dravo", "monitoring"})
        EXPECT_TRUE(fs::is_directory(project / folder)) << folder;
    // A first start has no default project: it says so and runs as Display Master.
    EXPECT_NE(all_logs(project / "logs").find("No default project config/default_save.sdx yet"), std::string::npos);
    // Its windows on the display: the main window shown, the hidden "dummy" that shares its GL objects not.
    const auto windows = [this] { return window_states(display_->name()); };
    const auto shown = windows();
    EXPECT_EQ(shown.count("Sorvel"), 1u) << server.output();
    EXPECT_EQ(shown.count("Sorvel") ? shown.at("Sorvel") : "", "IsViewable");
    EXPECT_EQ(shown.count("dummy") ? shown.at("dummy") : "", "IsUnMapped");

    // A refused second instance checks the guard before anything else: it makes no folder, no log file and no
    // window, neither in a project of its own nor in the running one.
    const auto before = files_of(project);
    const fs::path other = dir_.path() / "other_show";
    for (const auto& second_project : {other, project}) {
        server_process second({{"-project", second_project.string()}, environment(), dir_.file("second")});
        ASSERT_TRUE(second.started());
        ASSERT_TRUE(second.wait_exit());
        EXPECT_EQ(second.exit_code(), 3) << second.how_it_ended();
        EXPECT_NE(second.error().find("Another instance of Sorvel is already running, please close/kill it first."),
                  std::string::npos)
            << second.error();
        EXPECT_EQ(second.output().find("Aero state was"), std::string::npos) << second.output();
    }
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(files_of(project), before);
    EXPECT_EQ(windows(), shown);

    server.signal(SIGTERM);
    ASSERT_TRUE(server.wait_exit());
    EXPECT_EQ(server.exit_code(), 0) << server.how_it_ended() << "\n" << server.error();

    // Standard output: the shutdown lines in their order, "quit - done" last.
    const auto output = lines_of(server.output());
    size_t at = 0;
    for (const auto& line : shutdown_lines) {
        at = find_line(output, line, at);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << server.output();
    }
    EXPECT_EQ(output.back(), "Sorvel - quit - done");

    // The log: its lines in order, every line in the log format.
    std::string first_log;
    for (const auto& entry : fs::directory_iterator(project / "logs")) {
        const auto text = test::read_file(entry.path().string());
        if (text.find(" : Sorvel is running in the project folder ") != std::string::npos)
            first_log = text;
    }
    const auto lines = lines_of(first_log);
    EXPECT_TRUE(
        in_order(lines, {"Sorvel 10.3.9639", "Beginning of log file.", "Sorvel 10.3.9639 is starting",
                         "Sorvel is running in the project folder " + project.string() + "/ (from the command line)",
                         "Sorvel 10.3.9639 is shutting down"}))
        << first_log;
    const std::regex line_format(
        R"(\[global[^\]]*\] - (INFO|WARNING|ERROR|ANDROID) - \d{4}/\d\d/\d\d - \d\d:\d\d:\d\d : .*)");
    // Every entry starts with its header; a message of several lines continues on the lines after it.
    for (const auto& line : lines) {
        if (!line.empty() && line[0] == '[') {
            EXPECT_TRUE(std::regex_match(line, line_format)) << line;
        }
    }

    // The start and the end in the event log, under the source "Sorvel".
    const std::string events = syslog_->received();
    const size_t started = events.find(" Sorvel[");
    EXPECT_NE(events.find("Sorvel 10.3.9639 is starting"), std::string::npos) << events;
    EXPECT_GT(events.find("Sorvel 10.3.9639 is shutting down"), events.find("Sorvel 10.3.9639 is starting")) << events;
    EXPECT_NE(started, std::string::npos) << events;

    // The exit saved the default project; the temporary folder this run made is gone.
    EXPECT_TRUE(fs::is_regular_file(project / "config/default_save.sdx"));
    EXPECT_FALSE(fs::exists(project / "tmp"));
}

TEST_F(sorvel_server, a_restart_loads_the_saved_project_and_keeps_a_temporary_folder_it_did_not_make)
{
    const fs::path project = dir_.path() / "show";
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            fs::create_directories(project / "tmp");
            test::write_file((project / "tmp/user_file").string(), "kept");
        }
        server_process server({{"-project", project.string(), "-no_splash"}, environment(), dir_.file("restart")});
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(wait_running(server, project, run + 1)) << server.how_it_ended() << "\n" << server.error();
        server.signal(SIGINT);
        ASSERT_TRUE(server.wait_exit());
        EXPECT_EQ(server.exit_code(), 0) << server.how_it_ended() << "\n" << server.error();
    }
    EXPECT_EQ(test::read_file((project / "tmp/user_file").string()), "kept");
    const std::string logs = all_logs(project / "logs");
    // Only the first run found no project.
    const size_t first = logs.find("No default project");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(logs.find("No default project", first + 1), std::string::npos);
}

// Without "-project" the key store chooses the folder, else the folder the server starts in.
TEST_F(sorvel_server, the_project_folder_comes_from_the_command_line_the_key_store_or_the_launch_folder)
{
    const std::string launch = dir_.file("launch");
    fs::create_directories(launch);
    const std::string projects = dir_.file("projects");
    const std::string key_store = "  <key root=\"HKEY_LOCAL_MACHINE\" name=\"Software\\Qel\\software\\sorvel\">\n"
                                  "    <value name=\"ProjectsDir\" type=\"string\">" +
                                  projects +
                                  "</value>\n"
                                  "    <value name=\"CurrentProject\" type=\"string\">tour</value>\n"
                                  "  </key>\n";
    struct folder_case {
        const char* label;
        std::vector<std::string> arguments;
        std::string keys;
        std::string folder;
        const char* origin;
    };
    const folder_case cases[] = {
        {"nothing set: the launch folder", {}, "", launch, "the launch folder"},
        {"the key store", {}, key_store, projects + "/tour", "the key store"},
        {"-project wins over the key store",
         {"-project", dir_.file("explicit")},
         key_store,
         dir_.file("explicit"),
         "the command line"},
    };
    for (const auto& c : cases) {
        write_registry(c.keys);
        auto arguments = c.arguments;
        arguments.push_back("-no_splash");
        server_process server(
            {arguments, environment(), dir_.file("folder"), [&launch] { return ::chdir(launch.c_str()) == 0; }});
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(wait_running(server, c.folder)) << c.label << ": " << server.how_it_ended() << "\n"
                                                    << server.error();
        EXPECT_NE(all_logs(fs::path(c.folder) / "logs")
                      .find(" : Sorvel is running in the project folder " + c.folder + "/ (from " + c.origin + ")\n"),
                  std::string::npos)
            << c.label;
        server.signal(SIGINT);
        ASSERT_TRUE(server.wait_exit());
        EXPECT_EQ(server.exit_code(), 0) << c.label << ": " << server.how_it_ended() << "\n" << server.error();
    }
}

// A default project that cannot be read is refused with its file and cause; the server runs empty and leaves
// the file as it was: the exit save must not replace it.
TEST_F(sorvel_server, a_damaged_default_project_is_refused_and_left_byte_for_byte)
{
    const std::string magic = "F2939F2F-B7F6-4AAF-B9D1-DAC84C6A6696";
    struct damage_case {
        const char* label;
        std::string content;
    };
    const damage_case cases[] = {
        {"the text ends inside <data>", magic + "\n<data>\n<data_settings>\n<autosave_enable>\n1\n"},
        {"no <data> at all", magic + "\n<something_else>\n1\n</something_else>\n" + magic + "\n"},
        {"binary bytes", std::string("\x78\x9c\x01\x02\x03\xff\xfe", 7)},
    };
    for (const auto& c : cases) {
        const fs::path project = dir_.path() / "damaged";
        fs::remove_all(project);
        fs::create_directories(project / "config");
        const std::string file = (project / "config/default_save.sdx").string();
        test::write_file(file, c.content);
        server_process server({{"-project", project.string(), "-no_splash"}, environment(), dir_.file("damaged")});
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(wait_running(server, project)) << c.label << ": " << server.how_it_ended() << "\n"
                                                   << server.error();
        const std::string logs = all_logs(project / "logs");
        EXPECT_NE(logs.find("config/default_save.sdx"), std::string::npos) << c.label << "\n" << logs;
        EXPECT_NE(logs.find("ERROR"), std::string::npos) << c.label << "\n" << logs;
        EXPECT_NE(logs.find(" : The default project config/default_save.sdx was refused: this server runs an empty "
                            "project as Display Master"),
                  std::string::npos)
            << c.label;
        // The UI shows, so the user can act.
        const auto shown = window_states(display_->name());
        EXPECT_EQ(shown.count("Sorvel") ? shown.at("Sorvel") : "", "IsViewable") << c.label;
        server.signal(SIGTERM);
        ASSERT_TRUE(server.wait_exit());
        EXPECT_EQ(server.exit_code(), 0) << c.label << ": " << server.how_it_ended() << "\n" << server.error();
        EXPECT_EQ(test::read_file(file), c.content) << c.label;
    }
}

TEST_F(sorvel_server, a_fault_leaves_a_crash_report_and_ends_with_4)
{
    const fs::path project = dir_.path() / "show";
    server_process server({{"-project", project.string(), "-no_splash"}, environment(), dir_.file("fault")});
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(wait_running(server, project)) << server.how_it_ended() << "\n" << server.error();
    server.signal(SIGSEGV);
    ASSERT_TRUE(server.wait_exit());
    EXPECT_EQ(server.exit_code(), 4) << server.how_it_ended() << "\n" << server.error();
    std::string report;
    std::string report_name;
    for (const auto& entry : fs::directory_iterator(project)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("qel_report_Sorvel 10.3.9639_", 0) == 0) {
            report_name = entry.path().string();
            report = test::read_file(report_name);
        }
    }
    ASSERT_FALSE(report.empty()) << server.error();
    EXPECT_NE(report.find("\nException : Access violation reading 0x0\nException Code : 0xc0000005"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\nBacktrace :\n"), std::string::npos) << report;
    EXPECT_NE(server.error().find("Crash report: " + report_name), std::string::npos) << server.error();
    const std::string logs = all_logs(project / "logs");
    EXPECT_NE(logs.find(" : Now Exiting\n"), std::string::npos) << logs;
}

// The usage text's first line.
constexpr const char* usage_start = "Sorvel optional arguments usage : \n";

TEST_F(sorvel_server, bad_command_lines_print_the_usage_and_start_nothing)
{
    struct command_case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string error; // on standard error, before the usage; "" for -help (usage on standard output)
    };
    const command_case cases[] = {
        {{"-project"}, 2, "-project is missing its folder"},
        {{"-project", ""}, 2, "-project was given an empty folder name"},
        {{"-no_gui", "-frobnicate"}, 2, "Sorvel does not know the argument \"-frobnicate\"."},
        {{"--help"}, 2, "Sorvel does not know the argument \"--help\"."},
        {{"-gl_version"}, 2, "-gl_version is missing an argument.\nExpecting something like '-gl_version 4.6'."},
        {{"-gl_version", "four"}, 2, "Wrong format for -gl_version option: four\n"},
        {{"-help"}, 0, ""},
        {{"-no_splash", "-help"}, 0, ""},
    };
    for (const auto& c : cases) {
        const std::string label = c.arguments.back();
        server_process server(
            {c.arguments, environment(), dir_.file("usage"), [this] { return ::chdir(dir_.path().c_str()) == 0; }});
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(server.wait_exit()) << label;
        EXPECT_EQ(server.exit_code(), c.exit_code) << label << ": " << server.how_it_ended();
        if (c.error.empty()) {
            EXPECT_NE(server.output().find(usage_start), std::string::npos) << server.output();
            EXPECT_NE(server.output().find("-help \t\t\t show this help and exit\n"), std::string::npos);
        } else {
            EXPECT_NE(server.error().find(c.error), std::string::npos) << label << ": " << server.error();
            EXPECT_NE(server.error().find(usage_start), std::string::npos) << label << ": " << server.error();
        }
        // Nothing was made: no project folders in the launch folder, no lock file.
        EXPECT_FALSE(fs::exists(dir_.path() / "logs")) << label;
        EXPECT_TRUE(fs::is_empty(run_folder())) << label;
    }
}

// A project folder or a lock that cannot be used ends the start with code 2 and a message that says what
// failed and why; never an abort.
TEST_F(sorvel_server, start_up_errors_say_what_failed_and_end_with_code_2)
{
    const std::string long_name = dir_.file(std::string(300, 'a'));
    std::string long_path = dir_.path().string();
    while (long_path.size() < 5000)
        long_path += "/abcdefgh";
    test::write_file(dir_.file("a_file"), "");
    // A lock file that cannot be opened: something else (here a folder) sits under its name.
    const std::string blocked_run = dir_.file("blocked_run");
    fs::create_directories(blocked_run + "/vesk-{3029B792-E3A6-406F-81AC-DE37C562CEC0}.lock");

    struct start_case {
        std::string label;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string error;
    };
    const start_case cases[] = {
        {"a name longer than a file name may be", {"-project", long_name}, {}, "File name too long"},
        {"a path longer than a path may be", {"-project", long_path}, {}, "File name too long"},
        {"a missing parent",
         {"-project", dir_.file("missing/parent/show")},
         {},
         "cannot use the project folder " + dir_.file("missing/parent/show") + ": No such file or directory"},
        {"a file", {"-project", dir_.file("a_file")}, {}, "it exists and is not a folder"},
        {"a lock that cannot be opened",
         {"-project", dir_.file("show")},
         {"XDG_RUNTIME_DIR=" + blocked_run},
         "Sorvel cannot take its single-instance lock: the lock file " + blocked_run},
    };
    for (const auto& c : cases) {
        auto environment_of_case = c.environment;
        for (const auto& own : environment()) {
            if (own.rfind("XDG_RUNTIME_DIR=", 0) != 0 || environment_of_case.empty())
                environment_of_case.push_back(own);
        }
        server_process server({c.arguments, environment_of_case, dir_.file("start")});
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(server.wait_exit()) << c.label;
        EXPECT_EQ(server.exit_code(), 2) << c.label << ": " << server.how_it_ended() << "\n" << server.error();
        EXPECT_NE(server.error().find(c.error), std::string::npos) << c.label << ": " << server.error();
        EXPECT_EQ(server.error().find("already running"), std::string::npos) << c.label;
    }
    EXPECT_FALSE(fs::exists(dir_.file("missing")));
    EXPECT_FALSE(fs::exists(dir_.file("show"))) << "a server that cannot take its lock made its project";
}

// Steps that make the server's process another user (nobody), for the folders root may always write.
bool become_nobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
           ::setresuid(65534, 65534, 65534) == 0;
}

TEST_F(sorvel_server, folders_another_user_cannot_use_are_refused_with_their_reason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the server as another user";
    // The server runs as nobody: it must reach the test's folder and have a lock folder of its own.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const std::string nobody_run = dir_.file("nobody_run");
    fs::create_directory(nobody_run);
    ASSERT_EQ(::chown(nobody_run.c_str(), 65534, 65534), 0);
    // A folder nobody may not enter, and a project whose folders nobody may not write.
    fs::create_directory(dir_.file("closed"));
    fs::permissions(dir_.file("closed"), fs::perms::owner_all);
    fs::create_directories(dir_.file("read_only/logs"));

    struct user_case {
        std::string label;
        std::vector<std::string> arguments;
        std::string error;
    };
    const user_case cases[] = {
        {"a parent that cannot be searched",
         {"-project", dir_.file("closed/show")},
         "cannot use the project folder " + dir_.file("closed/show") + ": Permission denied"},
        {"a project whose log cannot be written",
         {"-project", dir_.file("read_only")},
         "Sorvel cannot write its log in " + dir_.file("read_only") + "/logs/: unable to open log file"},
    };
    for (const auto& c : cases) {
        server_process server(
            {c.arguments,
             {"XDG_RUNTIME_DIR=" + nobody_run, "HOME=" + dir_.path().string(), "XDG_CONFIG_HOME=" + config_folder()},
             dir_.file("nobody"),
             become_nobody});
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(server.wait_exit()) << c.label;
        if (server.exit_code() == cannot_prepare)
            GTEST_SKIP() << "cannot change the user id here";
        EXPECT_EQ(server.exit_code(), 2) << c.label << ": " << server.how_it_ended() << "\n" << server.error();
        EXPECT_NE(server.error().find(c.error), std::string::npos) << c.label << ": " << server.error();
    }
    EXPECT_TRUE(fs::is_empty(dir_.file("read_only/logs")));
}

TEST_F(sorvel_server, a_full_disk_at_start_is_refused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a small private disk (a tmpfs in a mount namespace)";
    const std::string disk = dir_.file("disk");
    fs::create_directory(disk);
    const std::string project = disk + "/show";
    // The tmpfs exists only in the server's own mount namespace; it is made full before the server starts.
    const auto full_disk = [&]() {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            return false;
        for (const char* folder :
             {"", "/config", "/content", "/logs", "/models", "/plugins", "/tmp", "/dravo", "/monitoring"})
            ::mkdir((project + folder).c_str(), 0755);
        const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        char block[4096] = {};
        while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
        return true;
    };
    server_process server({{"-project", project}, environment(), dir_.file("full"), full_disk});
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.wait_exit());
    if (server.exit_code() == cannot_prepare)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(server.exit_code(), 2) << server.how_it_ended() << "\n" << server.error();
    EXPECT_NE(server.error().find("Sorvel cannot write its log in " + project + "/logs/: unable to write log file"),
              std::string::npos)
        << server.error();
    EXPECT_NE(server.error().find("No space left on device"), std::string::npos) << server.error();
}

TEST_F(sorvel_server, a_reader_that_goes_away_and_sighup_end_in_an_orderly_shutdown)
{
    // Standard output into a pipe whose reader stops after 10 bytes (as "sorvel | head -c 10"); then a
    // stop request. The server must outlive the broken pipe and finish its log.
    {
        const fs::path project = dir_.path() / "piped";
        run_settings settings{{"-project", project.string(), "-no_splash"}, environment(), dir_.file("piped")};
        settings.output_to_pipe = true;
        server_process server(settings);
        ASSERT_TRUE(server.started());
        char head[10];
        size_t got = 0;
        while (got < sizeof head) {
            const ssize_t n = ::read(server.output_pipe(), head + got, sizeof head - got);
            ASSERT_GT(n, 0);
            got += static_cast<size_t>(n);
        }
        server.close_output_pipe();
        ASSERT_TRUE(wait_running(server, project)) << server.how_it_ended() << "\n" << server.error();
        server.signal(SIGTERM);
        ASSERT_TRUE(server.wait_exit());
        EXPECT_TRUE(server.exited_cleanly()) << server.how_it_ended() << "\n" << server.error();
        EXPECT_NE(all_logs(project / "logs").find(" : Sorvel 10.3.9639 is shutting down\n"), std::string::npos);
    }
    // A closed terminal (SIGHUP) ends it like SIGTERM. The options of a show's usual command line, those this
    // server does not act on included, are accepted.
    {
        const fs::path project = dir_.path() / "hung_up";
        server_process server({{"-no_splash",
                                "-keep_taskbar",
                                "-keep_aero",
                                "-no_gui",
                                "-si_silent",
                                "-max_exception",
                                "3",
                                "-thread_affinity",
                                "65",
                                "-no_camera_library",
                                "-subnet",
                                "127.0.0.0",
                                "-skip_apply_defaults",
                                "-gl_debug",
                                "-gl_no_debug",
                                "-gl_version",
                                "4.5",
                                "-project",
                                project.string(),
                                "-tests",
                                "-no_splash"},
                               environment(),
                               dir_.file("hung_up")});
        ASSERT_TRUE(server.started());
        ASSERT_TRUE(wait_running(server, project)) << server.how_it_ended() << "\n" << server.error();
        server.signal(SIGHUP);
        ASSERT_TRUE(server.wait_exit());
        EXPECT_TRUE(server.exited_cleanly()) << server.how_it_ended() << "\n" << server.error();
        EXPECT_NE(server.output().find("Sorvel - quit - done\n"), std::string::npos) << server.output();
        EXPECT_NE(all_logs(project / "logs").find(" : Sorvel 10.3.9639 is shutting down\n"), std::string::npos);
    }
}

TEST_F(sorvel_server, folders_are_0755_and_the_log_0644_under_umask_000)
{
    const fs::path project = dir_.path() / "open";
    server_process server({{"-project", project.string(), "-no_splash"}, environment(), dir_.file("umask"), [] {
                               ::umask(0);
                               return true;
                           }});
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(wait_running(server, project)) << server.how_it_ended() << "\n" << server.error();
    const auto mode = [](const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
    };
    EXPECT_EQ(mode(project), 0755);
    for (const char* folder : {"config", "content", "logs", "models", "plugins", "tmp", "dravo", "monitoring"})
        EXPECT_EQ(mode(project / folder), 0755) << folder;
    for (const auto& entry : fs::directory_iterator(project / "logs"))
        EXPECT_EQ(mode(entry.path()), 0644) << entry.path();
    server.signal(SIGTERM);
    ASSERT_TRUE(server.wait_exit());
    EXPECT_TRUE(server.exited_cleanly()) << server.how_it_ended();
}

// Show control against the real server in a network namespace of the test's own: python3, socat and nc as
// controllers (TCP lines and a datagram), python3 on the reply group, tshark on the namespace's loopback reading
// the reply datagrams on the wire. A row per command word and per malformed form; the maintenance word is configured in
// the key store and never appears in a log or a reply.
TEST_F(sorvel_server, show_control_answers_controllers_the_group_and_the_wire_and_keeps_the_maintenance_word_to_itself)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a network namespace";
    VESK_REQUIRE_TOOL(test::missing_program("tshark", "tshark"));
    VESK_REQUIRE_TOOL(test::missing_program("socat", "socat"));
    VESK_REQUIRE_TOOL(test::missing_program("nc", "netcat-openbsd"));
    test::namespace_set nets;
    ASSERT_TRUE(nets.add("sc")) << nets.reason();
    const std::string ns = nets.name("sc");
    // Multicast on the namespace's loopback, so that the reply group is reached and heard there.
    ASSERT_TRUE(nets.run("ip -n " + ns + " link set lo multicast on && ip -n " + ns + " route add 224.0.0.0/4 dev lo"))
        << nets.reason();

    std::smatch match;
    ASSERT_TRUE(std::regex_search(registry_keys_, match, std::regex("show_control_port\" type=\"dword\">(\\d+)<")));
    const std::string port = match[1];
    const std::string word = "0C5A7E21_9B3D_4F60_A8E2_51D7C90B3A4F";
    write_registry("  <key root=\"HKEY_LOCAL_MACHINE\" name=\"Software\\Qel\\software\\sorvel\\ShowControl\">\n"
                   "    <value name=\"maintenance_word\" type=\"string\">" +
                   word + "</value>\n  </key>\n");

    const auto in_ns = [&](std::vector<std::string> command) {
        command.insert(command.begin(), {"ip", "netns", "exec", ns});
        return command;
    };
    // tshark prints each reply's bytes in hex; a skipped reply-shaped probe tells when it captures.
    test::child_process wire(
        in_ns({"tshark", "-i", "lo", "-l", "-n", "-f", "udp dst port " + port, "-T", "fields", "-e", "data.data"}));
    const std::string probe = "<qel_response> PROBE </qel_response>";
    const auto hex = [](const std::string& text) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (const unsigned char c : text)
            out += {digits[c >> 4], digits[c & 15]};
        return out;
    };
    const auto send_probe = [&] {
        return nets.run("printf '%s' '" + probe + "' | ip netns exec " + ns + " nc -u -w0 127.0.0.1 " + port);
    };
    std::string line;
    ASSERT_TRUE(wait_until([&] { return send_probe() && wire.read_line(line, 200) && line == hex(probe); }))
        << "tshark never saw the probe";

    // python3 on the reply group.
    test::write_file(
        dir_.file("group.py"),
        "import socket, struct, sys\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
        "s.bind(('236.11.11.8', " +
            port +
            "))\n"
            "s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,\n"
            "             struct.pack('4s4s', socket.inet_aton('236.11.11.8'), socket.inet_aton('127.0.0.1')))\n"
            "print('ready', flush=True)\n"
            "while True:\n"
            "    print(s.recv(65536).decode(errors='replace'), flush=True)\n");
    test::child_process group(in_ns({"python3", dir_.file("group.py")}));
    ASSERT_TRUE(group.wait_line("ready", 10000));

    const fs::path project = dir_.path() / "show";
    server_process server({{"-project", project.string()}, environment(), dir_.file("sc"), [ns] {
                               const int fd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
                               return fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
                           }});
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(wait_running(server, project)) << server.how_it_ended() << "\n" << server.output() << server.error();

    // The rows: what a line sends and the reply it gets ("" for none).
    struct row {
        std::string line;
        std::string reply;
    };
    const std::vector<row> rows = {
        {"<sorvel> SET_LAYER 2 </sorvel>", "<sorvel_response> SET_LAYER 3 </sorvel_response>"},
        {"<sorvel> SET_TIME_SPEED 0.5 </sorvel>", "<sorvel_response> SET_TIME_SPEED 0.5 </sorvel_response>"},
        {"<sorvel> SET_TIME_NEXT </sorvel>", "<sorvel_response> SET_TIME_NEXT 0 </sorvel_response>"},
        {"<sorvel> SET_TIME_SEEK 120 </sorvel>", "<sorvel_response> SET_TIME_SEEK 120 </sorvel_response>"},
        {"<sorvel> SET_TIME_FR 1 </sorvel>", "<sorvel_response> SET_TIME_FR 0 </sorvel_response>"},
        {"<sorvel> SET_TIME_LTC 1 </sorvel>", "<sorvel_response> SET_TIME_LTC 0 </sorvel_response>"},
        {"<sorvel> MEDIA_OPACITY 0.25 </sorvel>", "<sorvel_response> MEDIA_OPACITY 0.25 </sorvel_response>"},
        {"<sorvel> MEDIA_MIX_MODE 2 </sorvel>", "<sorvel_response> MEDIA_MIX_MODE 0 </sorvel_response>"},
        {"<sorvel> MEDIA_FB 1 </sorvel>", "<sorvel_response> MEDIA_FB 0 </sorvel_response>"},
        {"<sorvel> MEDIA_POS 0.5 0.5 </sorvel>", ""},
        {"<sorvel> MEDIA_SIZE 1 1 </sorvel>", ""},
        {"<sorvel> SEL_MEDIA_TYPE 3 </sorvel>", "<sorvel_response> SEL_MEDIA_TYPE 0 </sorvel_response>"},
        {"<sorvel> SEL_MEDIA_TYPE 11 </sorvel>", ""},
        {"<sorvel> SEL_MEDIA_ID 4 </sorvel>", "<sorvel_response> SEL_MEDIA_ID 0 </sorvel_response>"},
        {"<sorvel> SEL_MEDIA_ID 2147483647 </sorvel>", ""},
        {"<sorvel> VIDEO_SPEED -2 </sorvel>", "<sorvel_response> VIDEO_SPEED -2 </sorvel_response>"},
        {"<sorvel> VIDEO_FR 0 </sorvel>", "<sorvel_response> VIDEO_FR 0 </sorvel_response>"},
        {"<sorvel> VIDEO_IN_TIME 1.5 </sorvel>", "<sorvel_response> VIDEO_IN_TIME 1.5 </sorvel_response>"},
        {"<sorvel> VIDEO_OUT_TIME 8 </sorvel>", "<sorvel_response> VIDEO_OUT_TIME 8 </sorvel_response>"},
        {"<sorvel> CUE_EXEC 1 </sorvel>", "<sorvel_response> CUE_EXEC 1 </sorvel_response>"},
        {"<sorvel> CUE_EXEC_ID 12 </sorvel>", "<sorvel_response> CUE_EXEC_ID 12 </sorvel_response>"},
        {"<sorvel_layer> 0 MEDIA_VOL 0.5 </sorvel_layer>", "<sorvel_response> MEDIA_VOL 50 </sorvel_response>"},
        {"<sorvel> " + word + " 10 </sorvel>", "<sorvel_response> MAINTENANCE 0 </sorvel_response>"},
        {"<sorvel> set_layer 1 </sorvel>", ""},
        {"<sorvel> SET_TIME_FR 1.5 </sorvel>", ""},
        {"<sorvel> SET_TIME_FR 99999999999999999999 </sorvel>", ""},
        {"SET_LAYER 1", ""},
        {"<sorvel_response> SET_LAYER 3 </sorvel_response>", ""},
        {"<qel> SET_TIME_PREV </qel>", "<qel_response> SET_TIME_PREV 0 </qel_response>"},
    };
    std::string lines;
    std::vector<std::string> expected;
    for (const row& r : rows) {
        lines += r.line + "\n";
        if (!r.reply.empty())
            expected.push_back(r.reply);
    }
    test::write_file(dir_.file("lines.txt"), lines);
    test::write_file(dir_.file("controller.py"), "import socket, sys\n"
                                                 "s = socket.create_connection(('127.0.0.1', " +
                                                     port +
                                                     "))\n"
                                                     "s.sendall(open(sys.argv[1], 'rb').read())\n"
                                                     "s.settimeout(20)\n"
                                                     "data = b''\n"
                                                     "while data.count(b'\\n') < int(sys.argv[2]):\n"
                                                     "    data += s.recv(65536)\n"
                                                     "sys.stdout.write(data.decode())\n");
    test::child_process controller(
        in_ns({"python3", dir_.file("controller.py"), dir_.file("lines.txt"), std::to_string(expected.size())}));
    std::vector<std::string> replies;
    while (replies.size() < expected.size() && controller.read_line(line, 30000))
        replies.push_back(line);
    EXPECT_EQ(replies, expected);

    // socat over TCP and nc as one datagram: each gets the same envelope's reply.
    const std::string socat_out = dir_.file("socat.out");
    ASSERT_TRUE(nets.run("(printf '<qel> SET_TIME_NEXT </qel>\\n'; sleep 3) | ip netns exec " + ns +
                         " socat -t 5 - TCP:127.0.0.1:" + port + " > " + socat_out));
    // (The server's keep-alive probes may come before or after the reply on the connection.)
    EXPECT_NE(test::read_file(socat_out).find("<qel_response> SET_TIME_NEXT 0 </qel_response>\n"), std::string::npos)
        << test::read_file(socat_out);
    expected.push_back("<qel_response> SET_TIME_NEXT 0 </qel_response>");
    ASSERT_TRUE(
        nets.run("printf '<sorvel> MEDIA_VOL 0.5 </murane>' | ip netns exec " + ns + " nc -u -w0 127.0.0.1 " + port));
    expected.push_back("<sorvel_response> MEDIA_VOL 50 </sorvel_response>");

    // The wire and the group carry every reply, in order (the probes aside).
    std::vector<std::string> on_wire;
    const auto is_reply = [&](const std::string& bytes) {
        return bytes != hex(probe) &&
               (bytes.rfind(hex("<sorvel_response> "), 0) == 0 || bytes.rfind(hex("<qel_response> "), 0) == 0);
    };
    // (The controllers' own datagrams to the port pass there too.)
    while (on_wire.size() < expected.size() && wire.read_line(line, 20000))
        if (is_reply(line))
            on_wire.push_back(line);
    std::vector<std::string> expected_hex;
    for (const std::string& reply : expected)
        expected_hex.push_back(hex(reply));
    EXPECT_EQ(on_wire, expected_hex);
    std::vector<std::string> heard;
    while (heard.size() < expected.size() && group.read_line(line, 20000))
        if (line != probe)
            heard.push_back(line);
    EXPECT_EQ(heard, expected);

    server.signal(SIGTERM);
    ASSERT_TRUE(server.wait_exit());
    const std::string logs = all_logs(project / "logs");
    // Each answered envelope is logged once; malformed forms warn; the word stays out of every log and file.
    size_t answered = 0;
    for (size_t at = logs.find("SHOW CONTROL : "); at != std::string::npos; at = logs.find("SHOW CONTROL : ", at + 1))
        ++answered;
    EXPECT_EQ(answered, expected.size());
    // (Warnings are limited to one per period: the first malformed line's is there.)
    EXPECT_NE(logs.find("Incorrect message received : <sorvel> SEL_MEDIA_ID 2147483647 </sorvel>"), std::string::npos);
    EXPECT_NE(logs.find("SHOW CONTROL : <sorvel> <maintenance word> 10 </sorvel>"), std::string::npos);
    EXPECT_EQ(logs.find(word), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(project)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(test::read_file(entry.path().string()).find(word), std::string::npos) << entry.path();
        }
    }
}

#ifdef HOVRANE_BINARY
// The Hovrane tool against the real server: our command-line tool asks for the program name and quits the
// server; python3 sends a command of an unknown type and a datagram whose binary length claims more than it
// holds. The tool is started with posix_spawn and an argument list.
TEST_F(sorvel_server, the_hovrane_tool_reads_the_program_name_and_quits_the_server)
{
    std::smatch match;
    ASSERT_TRUE(std::regex_search(registry_keys_, match, std::regex("\"hovrane_port\" type=\"dword\">(\\d+)<")));
    const std::string port = match[1];
    ASSERT_TRUE(std::regex_search(registry_keys_, match, std::regex("\"hovrane_reply_port\" type=\"dword\">(\\d+)<")));
    const std::string reply_port = match[1];
    const fs::path project = dir_.path() / "show";
    server_process server({{"-project", project.string()}, environment(), dir_.file("hovrane")});
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(wait_running(server, project)) << server.how_it_ended() << "\n" << server.output() << server.error();

    const auto tool = [&](const std::vector<std::string>& words, std::string& out) {
        std::vector<std::string> args{HOVRANE_BINARY, "--port",       port,   "--reply-port",
                                      reply_port,     "--timeout-ms", "20000"};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Not the server's own output file (its prefix is "hovrane"): the server writes there as it runs.
        const std::string out_file = dir_.file("hovrane_tool.out");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = -1;
        if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
            return -1;
        out = test::read_file(out_file);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    EXPECT_EQ(tool({"name"}, out), 0);
    EXPECT_EQ(out, "sorvel\n");

    // python3: an unknown type, then a binary length far beyond the datagram; the server goes on answering.
    const std::string magic = "C7318562-0230-40D6-A61C-B1985D36F382";
    test::write_file(
        dir_.file("tool.py"),
        "import socket, sys\n"
        "m = '" +
            magic +
            "'\n"
            "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
            "for body in ['<command>\\n<type>\\n3\\n</type>\\n\\n</command>\\n',\n"
            "             "
            "'<command>\\n<bin>\\n18446744073709551615\\nxy\\n</bin>\\n<type>\\n5\\n</type>\\n</command>\\n']:\n"
            "    s.sendto((m + '\\n<version/> 1 0\\n' + body + m).encode(), ('127.0.0.1', " +
            port + "))\n");
    ASSERT_EQ(std::system(("python3 " + dir_.file("tool.py")).c_str()), 0);
    ASSERT_TRUE(wait_until(
        [&] { return all_logs(project / "logs").find("Received invalid Hovrane command : 3") != std::string::npos; }));
    EXPECT_EQ(tool({"name"}, out), 0);
    EXPECT_EQ(out, "sorvel\n");

    EXPECT_EQ(tool({"quit"}, out), 0);
    ASSERT_TRUE(server.wait_exit());
    EXPECT_EQ(server.exit_code(), 0) << server.how_it_ended() << "\n" << server.error();
    EXPECT_TRUE(fs::is_regular_file(project / "config/default_save.sdx"));
}
#endif

} // namespace
} // namespace vesk
