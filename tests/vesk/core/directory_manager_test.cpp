#include "vesk/core/directory_manager.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vesk {
namespace {

class directory_manager_test : public ::testing::Test {
protected:
    void SetUp() override { directory_manager::destroy(); }
    void TearDown() override { directory_manager::destroy(); }
};

TEST_F(directory_manager_test, registered_paths_come_back_and_the_last_registration_wins)
{
    auto& dirs = *directory_manager::instance();
    dirs.set_directory(logs_directory, "/a/logs/");
    dirs.set_directory(project_directory, "/a/");
    EXPECT_EQ(dirs.get_directory(logs_directory), "/a/logs/");
    dirs.set_directory(logs_directory, "/b/logs/");
    EXPECT_EQ(dirs.get_directory(logs_directory), "/b/logs/");
    EXPECT_EQ(dirs.get_directory(5), "/a/");
}

TEST_F(directory_manager_test, an_unregistered_id_is_reported_and_gives_an_empty_path)
{
    EXPECT_EQ(directory_manager::instance()->get_directory(14), "");
    const auto entry = log_manager::instance()->messages().back();
    EXPECT_EQ(entry.level, log_level::error);
    EXPECT_NE(entry.text.find("VESK_ASSERT"), std::string::npos);
    EXPECT_NE(entry.text.find("directory id 14 is not registered"), std::string::npos) << entry.text;
}

TEST_F(directory_manager_test, readers_on_other_threads_see_whole_paths)
{
    auto& dirs = *directory_manager::instance();
    dirs.set_directory(tmp_directory, "/short/");
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const auto path = dirs.get_directory(tmp_directory);
                ASSERT_TRUE(path == "/short/" || path == "/a/much/longer/path/than/the/first/one/") << path;
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
        dirs.set_directory(tmp_directory, i % 2 ? "/short/" : "/a/much/longer/path/than/the/first/one/");
    for (auto& r : readers)
        r.join();
}

} // namespace
} // namespace vesk
