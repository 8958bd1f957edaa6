#pragma once

#include <string>
#include <vector>

// The restart of the program after a fatal error.
//
// restart_process hands the log to its file, starts the restart launcher and ends the process with
// exit_code_after_fatal_error. The launcher (tools/restart_launcher) is started with an argument list,
// never through a shell:
//     restart_launcher <process id> <program> [arguments...]
// It waits until the process with that id has ended (so its ports, files and single-instance guard
// are free), then runs the program with the same arguments. The program and arguments are this
// process's own: /proc/self/exe and its command line. The launcher inherits only standard input,
// output and error, with default signal handling.
// Threads: any thread; restart_process does not return.
namespace vesk::system {

inline constexpr int exit_code_after_fatal_error = 1;

namespace system_tools {

// The launcher used when restart_process is given none: "restart_launcher" beside the executable.
std::string default_restart_launcher();

// Starts the launcher watching `watched_process` and restarting program + arguments. Returns the
// launcher's process id, or -1 (with an ERROR log line) when it cannot be started.
int spawn_restart_launcher(const std::string& launcher, int watched_process, const std::string& program,
                           const std::vector<std::string>& arguments);

// This process's command line after the program name, as it was started.
std::vector<std::string> own_arguments();

// Hands every pending log entry to its file (log_manager::flush) before the process ends without
// destructors.
void flush_log_before_exit();

// Restarts the program through the launcher (empty: the default one) and ends this process with
// exit_code_after_fatal_error, also when the launcher cannot be started (the log says so). The
// taskbar that the design shows again here does not exist on Linux.
[[noreturn]] void restart_process(const std::string& launcher);

} // namespace system_tools
} // namespace vesk::system
