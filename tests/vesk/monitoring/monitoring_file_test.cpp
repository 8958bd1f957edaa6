#include "tests/support/test_support.h"
#include "vesk/monitoring/linux/monitoring_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vesk::monitoring {
namespace {

TEST(monitoring_file, an_exclusive_file_is_never_opened_over_an_existing_one)
{
    test::temp_dir folder;
    const std::string path = folder.file("data.pmrd");
    exclusive_file file;
    ASSERT_EQ(file.create(path), exclusive_file::create_result::created);
    EXPECT_TRUE(file.write("one\n"));
    EXPECT_TRUE(file.close());
    exclusive_file again;
    EXPECT_EQ(again.create(path), exclusive_file::create_result::exists);
    EXPECT_FALSE(again.is_open());
    EXPECT_EQ(test::read_file(path), "one\n");
    EXPECT_EQ(again.create(folder.file("no/such/folder.pmrd")), exclusive_file::create_result::failed);
    EXPECT_NE(again.error().find("no/such/folder.pmrd"), std::string::npos);
}

TEST(monitoring_file, a_replacement_killed_midway_leaves_the_old_or_the_new_contents)
{
    test::temp_dir folder;
    const std::string path = folder.file("default_project.pm");
    const std::string old_contents(1 << 20, 'a');
    const std::string new_contents(64 << 20, 'b');
    for (int delay_ms : {0, 2, 10, 50}) {
        test::write_file(path, old_contents);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string error;
            _exit(write_file_replacing(path, new_contents, error) ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = test::read_file(path);
        EXPECT_TRUE(now == old_contents || now == new_contents)
            << "size " << now.size() << " after " << delay_ms << " ms";
    }
    std::string error;
    EXPECT_FALSE(write_file_replacing(folder.file("missing/x.pm"), "x", error));
    EXPECT_NE(error.find("missing/x.pm"), std::string::npos);
}

} // namespace
} // namespace vesk::monitoring
