// The restart after a fatal error on Linux: posix_spawn of our launcher with an argument list.
#include "vesk/system/process_restart.h"

#include "vesk/core/log_manager.h"
#include "vesk/core/log_stream.h"
#include "vesk/system/os_tools.h"
#include "vesk/system/path_text.h"
#include "vesk/system/system_tools.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace vesk::system::system_tools {

std::string default_restart_launcher()
{
    return path_text::make_path(get_executable_directory(), "restart_launcher");
}

int spawn_restart_launcher(const std::string& launcher, int watched_process, const std::string& program,
                           const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{launcher, std::to_string(watched_process), program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Only standard input, output and error go to the launcher and the program it starts: an
    // inherited socket or lock would keep the new instance from opening its own.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = -1;
    const int result = ::posix_spawn(&child, launcher.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        log_error << log_module("system") << "the restart launcher " << launcher << " cannot be started ("
                  << std::strerror(result) << "): start " << program << " again by hand" << log_end();
        return -1;
    }
    return child;
}

std::vector<std::string> own_arguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\0', begin);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    if (!words.empty())
        words.erase(words.begin()); // the program name
    return words;
}

void flush_log_before_exit()
{
    // Everything the log call accepted goes to the log file now, on this thread: the writer thread
    // will not get another round.
    log_manager::instance()->flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

void restart_process(const std::string& launcher)
{
    const std::string path = launcher.empty() ? default_restart_launcher() : launcher;
    const std::string program = get_executable_path();
    if (spawn_restart_launcher(path, ::getpid(), program, own_arguments()) > 0) {
        log_info << log_module("system") << "the restart launcher " << path << " starts " << program
                 << " again once this process has ended" << log_end();
    }
    report_not_available("restart_process : show taskbar", "there is no taskbar to show again");
    flush_log_before_exit();
    ::_exit(exit_code_after_fatal_error);
}

} // namespace vesk::system::system_tools
