#include "tests/support/network_namespace.h"

#include "tests/support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

extern char** environ;

namespace vesk::test {

namespace_set::namespace_set()
{
    static std::atomic<int> counter{0};
    prefix_ = "vesk_cl" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_";
}

namespace_set::~namespace_set()
{
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
        const std::string output = command_output("ip netns del " + *it + " 2>&1");
        if (!output.empty())
            std::fprintf(stderr, "removing the network namespace %s: %s\n", it->c_str(), output.c_str());
    }
}

bool namespace_set::run(const std::string& command)
{
    const std::string output = command_output(command + " 2>&1; echo \"exit=$?\"");
    if (output.find("exit=0") != std::string::npos)
        return true;
    reason_ = command + ": " + output;
    return false;
}

bool namespace_set::add(const std::string& role)
{
    if (!run("ip netns add " + name(role)))
        return false;
    created_.push_back(name(role));
    return run("ip -n " + name(role) + " link set lo up");
}

bool namespace_set::build(int nodes)
{
    if (!add("br") || !run("ip -n " + name("br") + " link add br0 type bridge mcast_snooping 0") ||
        !run("ip -n " + name("br") + " link set br0 up"))
        return false;
    for (int i = 1; i <= nodes; ++i) {
        const std::string node = name(std::string(1, char('a' + i - 1)));
        const std::string port = "v" + std::to_string(i);
        if (!add(std::string(1, char('a' + i - 1))) ||
            !run("ip -n " + node + " link add eth0 type veth peer name " + port + " netns " + name("br")) ||
            !run("ip -n " + name("br") + " link set " + port + " master br0") ||
            !run("ip -n " + name("br") + " link set " + port + " up") ||
            !run("ip -n " + node + " addr add 10.231.0." + std::to_string(i) + "/24 dev eth0") ||
            !run("ip -n " + node + " link set eth0 up"))
            return false;
    }
    return true;
}

child_process::child_process(const std::vector<std::string>& arguments)
{
    int in_pipe[2];
    int out_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    in_ = in_pipe[1];
    out_ = out_pipe[0];
}

void child_process::write_line(const std::string& line)
{
    const std::string text = line + "\n";
    if (in_ >= 0)
        (void)::write(in_, text.data(), text.size());
}

bool child_process::read_line(std::string& line, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const size_t newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (out_ < 0)
            return false;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof(chunk));
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

bool child_process::wait_line(const std::string& piece, int timeout_ms, std::string* found)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_line(line, static_cast<int>(left.count())))
            return false;
        if (line.find(piece) != std::string::npos) {
            if (found)
                *found = line;
            return true;
        }
    }
}

int child_process::stop(int grace_ms)
{
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    int status = -1;
    if (pid_ > 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
        int raw = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid_, &raw, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == pid_) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        } else {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &raw, 0);
        }
        pid_ = -1;
    }
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
    return status;
}

} // namespace vesk::test
