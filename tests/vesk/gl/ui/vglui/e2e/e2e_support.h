#pragma once

// What the end-to-end tests of the toolkit share: a private Xvfb display per test (real X input from one
// test must never land in another test's window when CTest runs them side by side), the demo program as a
// child process whose output lines the test waits for, xdotool, and ImageMagick's reading of pictures.
//
// The demo programs print one line per event, and "at <name> <x> <y> <width> <height>" for the places the
// test must click; the latest place of each name is kept.

#include "tests/support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vesk::vglui::e2e {

// A place a demo reports: "at <name> <x> <y> <width> <height>".
struct place {
    int x = 0, y = 0, w = 0, h = 0;
    int centre_x() const { return x + w / 2; }
    int centre_y() const { return y + h / 2; }
    std::string centre() const { return std::to_string(centre_x()) + " " + std::to_string(centre_y()); }
};

namespace detail {

inline bool wait_child(pid_t& pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid > 0 && std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid <= 0;
}

inline void stop_child(pid_t& pid, int first_signal, std::chrono::milliseconds grace)
{
    if (pid <= 0)
        return;
    if (first_signal != 0)
        kill(pid, first_signal);
    if (!wait_child(pid, grace)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

} // namespace detail

// The tools an end-to-end test starts: the X server, the input it sends, ImageMagick for the screenshots and
// their pixels. A missing one fails the test (VESK_REQUIRE_TOOL) with the package to install.
inline std::string missing_tools()
{
    const std::pair<const char*, const char*> tools[] = {{"Xvfb", "xvfb"},
                                                         {"xdotool", "xdotool"},
                                                         {"/usr/bin/import", "imagemagick"},
                                                         {"/usr/bin/convert", "imagemagick"},
                                                         {"/usr/bin/identify", "imagemagick"}};
    for (const auto& [program, package] : tools)
        if (std::string missing = ::vesk::test::missing_program(program, package); !missing.empty())
            return missing;
    return {};
}

// An Xvfb of this test alone: started on a free display number (Xvfb picks it and writes it to a pipe),
// DISPLAY set to it for this process and its children while the object lives.
class private_x_display {
public:
    explicit private_x_display(const std::string& screen = "1280x1024x24")
    {
        int pipe_ends[2] = {-1, -1};
        if (pipe(pipe_ends) != 0) {
            problem_ = "no pipe for Xvfb's display number";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(pipe_ends[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, STDOUT_FILENO);
                dup2(devnull, STDERR_FILENO);
            }
            const std::string fd = std::to_string(pipe_ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_ends[1]);
        if (pid_ < 0) {
            close(pipe_ends[0]);
            problem_ = "Xvfb could not be started";
            return;
        }
        // Xvfb writes the display number once it accepts connections.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd watched{pipe_ends[0], POLLIN, 0};
            if (poll(&watched, 1, 200) <= 0)
                continue;
            char buffer[32];
            const ssize_t got = read(pipe_ends[0], buffer, sizeof(buffer));
            if (got <= 0)
                break;
            number.append(buffer, size_t(got));
        }
        close(pipe_ends[0]);
        if (number.empty() || number.find('\n') == std::string::npos) {
            problem_ = "Xvfb did not report its display";
            detail::stop_child(pid_, SIGTERM, std::chrono::seconds(2));
            return;
        }
        name_ = ":" + number.substr(0, number.find('\n'));
        if (const char* previous = std::getenv("DISPLAY"))
            previous_ = previous;
        setenv("DISPLAY", name_.c_str(), 1);
        if (::vesk::test::run_command("xdotool getmouselocation >/dev/null 2>&1") != 0)
            problem_ = "xdotool cannot reach the private display " + name_;
    }
    ~private_x_display()
    {
        if (!name_.empty()) {
            if (previous_.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", previous_.c_str(), 1);
        }
        detail::stop_child(pid_, SIGTERM, std::chrono::seconds(3));
    }
    private_x_display(const private_x_display&) = delete;
    private_x_display& operator=(const private_x_display&) = delete;

    // Empty when the display is up and xdotool reaches it; otherwise why the test cannot run.
    const std::string& problem() const { return problem_; }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string previous_;
    std::string problem_;
};

// The demo program as a child process whose output lines the test waits for (every wait bounded).
class demo_process {
public:
    // The program runs in the folder given (its log file lands there).
    demo_process(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)
    {
        int pipe_ends[2] = {-1, -1};
        if (pipe(pipe_ends) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            dup2(pipe_ends[1], STDOUT_FILENO);
            close(pipe_ends[0]);
            close(pipe_ends[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(pipe_ends[1]);
        output_ = pipe_ends[0];
        if (pid_ < 0) {
            close(output_);
            output_ = -1;
        }
    }
    ~demo_process()
    {
        detail::stop_child(pid_, 0, std::chrono::seconds(5));
        if (output_ >= 0)
            close(output_);
    }
    demo_process(const demo_process&) = delete;
    demo_process& operator=(const demo_process&) = delete;

    bool started() const { return pid_ > 0; }

    // Reads output until a line starting with prefix arrives after the last one taken, or the time runs
    // out; the line, or "".
    std::string wait_line(const std::string& prefix, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (size_t i = seen_; i < lines_.size(); ++i)
                if (lines_[i].rfind(prefix, 0) == 0) {
                    seen_ = i + 1;
                    return lines_[i];
                }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || output_ < 0)
                return "";
            pollfd watched{output_, POLLIN, 0};
            if (poll(&watched, 1, int(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(output_, buffer, sizeof(buffer));
            if (got <= 0) {
                close(output_);
                output_ = -1;
                continue;
            }
            pending_.append(buffer, size_t(got));
            for (size_t newline = pending_.find('\n'); newline != std::string::npos; newline = pending_.find('\n')) {
                take(pending_.substr(0, newline));
                pending_.erase(0, newline + 1);
            }
        }
    }

    // The latest place reported under that name; false when none was.
    bool find_place(const std::string& name, place& where) const
    {
        const auto found = places_.find(name);
        if (found == places_.end())
            return false;
        where = found->second;
        return true;
    }

    bool wait_exit(std::chrono::milliseconds limit) { return detail::wait_child(pid_, limit); }

    std::string everything() const
    {
        std::string text;
        for (const std::string& line : lines_)
            text += line + "\n";
        return text;
    }

private:
    void take(const std::string& line)
    {
        lines_.push_back(line);
        std::istringstream in(line);
        std::string at, name;
        place where;
        if (in >> at >> name >> where.x >> where.y >> where.w >> where.h && at == "at")
            places_[name] = where;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    size_t seen_ = 0;
    std::map<std::string, place> places_;
};

// The named value of an event line ("event kind=7 ... data=<s_data> text=<s_value>"): the text after
// "<key>=" up to the next space; "text" runs to the end of the line, "data" up to " text=".
inline std::string event_field(const std::string& line, const std::string& key)
{
    const size_t start = line.find(" " + key + "=");
    if (start == std::string::npos)
        return "";
    const size_t from = start + key.size() + 2;
    if (key == "text")
        return line.substr(from);
    if (key == "data")
        return line.substr(from, line.find(" text=", from) - from);
    return line.substr(from, line.find(' ', from) - from);
}

inline int xdotool(const std::string& arguments)
{
    return ::vesk::test::run_command("xdotool " + arguments + " >/dev/null 2>&1");
}

// The RGB of one pixel of a picture file as "r,g,b", read back by ImageMagick ("" when it cannot).
inline std::string pixel_of(const std::string& path, int x, int y)
{
    return ::vesk::test::command_output("/usr/bin/convert '" + path + "' -crop 1x1+" + std::to_string(x) + "+" +
                                        std::to_string(y) +
                                        " -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],"
                                        "%[fx:int(255*b)]' info:- 2>/dev/null");
}

inline std::string size_of(const std::string& path)
{
    return ::vesk::test::command_output("/usr/bin/identify -format '%wx%h' '" + path + "' 2>/dev/null");
}

inline int colour_count(const std::string& path)
{
    return std::atoi(::vesk::test::command_output("/usr/bin/identify -format '%k' '" + path + "' 2>/dev/null").c_str());
}

} // namespace vesk::vglui::e2e
