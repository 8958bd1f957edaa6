#include "vesk/system/process_restart.h"

#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/system/system_tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk::system {
namespace {

namespace fs = std::filesystem;

// The launcher built beside the tests: <build>/tools/restart_launcher/restart_launcher.
std::string find_restart_launcher()
{
    const char* given = std::getenv("VESK_RESTART_LAUNCHER");
    if (given != nullptr && *given != '\0')
        return given;
    for (fs::path folder = fs::path(system_tools::get_executable_path()).parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        const fs::path candidate = folder / "tools" / "restart_launcher" / "restart_launcher";
        if (fs::exists(candidate))
            return candidate.string();
    }
    return {};
}

// Waits up to 20 s for a child; its exit status, or -1.
int wait_for_child(pid_t pid)
{
    for (int i = 0; i < 400; ++i) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

TEST(process_restart, the_launcher_waits_for_the_process_then_starts_the_program_with_its_arguments)
{
    const std::string launcher = find_restart_launcher();
    ASSERT_FALSE(launcher.empty()) << "restart_launcher is not built (set VESK_RESTART_LAUNCHER)";
    test::temp_dir dir;

    // The watched process: cat, alive until we close its input.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    std::string cat = "/bin/cat";
    char* argv[] = {cat.data(), nullptr};
    pid_t watched = -1;
    ASSERT_EQ(::posix_spawn(&watched, cat.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);

    // Arguments that a shell would have expanded or split stay as they are.
    const std::string marker = dir.file("restarted $(touch injected) `id` ; x");
    const pid_t started = system_tools::spawn_restart_launcher(launcher, watched, "/usr/bin/touch", {marker});
    ASSERT_GT(started, 0);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker)) << "the program must not start while the old process lives";

    ::close(pipe_fds[1]);
    ::waitpid(watched, nullptr, 0);
    EXPECT_EQ(wait_for_child(started), 0);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(process_restart, the_launcher_refuses_bad_arguments_and_reports_a_missing_program)
{
    const std::string launcher = find_restart_launcher();
    ASSERT_FALSE(launcher.empty()) << "restart_launcher is not built (set VESK_RESTART_LAUNCHER)";
    EXPECT_EQ(test::run_command("'" + launcher + "' 2>/dev/null"), 2);
    EXPECT_EQ(test::run_command("'" + launcher + "' notapid /bin/true 2>/dev/null"), 2);
    // Process id 999999999 does not exist: nothing to wait for.
    EXPECT_EQ(test::run_command("'" + launcher + "' 999999999 /no/such/program 2>/dev/null"), 127);
}

TEST(process_restart, own_arguments_are_the_command_line_after_the_program)
{
    const auto arguments = system_tools::own_arguments();
    const auto all = testing::internal::GetArgvs();
    ASSERT_EQ(arguments.size() + 1, all.size());
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(arguments[i], all[i + 1]);
}

TEST(process_restart_death, restart_ends_the_process_with_a_failure_code)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends without destructors: it removes its own log folder first.
    const auto restart_without_log_folder = [](const std::string& launcher) {
        std::error_code ignored;
        fs::remove_all(log_manager::log_directory(), ignored);
        system_tools::restart_process(launcher);
    };
    // A launcher that starts and ends at once: the restart itself is not repeated.
    EXPECT_EXIT(restart_without_log_folder("/bin/true"), testing::ExitedWithCode(exit_code_after_fatal_error), "");
    EXPECT_EXIT(restart_without_log_folder("/no/such/launcher"), testing::ExitedWithCode(exit_code_after_fatal_error),
                "");
}

TEST(process_restart, the_default_launcher_sits_beside_the_executable)
{
    EXPECT_EQ(system_tools::default_restart_launcher(), system_tools::get_executable_directory() + "/restart_launcher");
}

} // namespace
} // namespace vesk::system
