// restart_launcher <process id> <program> [arguments...]
//
// Waits until the process with that id has ended, then replaces itself with the program, started with
// the given arguments (no shell reads them). The server starts it when it restarts after a fatal
// error; waiting for the old process guarantees that its ports, files and single-instance guard are
// free when the new one starts.
//
// Exit codes: 2 bad arguments, 127 the program cannot be started (the reason goes to standard error).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

bool parse_process_id(const char* text, pid_t& pid)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0 || value > 0x7fffffffL)
        return false;
    pid = static_cast<pid_t>(value);
    return true;
}

// True while the process exists and has not ended (an ended process awaiting its parent counts as
// ended).
bool process_running(pid_t pid)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read)
        return false;
    const char* state = std::strrchr(line, ')');
    return state == nullptr || !(state[1] == ' ' && (state[2] == 'Z' || state[2] == 'X'));
}

void wait_for_end(pid_t pid)
{
    // A process descriptor becomes readable when the process ends; without one, look twice a second.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(pidfd);
        return;
    }
    while (process_running(pid)) {
        const timespec half_second{0, 500 * 1000 * 1000};
        ::nanosleep(&half_second, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    pid_t pid = 0;
    if (argc < 3 || !parse_process_id(argv[1], pid) || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: restart_launcher <process id> <program> [arguments...]\n");
        return 2;
    }
    wait_for_end(pid);

    std::vector<char*> program_argv(argv + 2, argv + argc);
    program_argv.push_back(nullptr);
    ::execv(argv[2], program_argv.data());
    std::fprintf(stderr, "restart_launcher: cannot start %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
