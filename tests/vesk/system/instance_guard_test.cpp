#include "vesk/system/instance_guard.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

// Runs body in a child process as the given user; its exit code, or -1 when it did not end normally.
template <typename Body>
int as_user(uid_t uid, Body body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(120);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Without XDG_RUNTIME_DIR, two users on one machine share /tmp: one user's server must neither block nor
// be blocked by another's, and a folder planted by another user is a permission problem, not "already
// running". Runs in a private mount namespace with an empty /tmp of its own, so the machine's /tmp is
// never touched; needs root for that and for the user ids.
TEST(instance_guard, without_a_runtime_folder_each_user_has_a_lock_of_their_own)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: a private mount namespace and two user ids";
    constexpr uid_t user_a = 65534;
    constexpr uid_t user_b = 65533;
    constexpr uid_t user_c = 65532;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
            ::_exit(77);
        ::unsetenv("XDG_RUNTIME_DIR");
        const std::string name = "{3029B792-E3A6-406F-81AC-DE37C562CEC0}";

        // User A takes the guard and holds it until told to let go.
        int ready[2];
        int done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0)
            ::_exit(10);
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::close(done[1]); // so that the parent's close is the end of the pipe
            if (::setgroups(0, nullptr) != 0 || ::setresgid(user_a, user_a, user_a) != 0 ||
                ::setresuid(user_a, user_a, user_a) != 0)
                ::_exit(1);
            instance_guard guard;
            const char held = guard.acquire(name) ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            char c = 0;
            while (::read(done[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(done[0]);
        char held = 0;
        if (::read(ready[0], &held, 1) != 1 || held != 'y')
            ::_exit(11);
        struct stat folder {};
        const std::string folder_a = "/tmp/vesk-" + std::to_string(user_a);
        if (::lstat(folder_a.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != user_a ||
            (folder.st_mode & 0777) != 0700)
            ::_exit(12);

        // User B takes the same guard name at the same time.
        if (as_user(user_b, [&] {
                instance_guard guard;
                return guard.acquire(name) ? 0 : 1;
            }) != 0)
            ::_exit(13);
        // A second server of user A is refused as "already running": no error text.
        if (as_user(user_a, [&] {
                instance_guard guard;
                return !guard.acquire(name) && guard.error().empty() ? 0 : 1;
            }) != 0)
            ::_exit(14);
        // A folder that user A made under user C's name is refused as what it is.
        const std::string folder_c = "/tmp/vesk-" + std::to_string(user_c);
        if (::mkdir(folder_c.c_str(), 0700) != 0 || ::chown(folder_c.c_str(), user_a, user_a) != 0)
            ::_exit(15);
        if (as_user(user_c, [&] {
                instance_guard guard;
                if (guard.acquire(name))
                    return 1;
                return guard.error().find("belongs to user id " + std::to_string(user_a)) != std::string::npos ? 0 : 2;
            }) != 0)
            ::_exit(16);

        ::close(done[1]);
        int status = 0;
        ::waitpid(holder, &status, 0);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10-11: user A could not take the guard; 12: its folder is not private; "
                                         "13: user B was blocked; 14: user A's second server was not refused "
                                         "as running; 15-16: user C's planted folder was not reported";
}

} // namespace
} // namespace vesk::system
