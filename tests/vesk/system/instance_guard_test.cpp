#include "vesk/system/instance_guard.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesk::system {
namespace {

// True when another process (util-linux flock) can take the lock file at once.
bool lock_is_free(const std::string& path)
{
    return test::run_command("/usr/bin/flock -n -x '" + path + "' true") == 0;
}

TEST(instance_guard, one_holder_at_a_time_across_processes)
{
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/flock", "util-linux"));
    test::temp_dir dir;
    const std::string name = "{3029B792-E3A6-406F-81AC-DE37C562CEC0}";

    instance_guard first(dir.path().string());
    ASSERT_TRUE(first.acquire(name));
    const std::string path = first.lock_file_path(name);
    EXPECT_EQ(path, dir.file("vesk-" + name + ".lock"));
    EXPECT_FALSE(lock_is_free(path)) << "another process sees the guard taken";

    instance_guard second(dir.path().string());
    EXPECT_FALSE(second.acquire(name)) << "a second holder in the same process";
    EXPECT_TRUE(second.acquire(name + "-other"));

    first.release();
    EXPECT_TRUE(lock_is_free(path));
    EXPECT_TRUE(second.acquire(name));

    EXPECT_FALSE(second.acquire(""));
    EXPECT_FALSE(second.held());
}

TEST(instance_guard, a_guard_held_by_another_process_refuses_until_it_ends)
{
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/flock", "util-linux"));
    test::temp_dir dir;
    instance_guard guard(dir.path().string());
    const std::string path = guard.lock_file_path("show/../server");
    EXPECT_EQ(path, dir.file("vesk-show_.._server.lock")) << "a name never leaves the lock folder";

    // flock holds the lock while cat waits on a pipe we own.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    std::string flock = "/usr/bin/flock";
    std::string exclusive = "-x";
    std::string cat = "/bin/cat";
    std::string lock_path = path;
    char* argv[] = {flock.data(), exclusive.data(), lock_path.data(), cat.data(), nullptr};
    pid_t holder = -1;
    ASSERT_EQ(::posix_spawn(&holder, flock.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);

    bool taken = false;
    for (int i = 0; i < 200 && !taken; ++i) {
        taken = !lock_is_free(path);
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(taken) << "flock did not take the lock within 10 s";
    EXPECT_FALSE(guard.acquire("show/../server"));

    ::close(pipe_fds[1]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(guard.acquire("show/../server"));
}

TEST(instance_guard, the_process_guard_is_taken_once)
{
    const std::string name = "vesk-test-" + std::to_string(::getpid());
    EXPECT_TRUE(system_tools::acquire_single_instance(name));
    EXPECT_FALSE(system_tools::acquire_single_instance(name));
    EXPECT_FALSE(system_tools::acquire_single_instance(""));
}

} // namespace
} // namespace vesk::system
