#include "vesk/system/atomic_file_writer.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::system {
namespace {

size_t entries_in(const std::filesystem::path& folder)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(atomic_file_writer, commit_replaces_discard_keeps_and_permissions_stay)
{
    test::temp_dir dir;
    const std::string target = dir.file("file.bin");
    test::write_file(target, "old");
    ::chmod(target.c_str(), 0640);

    {
        atomic_file_writer writer(target);
        ASSERT_TRUE(writer.open()) << writer.error();
        std::fputs("never seen", writer.file());
        writer.discard();
    }
    EXPECT_EQ(test::read_file(target), "old");
    {
        atomic_file_writer writer(target);
        ASSERT_TRUE(writer.open());
        std::fputs("dropped by the destructor", writer.file());
    }
    EXPECT_EQ(test::read_file(target), "old");
    EXPECT_EQ(entries_in(dir.path()), 1u);

    atomic_file_writer writer(target);
    ASSERT_TRUE(writer.open());
    EXPECT_EQ(std::filesystem::path(writer.temporary_path()).parent_path(), dir.path());
    std::fputs("new", writer.file());
    EXPECT_EQ(test::read_file(target), "old"); // untouched until the commit
    ASSERT_TRUE(writer.commit()) << writer.error();
    EXPECT_EQ(test::read_file(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries_in(dir.path()), 1u);

    atomic_file_writer nowhere(dir.file("missing/file.bin"));
    EXPECT_FALSE(nowhere.open());
    EXPECT_NE(nowhere.error().find("missing/file.bin"), std::string::npos);
    EXPECT_FALSE(nowhere.commit());
}

TEST(atomic_file_writer, new_files_take_the_requested_mode)
{
    test::temp_dir dir;
    const std::string target = dir.file("private.xml");
    atomic_file_writer writer(target);
    writer.set_new_file_mode(0600);
    ASSERT_TRUE(writer.open());
    std::fputs("secret", writer.file());
    ASSERT_TRUE(writer.commit());
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

} // namespace
} // namespace vesk::system
