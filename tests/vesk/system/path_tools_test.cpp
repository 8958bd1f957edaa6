#include "vesk/system/path_tools.h"

#include "tests/support/test_support.h"
#include "vesk/system/system_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vesk::system {
namespace {

namespace tools = system_tools;

TEST(path_tools, split_path_cases)
{
    struct split_case {
        std::string path;
        std::vector<std::string> pieces;
    };
    const split_case cases[] = {
        {"", {}},
        {"C:\\a\\\\b\\", {"C:", "a", "b"}},
        {"/x/y", {"/", "x", "y"}},
        {"\\\\srv\\share", {"/", "srv", "share"}},
        {"media//clip.mov", {"media", "clip.mov"}},
        {"/", {"/"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools::split_path(c.path), c.pieces) << c.path;
}

TEST(path_tools, relative_to_working_directory)
{
    test::temp_dir dir;
    std::filesystem::create_directories(dir.file("work"));
    const auto previous = std::filesystem::current_path();
    ASSERT_TRUE(tools::change_directory(dir.file("work")));
    const std::string work = tools::get_current_directory();
    std::string upper = work;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });

    struct relative_case {
        std::string path;
        std::string expected;
    };
    const relative_case cases[] = {
        {work + "/media/a.png", "media/a.png"},
        {upper + "/media/A.png", "media/A.png"}, // letter case ignored, the path's own kept
        {"/other/a.png", "/other/a.png"},
        {work + "x/a.png", work + "x/a.png"},                   // a longer folder name, not inside
        {"/data" + work + "/a.png", "/data" + work + "/a.png"}, // the folder's name further in
        {work, work},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools::make_relative_to_working_directory(c.path), c.expected) << c.path;

    ASSERT_TRUE(tools::change_directory("/"));
    EXPECT_EQ(tools::make_relative_to_working_directory("/a/b"), "a/b");
    EXPECT_FALSE(tools::change_directory(dir.file("missing")));
    std::filesystem::current_path(previous);
}

TEST(path_tools, windows_paths_and_network_prefix)
{
    EXPECT_EQ(tools::from_windows_path("\\\\srv\\share\\a.PNG"), "//srv/share/a.PNG");
    EXPECT_EQ(tools::from_windows_path("content\\clips\\a.mov"), "content/clips/a.mov");
    EXPECT_EQ(tools::get_network_path_prefix(), "//");
}

} // namespace
} // namespace vesk::system
