#include "vesk/system/linux/shared_memory_file_impl.h"
#include "vesk/system/shared_memory_file.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::system {
namespace {

std::string unique_name(const std::string& what)
{
    static int counter = 0;
    return "vesk_test_" + what + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

std::string object_path(const std::string& name)
{
    return "/dev/shm" + shared_memory_file_impl::object_name(name);
}

// Reads the segment the way an outside program does: Python's shared memory module, by name.
std::string read_with_python(const std::string& name, size_t count)
{
    // (Python's resource tracker would remove a segment it only opened: it is told to leave it.)
    return test::command_output(
        "python3 -c 'import sys; from multiprocessing import shared_memory as s, resource_tracker as r; "
        "m = s.SharedMemory(name=\"" +
        name + "\", create=False); r.unregister(m._name, \"shared_memory\"); sys.stdout.write(bytes(m.buf[:" +
        std::to_string(count) + "]).decode(\"latin-1\")); m.close()' 2>/dev/null");
}

TEST(shared_memory_file, creates_an_owner_only_segment_another_process_reads)
{
    VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
    const std::string name = unique_name("create");
    {
        shared_memory_file segment(name, shm_read | shm_write | shm_create, 0);
        EXPECT_EQ(segment.get_map_size(), 4096u);
        EXPECT_EQ(shared_memory_file_impl::mutex_name("abc"), "abc_xetum");

        for (const std::string& object : {name, shared_memory_file_impl::mutex_name(name)}) {
            struct stat info {};
            ASSERT_EQ(::stat(object_path(object).c_str(), &info), 0) << object;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << object;
        }

        const std::string message = "hello from the server";
        EXPECT_EQ(segment.read(message.data(), 1, message.size()), message.size());
        EXPECT_EQ(read_with_python(name, message.size()), message);

        // More bytes than the segment holds: only the segment's size is copied.
        const std::string large(10000, 'x');
        EXPECT_EQ(segment.read(large.data(), 2, 5000), 4096u);
        EXPECT_EQ(read_with_python(name, 4096), std::string(4096, 'x'));
        EXPECT_EQ(segment.read(nullptr, 1, 10), 0u);
    }
    // The creator's segment goes with it.
    EXPECT_NE(::access(object_path(name).c_str(), F_OK), 0);
}

TEST(shared_memory_file, opens_an_existing_segment_by_name)
{
    const std::string name = unique_name("open");
    shared_memory_file creator(name, shm_read | shm_write | shm_create, 5000);
    EXPECT_EQ(creator.get_map_size(), 5000u);

    // Size 0: the segment's own size in whole pages.
    shared_memory_file opener(name, shm_read | shm_write, 0);
    EXPECT_EQ(opener.get_map_size(), 8192u);
    EXPECT_EQ(opener.read("abc", 1, 3), 3u);

    // Without write access the copy is refused.
    shared_memory_file reader(name, shm_read, 0);
    EXPECT_EQ(reader.get_map_size(), 8192u);
    EXPECT_EQ(reader.read("abc", 1, 3), 0u);

    // A view larger than the segment is refused instead of faulting.
    shared_memory_file too_large(name, shm_read | shm_write, 1 << 20);
    EXPECT_EQ(too_large.read(std::string(1 << 20, 'y').data(), 1, 1 << 20), 0u);

    // A segment that does not exist cannot be opened.
    shared_memory_file missing(unique_name("missing"), shm_read | shm_write, 0);
    EXPECT_EQ(missing.get_map_size(), 0u);
    EXPECT_EQ(missing.read("abc", 1, 3), 0u);
}

TEST(shared_memory_file, recreates_with_other_parameters_and_refuses_file_backing)
{
    const std::string name = unique_name("recreate");
    shared_memory_file segment(name, shm_read | shm_write | shm_create, 4096);
    ASSERT_EQ(segment.read("keep", 1, 4), 4u);

    EXPECT_FALSE(segment.open(name + "_file", shm_read | shm_write | shm_file_backed | shm_create, 4096));
    EXPECT_EQ(segment.get_map_size(), 4096u); // the held segment is intact
    EXPECT_EQ(segment.read("more", 1, 4), 4u);

    // Another size re-creates the mapping; the existing segment is reused (and grows).
    EXPECT_TRUE(segment.open(name, shm_read | shm_write, 16384));
    EXPECT_EQ(segment.get_map_size(), 16384u);
    EXPECT_EQ(segment.read(std::string(16384, 'z').data(), 1, 16384), 16384u);
    struct stat info {};
    ASSERT_EQ(::stat(object_path(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 16384);
}

// The lock is held by another process that does not let go: the copy gives up after the timeout,
// reports it, and works again once the lock is free.
TEST(shared_memory_file, a_lock_held_elsewhere_times_out)
{
    VESK_REQUIRE_TOOL(test::missing_program("python3", "python3"));
    test::temp_dir dir;
    const std::string name = unique_name("lock");
    shared_memory_file segment(name, shm_read | shm_write | shm_create, 4096);
    segment.set_lock_timeout_ms(50);

    const std::string ready = dir.file("locked");
    const std::string script = "import fcntl, time; f = open('" +
                               object_path(shared_memory_file_impl::mutex_name(name)) +
                               "'); fcntl.flock(f, fcntl.LOCK_EX); open('" + ready + "', 'w').close(); time.sleep(60)";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execlp("python3", "python3", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 2000 && ::access(ready.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::access(ready.c_str(), F_OK), 0) << "the locking process did not start";

    EXPECT_EQ(segment.read("blocked", 1, 7), 0u);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    segment.set_lock_timeout_ms(10000);
    EXPECT_EQ(segment.read("free", 1, 4), 4u);
}

} // namespace
} // namespace vesk::system
