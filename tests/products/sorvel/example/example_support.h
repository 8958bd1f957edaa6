#pragma once

// What the example projects' end-to-end tests share: one run of the real server with its output in files,
// the lines of a text, the project's logs, the server's shown windows on a display, and the key store that
// gives a run ports of its own.

#include "tests/support/test_support.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk::test {

namespace fs = std::filesystem;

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
        return wait_until([this] { return ended(); }, std::chrono::seconds(60));
    }
    std::string how_it_ended() const
    {
        if (!exited_)
            return "still running";
        return WIFEXITED(status_) ? "exit code " + std::to_string(WEXITSTATUS(status_))
                                  : "signal " + std::to_string(WTERMSIG(status_));
    }
    int exit_code() const { return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    std::string output() const { return read_file(output_); }
    std::string error() const { return read_file(error_); }

private:
    std::string output_;
    std::string error_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::string all_logs(const fs::path& logs)
{
    std::string text;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(logs, ec))
        text += read_file(entry.path().string());
    return text;
}

// The viewable top-level windows of the display named "Sorvel", with their sizes ("WxH"), by window id.
inline std::map<std::string, std::string> shown_server_windows(const std::string& display)
{
    std::map<std::string, std::string> windows;
    const std::string tree = command_output("DISPLAY=" + display + " xwininfo -root -children 2>/dev/null");
    const std::regex child(R"re(^\s*(0x[0-9a-f]+) "Sorvel":)re");
    for (const auto& line : lines_of(tree)) {
        std::smatch match;
        if (!std::regex_search(line, match, child))
            continue;
        const std::string info =
            command_output("DISPLAY=" + display + " xwininfo -id " + match[1].str() + " 2>/dev/null");
        std::smatch width, height;
        if (info.find("Map State: IsViewable") == std::string::npos ||
            !std::regex_search(info, width, std::regex(R"(Width: (\d+))")) ||
            !std::regex_search(info, height, std::regex(R"(Height: (\d+))")))
            continue;
        windows[match[1].str()] = width[1].str() + "x" + height[1].str();
    }
    return windows;
}

// A key store whose ports are free ones of this run.
inline std::string registry_with_free_ports()
{
    std::string keys =
        "<registry>\n  <key root=\"HKEY_LOCAL_MACHINE\" name=\"Software\\Qel\\software\\sorvel\\Ports\">\n";
    for (const char* name : {"cluster_udp_port", "tcp_port", "udp_port", "first_tcp_port", "show_control_port",
                             "hovrane_port", "hovrane_reply_port", "log_port", "remote_port", "network_log_port"})
        keys += "    <value name=\"" + std::string(name) + "\" type=\"dword\">" + std::to_string(free_port()) +
                "</value>\n";
    keys += "  </key>\n</registry>\n";
    return keys;
}

} // namespace vesk::test
