#pragma once

// Network namespaces joined by a bridge, and child processes started inside them with line-based pipes: the
// cluster tests of several components run real servers this way. Nothing leaves these namespaces; the
// machine's own interfaces are never touched. Making namespaces needs root (CAP_NET_ADMIN): callers skip
// without it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vesk::test {

// The namespaces of one test run, removed with everything in them however the test ends.
class namespace_set {
public:
    namespace_set();
    ~namespace_set();
    namespace_set(const namespace_set&) = delete;
    namespace_set& operator=(const namespace_set&) = delete;

    std::string name(const std::string& role) const { return prefix_ + role; }

    // Runs a command; on failure keeps its output as the reason.
    bool run(const std::string& command);
    // One more namespace, with its loopback up.
    bool add(const std::string& role);

    // The bridge and one veth pair per node, node i at 10.231.0.i/24.
    bool build(int nodes);

    const std::string& reason() const { return reason_; }

private:
    std::string prefix_;
    std::vector<std::string> created_;
    std::string reason_;
};

// A child process whose standard input and output are pipes, read and written line by line.
class child_process {
public:
    explicit child_process(const std::vector<std::string>& arguments);
    ~child_process() { stop(); }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    bool running() const { return pid_ > 0; }
    void write_line(const std::string& line);
    // The next line within the time; false when none came (or the child ended).
    bool read_line(std::string& line, int timeout_ms);
    // Waits for a line holding the piece; the lines before it are dropped.
    bool wait_line(const std::string& piece, int timeout_ms, std::string* found = nullptr);
    // Asks the child to end (closing its input), then ends it for sure; its exit status, -1 when killed.
    int stop(int grace_ms = 3000);

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

} // namespace vesk::test
