// Starts the real server binary on a project folder of its own, then stops it as a user would.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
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

// One run of the server, its standard output and error in files.
class server_process {
public:
    server_process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& output_prefix)
        : output_(output_prefix + ".out"), error_(output_prefix + ".err")
    {
        std::vector<std::string> args{SORVEL_BINARY};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> env(environment);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& own : environment)
                replaced = replaced || own.compare(0, name.size() + 1, name + "=") == 0;
            if (!replaced)
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, error_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int result = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0)
            pid_ = -1;
    }

    ~server_process()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }
    void signal(int number) { ::kill(pid_, number); }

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
    bool exited_cleanly() const { return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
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

// True when the texts appear in the lines in this order (other lines may stand between them).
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

class sorvel_server : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(run_folder()); }

    std::string run_folder() const { return dir_.file("run"); }
    // A lock folder of its own, so the guard never meets a server the user runs on this machine.
    std::vector<std::string> environment() const
    {
        return {"XDG_RUNTIME_DIR=" + run_folder(), "HOME=" + dir_.path().string()};
    }

    test::temp_dir dir_;
};

TEST_F(sorvel_server, starts_logs_refuses_a_second_instance_and_stops_on_sigterm)
{
    const fs::path project = dir_.path() / "show";
    server_process server({"-project", project.string()}, environment(), dir_.file("first"));
    ASSERT_TRUE(server.started());
    // Logged once the server holds the single-instance guard.
    ASSERT_TRUE(wait_until([&] {
        return all_logs(project / "logs").find(" : Sorvel is running in the project folder ") != std::string::npos;
    })) << server.output() << server.error();
    for (const char* folder : {"config", "content", "logs", "models", "plugins", "tmp", "dravo", "monitoring"})
        EXPECT_TRUE(fs::is_directory(project / folder)) << folder;

    server_process second({"-project", project.string()}, environment(), dir_.file("second"));
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.wait_exit());
    EXPECT_NE(second.exit_code(), 0);
    EXPECT_NE(second.error().find("Another instance of Sorvel is already running, please close/kill it first."),
              std::string::npos)
        << second.error();

    server.signal(SIGTERM);
    ASSERT_TRUE(server.wait_exit());
    EXPECT_TRUE(server.exited_cleanly()) << server.exit_code() << server.error();
    EXPECT_NE(server.output().find("Sorvel - quit - done\n"), std::string::npos) << server.output();

    // The first server's log file: its lines in order, every line in the log format.
    std::string first_log;
    for (const auto& entry : fs::directory_iterator(project / "logs")) {
        const auto text = test::read_file(entry.path().string());
        if (text.find(" : Sorvel is running in the project folder ") != std::string::npos)
            first_log = text;
    }
    const auto lines = lines_of(first_log);
    EXPECT_TRUE(in_order(lines, {"Sorvel 10.3.9639", "Beginning of log file.", "Sorvel 10.3.9639 is starting",
                                 "Sorvel is running in the project folder " + project.string() + "/",
                                 "Sorvel 10.3.9639 is shutting down"}))
        << first_log;
    const std::regex line_format(R"(\[global[^\]]*\] - (INFO|WARNING|ERROR|ANDROID) - \d{4}/\d\d/\d\d - \d\d:\d\d:\d\d : .*)");
    for (const auto& line : lines)
        EXPECT_TRUE(std::regex_match(line, line_format)) << line;
}

TEST_F(sorvel_server, without_a_project_option_uses_the_home_folder_and_stops_on_ctrl_c)
{
    server_process server({}, environment(), dir_.file("home"));
    ASSERT_TRUE(server.started());
    const fs::path project = dir_.path() / "sorvel_project";
    ASSERT_TRUE(wait_until([&] { return all_logs(project / "logs").find(" : Sorvel 10.3.9639 is starting\n") !=
                                        std::string::npos; }))
        << server.output() << server.error();
    server.signal(SIGINT);
    ASSERT_TRUE(server.wait_exit());
    EXPECT_TRUE(server.exited_cleanly()) << server.exit_code() << server.error();
    EXPECT_NE(all_logs(project / "logs").find(" : Sorvel 10.3.9639 is shutting down\n"), std::string::npos);
}

TEST_F(sorvel_server, an_unusable_project_folder_is_refused_with_its_reason)
{
    const std::string project = dir_.file("missing/parent/show");
    server_process server({"-project", project}, environment(), dir_.file("bad"));
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.wait_exit());
    EXPECT_NE(server.exit_code(), 0);
    EXPECT_NE(server.error().find("cannot use the project folder " + project), std::string::npos) << server.error();
    EXPECT_FALSE(fs::exists(project));
}

} // namespace
} // namespace vesk
