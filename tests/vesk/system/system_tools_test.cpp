#include "vesk/system/system_tools.h"

#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/system/linux/system_tools_linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::system {
namespace {

namespace fs = std::filesystem;
namespace tools = system_tools;

bool log_contains(const std::string& text)
{
    const auto messages = log_manager::instance()->messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const log_entry& entry) { return entry.text.find(text) != std::string::npos; });
}

std::vector<std::string> child_names(const file_structure& node)
{
    std::vector<std::string> names;
    for (const auto& child : node.children)
        names.push_back(child->name);
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

file_structure_ptr make_root(const std::string& path)
{
    return std::make_shared<file_structure>("", path, true, 0, 0, "dir", 0, 0);
}

TEST(system_tools_folders, make_directory_reports_each_outcome)
{
    test::temp_dir dir;
    const auto empty = tools::make_directory("");
    EXPECT_EQ(empty.code, 2);
    EXPECT_EQ(empty.message, "make_directory : empty path");

    const auto created = tools::make_directory(dir.file("a"));
    EXPECT_EQ(created.code, 0);
    EXPECT_EQ(created.message, "");

    const auto again = tools::make_directory(dir.file("a"));
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.message, "make directory for path " + dir.file("a") + " failed path already exists");

    const auto missing_parent = tools::make_directory(dir.file("x/y"));
    EXPECT_EQ(missing_parent.code, 2);
    EXPECT_EQ(missing_parent.message, "make directory for path " + dir.file("x/y") + " failed path not found");

    // Never wider than 0755, whatever the umask.
    const mode_t saved = ::umask(0);
    const auto open_umask = tools::make_directory(dir.file("b"));
    ::umask(saved);
    EXPECT_EQ(open_umask.code, 0);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("b").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST(system_tools_folders, recursive_creation_creates_missing_levels_and_goes_on_past_existing_files)
{
    test::temp_dir dir;
    const auto result = tools::create_directory(dir.file("one/two/three"), true);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.message, "");
    EXPECT_TRUE(tools::directory_exists(dir.file("one/two/three")));

    // Every level already there: nothing to do, code 0.
    EXPECT_EQ(tools::create_directory(dir.file("one/two"), true).code, 0);

    // The second level exists as a file: that prefix reports code 1, the walk goes on and the
    // third level fails.
    test::write_file(dir.file("f"), "x");
    const auto blocked = tools::create_directory(dir.file("f/three"), true);
    EXPECT_EQ(blocked.code, 2);
    EXPECT_EQ(blocked.message, "make directory for path " + dir.file("f/three/") + " failed path not found");
    EXPECT_TRUE(tools::file_exists(dir.file("f")));
}

TEST(system_tools_copy, copy_file_copies_every_byte_and_creates_the_parent_folder)
{
    test::temp_dir dir;
    std::string content(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 % 251);
    test::write_file(dir.file("source.bin"), content);

    ASSERT_TRUE(tools::copy_file(dir.file("source.bin"), dir.file("new/copy.bin")));
    EXPECT_EQ(test::read_file(dir.file("new/copy.bin")), content);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("new")), fs::directory_iterator()), 1)
        << "no temporary file may stay behind";
}

TEST(system_tools_copy, a_failed_copy_leaves_the_destination_as_it_was)
{
    test::temp_dir dir;
    test::write_file(dir.file("target.txt"), "the old content");

    // A missing source, a folder as source, and a source that opens but fails while being read
    // (the process's memory file is a regular file whose first page is unmapped).
    for (const std::string& source : {dir.file("missing"), dir.path().string(), std::string("/proc/self/mem")}) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(tools::copy_file(source, dir.file("target.txt")));
        EXPECT_EQ(test::read_file(dir.file("target.txt")), "the old content");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file may stay behind";
}

TEST(system_tools_copy, copy_directory_copies_the_tree_and_reports_an_existing_destination)
{
    test::temp_dir dir;
    fs::create_directories(dir.file("src/sub"));
    test::write_file(dir.file("src/a.txt"), "a");
    test::write_file(dir.file("src/sub/b.txt"), "b");

    EXPECT_TRUE(tools::copy_directory(dir.file("src"), dir.file("dst")));
    EXPECT_EQ(test::read_file(dir.file("dst/a.txt")), "a");
    EXPECT_EQ(test::read_file(dir.file("dst/sub/b.txt")), "b");

    fs::create_directories(dir.file("existing"));
    EXPECT_FALSE(tools::copy_directory(dir.file("src"), dir.file("existing")));
    EXPECT_EQ(test::read_file(dir.file("existing/sub/b.txt")), "b") << "everything is still copied";
}

TEST(system_tools_remove, recursive_removal_never_follows_links)
{
    test::temp_dir dir;
    fs::create_directories(dir.file("outside"));
    test::write_file(dir.file("outside/keep.txt"), "keep");
    fs::create_directories(dir.file("tree/sub"));
    test::write_file(dir.file("tree/sub/x.txt"), "x");
    fs::create_directory_symlink(dir.file("outside"), dir.file("tree/sub/link_to_outside"));
    fs::create_symlink(dir.file("outside/keep.txt"), dir.file("tree/link_to_file"));

    EXPECT_FALSE(tools::remove_directory(dir.file("tree"), false)) << "not empty";
    EXPECT_TRUE(tools::remove_directory(dir.file("tree"), true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("tree"))));
    EXPECT_EQ(test::read_file(dir.file("outside/keep.txt")), "keep");

    // A link given as the folder itself: the link goes, the folder it names stays.
    fs::create_directory_symlink(dir.file("outside"), dir.file("link"));
    EXPECT_TRUE(tools::remove_directory(dir.file("link"), true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("link"))));
    EXPECT_EQ(test::read_file(dir.file("outside/keep.txt")), "keep");

    EXPECT_TRUE(tools::remove_directory(dir.file("never_existed"), true));
    EXPECT_FALSE(tools::remove_file(dir.file("outside"))) << "remove_file never removes a folder";
}

TEST(system_tools_move, rename_never_replaces_and_move_does)
{
    test::temp_dir dir;
    test::write_file(dir.file("a"), "a");
    test::write_file(dir.file("b"), "b");
    EXPECT_FALSE(tools::rename_file(dir.file("a"), dir.file("b")));
    EXPECT_EQ(test::read_file(dir.file("b")), "b");
    EXPECT_TRUE(tools::rename_file(dir.file("a"), dir.file("c")));
    EXPECT_TRUE(tools::move_file(dir.file("c"), dir.file("b")));
    EXPECT_EQ(test::read_file(dir.file("b")), "a");
    EXPECT_FALSE(tools::file_exists(dir.file("c")));
}

TEST(system_tools_move, move_directory_contents_replaces_targets)
{
    test::temp_dir dir;
    fs::create_directories(dir.file("src"));
    fs::create_directories(dir.file("dst"));
    test::write_file(dir.file("src/a.txt"), "new");
    test::write_file(dir.file("src/b.txt"), "b");
    test::write_file(dir.file("dst/a.txt"), "old");

    EXPECT_TRUE(tools::move_directory_contents(dir.file("src"), dir.file("dst")));
    EXPECT_EQ(test::read_file(dir.file("dst/a.txt")), "new");
    EXPECT_EQ(test::read_file(dir.file("dst/b.txt")), "b");
    EXPECT_FALSE(tools::file_exists(dir.file("src/a.txt")));
}

TEST(system_tools_move, a_failed_move_keeps_the_existing_target)
{
    // The source sits on another file system, so the move must copy; its file cannot be read.
    test::temp_dir dir;
    struct stat shm {};
    struct stat tmp {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system than the temporary folder";
    const std::string source = "/dev/shm/vesk_move_test_" + std::to_string(::getpid());
    fs::create_directories(source);
    fs::create_symlink("/proc/self/mem", source + "/clip.bin");
    test::write_file(dir.file("clip.bin"), "the old clip");

    EXPECT_FALSE(tools::move_directory_contents(source, dir.path().string()));
    EXPECT_EQ(test::read_file(dir.file("clip.bin")), "the old clip");
    fs::remove_all(source);
}

TEST(system_tools_listing, depth_flat_mode_hidden_entries_and_classes)
{
    test::temp_dir dir;
    fs::create_directories(dir.file("sub/inner"));
    fs::create_directories(dir.file(".hidden_dir"));
    test::write_file(dir.file("a.PNG"), "1234");
    test::write_file(dir.file("noext"), "");
    test::write_file(dir.file(".hidden_file"), "");
    test::write_file(dir.file("sub/b.txt"), "");
    test::write_file(dir.file("sub/.c"), "");
    test::write_file(dir.file("sub/inner/d.txt"), "");
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::create_directory_symlink(dir.path(), dir.file("sub/loop")); // a cycle back to the top

    const int32_t all = file_class_archive | file_class_folder | file_class_normal;
    auto nothing = make_root(dir.path().string());
    tools::scan_directory(nothing, dir.path().string(), 0, all, false, true);
    EXPECT_TRUE(nothing->children.empty());

    auto first_level = make_root(dir.path().string());
    tools::scan_directory(first_level, dir.path().string(), 1, all, false, false);
    EXPECT_EQ(sorted(child_names(*first_level)), (std::vector<std::string>{"a.PNG", "noext", "sub"}));
    for (const auto& child : first_level->children) {
        EXPECT_TRUE(child->children.empty());
        if (child->name == "a.PNG") {
            EXPECT_EQ(child->type, "PNG File");
            EXPECT_EQ(child->size, 4u);
            EXPECT_EQ(child->path, dir.path().string());
            EXPECT_EQ(child->is_folder, 0);
        }
        if (child->name == "noext") {
            EXPECT_EQ(child->type, "File");
        }
        if (child->name == "sub") {
            EXPECT_EQ(child->type, "File folder");
            EXPECT_EQ(child->path, dir.file("sub"));
        }
    }

    // Unlimited depth, flat, hidden entries asked for: they appear at the first level only; the
    // link back to the top is listed but not entered, so the listing ends.
    auto flat = make_root(dir.path().string());
    tools::scan_directory(flat, dir.path().string(), -1, all, true, true);
    const auto names = child_names(*flat);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{".hidden_dir", ".hidden_file", "a.PNG", "b.txt", "d.txt",
                                                       "inner", "loop", "noext", "sub"}));
    const auto position = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_GT(position("sub"), position("b.txt")) << "a folder follows its own contents";
    EXPECT_GT(position("sub"), position("inner"));
    EXPECT_GT(position("inner"), position("d.txt"));

    auto folders_only = make_root(dir.path().string());
    tools::scan_directory(folders_only, dir.path().string(), -1, file_class_folder, false, false);
    EXPECT_EQ(sorted(child_names(*folders_only)), (std::vector<std::string>{"sub"}));
    ASSERT_EQ(folders_only->children.size(), 1u);
    EXPECT_EQ(sorted(child_names(*folders_only->children[0])), (std::vector<std::string>{"inner", "loop"}));
    EXPECT_EQ(folders_only->count_descendants(), 3);
}

TEST(system_tools_listing, a_path_that_neither_lists_nor_is_a_server_prints_no_files_found)
{
    test::temp_dir dir;
    auto root = make_root(dir.file("missing"));
    testing::internal::CaptureStdout();
    tools::scan_directory(root, dir.file("missing"), 1, file_class_folder, false, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No files found\n");
    EXPECT_TRUE(root->children.empty());
}

TEST(file_structure, count_descendants_counts_every_node_below)
{
    file_structure folder("f", "/f", true, 0, 0, "File folder", 0, 0);
    for (int i = 0; i < 2; ++i)
        folder.children.push_back(std::make_shared<file_structure>("x", "/f", false, 0, 0, "file", 1, 0));
    auto sub = std::make_shared<file_structure>("s", "/f/s", true, 0, 0, "File folder", 0, 0);
    for (int i = 0; i < 3; ++i)
        sub->children.push_back(std::make_shared<file_structure>("y", "/f/s", false, 0, 0, "file", 1, 0));
    folder.children.push_back(sub);
    EXPECT_EQ(folder.count_descendants(), 6);
    EXPECT_EQ(sub->count_descendants(), 3);

    const file_structure a("a", "", false, 0, 0, "", 0, 0);
    const file_structure b("b", "", false, 0, 0, "", 0, 0);
    EXPECT_EQ(b.id, a.id + 1);
}

TEST(system_tools_info, file_info_of_files_folders_and_failures)
{
    test::temp_dir dir;
    test::write_file(dir.file("clip.mov"), "12345");
    fs::create_directories(dir.file("folder"));
    fs::create_directories(dir.file(".hidden"));

    file_structure node;
    ASSERT_TRUE(tools::get_file_info(dir.file("clip.mov"), node));
    EXPECT_EQ(node.name, "clip.mov");
    EXPECT_EQ(node.path, dir.path().string());
    EXPECT_EQ(node.type, "file");
    EXPECT_EQ(node.size, 5u);
    EXPECT_EQ(node.is_folder, 0);
    EXPECT_EQ(tools::get_file_size(dir.file("clip.mov")), 5u);

    ASSERT_TRUE(tools::get_file_info(dir.file("folder/"), node));
    EXPECT_EQ(node.name, "folder");
    EXPECT_EQ(node.type, "File folder");
    EXPECT_EQ(node.is_folder, 1);

    node.name = "unchanged";
    EXPECT_FALSE(tools::get_file_info(dir.file("missing"), node));
    EXPECT_FALSE(tools::get_file_info(dir.file(".hidden"), node));
    EXPECT_EQ(node.name, "unchanged");
    EXPECT_EQ(tools::get_file_size(dir.file("missing")), 0u);
    EXPECT_EQ(tools::get_modification_file_time(dir.file("missing")), 0u);
    EXPECT_EQ(tools::get_modification_time(dir.file("missing")).year, 0);
}

// File times are UTC: a fresh file's time and the current file time agree whatever the time zone,
// and only the conversion to a date applies the zone.
TEST(system_tools_info, file_times_are_utc_and_dates_local)
{
    const char* old_tz = std::getenv("TZ");
    const std::string saved = old_tz != nullptr ? old_tz : "";
    ::setenv("TZ", "Pacific/Kiritimati", 1); // UTC+14
    ::tzset();

    test::temp_dir dir;
    test::write_file(dir.file("now.txt"), "x");
    const uint64_t file_time = tools::get_modification_file_time(dir.file("now.txt"));
    const uint64_t now = tools::get_current_file_time();
    const uint64_t expected_now = linux_mounts::to_file_time(std::time(nullptr), 0);
    const uint64_t ten_minutes = 10ULL * 60 * 10000000;
    EXPECT_LT(now > expected_now ? now - expected_now : expected_now - now, ten_minutes);
    EXPECT_LT(now > file_time ? now - file_time : file_time - now, ten_minutes);

    EXPECT_EQ(linux_mounts::to_file_time(0, 0), 116444736000000000ULL);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2022-05-31 12:34:56.789 UTC, a Tuesday.
    const uint64_t may_31 = linux_mounts::to_file_time(1654000496, 789000000);
    const auto date = tools::file_time_to_date_time(may_31);
    EXPECT_EQ(date.year, 2022);
    EXPECT_EQ(date.month, 5);
    EXPECT_EQ(date.day, 31);
    EXPECT_EQ(date.day_of_week, 2);
    EXPECT_EQ(date.hour, 12);
    EXPECT_EQ(date.minute, 34);
    EXPECT_EQ(date.second, 56);
    EXPECT_EQ(date.millisecond, 789);
    ::setenv("TZ", "Pacific/Kiritimati", 1);
    ::tzset();
    EXPECT_EQ(tools::file_time_to_date_time(may_31).day, 1) << "local date in UTC+14";

    if (old_tz != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

class system_tools_mounts : public testing::Test {
protected:
    void SetUp() override
    {
        test::write_file(dir_.file("mounts"), "/dev/vda / ext4 rw 0 0\n"
                                              "proc /proc proc rw 0 0\n"
                                              "//Srv/media /mnt/my\\040media cifs rw 0 0\n"
                                              "srv:/export/show /mnt/show nfs4 rw 0 0\n"
                                              "//other/x /mnt/x cifs rw 0 0\n"
                                              "/dev/sdb1 /media/usb vfat rw 0 0\n");
        linux_mounts::set_mount_table_path(dir_.file("mounts"));
    }
    void TearDown() override { linux_mounts::set_mount_table_path(""); }

    test::temp_dir dir_;
};

TEST_F(system_tools_mounts, shares_of_a_server_are_its_mounted_network_file_systems)
{
    auto root = make_root("//srv");
    tools::list_network_shares(root, "//SRV");
    ASSERT_EQ(child_names(*root), (std::vector<std::string>{"media", "show"}));
    EXPECT_EQ(root->children[0]->path, "/mnt/my media");
    EXPECT_EQ(root->children[0]->type, "Shared folder");
    EXPECT_EQ(root->children[0]->is_folder, 1);
    EXPECT_EQ(root->children[1]->path, "/mnt/show");

    EXPECT_TRUE(tools::is_network_server_path("//srv"));
    EXPECT_FALSE(tools::is_network_server_path("//nobody"));
    EXPECT_FALSE(tools::is_network_server_path("/srv"));
    EXPECT_FALSE(tools::is_network_server_path("x//srv"));

    // "//srv" is the server, never the local folder /srv.
    auto listed = make_root("//srv");
    tools::scan_directory(listed, "//srv", 1, file_class_folder, false, false);
    EXPECT_EQ(child_names(*listed), (std::vector<std::string>{"media", "show"}));
}

TEST_F(system_tools_mounts, drives_are_mount_points_of_disks)
{
    EXPECT_EQ(tools::get_logical_drives(), (std::vector<std::string>{"/", "/media/usb/"}));
    EXPECT_EQ(tools::get_drive("/media/usb/show/clip.mov"), "/media/usb");
    EXPECT_EQ(tools::get_drive("/media/usbx/clip.mov"), "/");
    EXPECT_EQ(tools::get_drive("/mnt/my media/a"), "/mnt/my media");
}

TEST(system_tools_environment, executable_working_directory_and_variables)
{
    EXPECT_EQ(fs::path(tools::get_executable_path()).filename(), "test_system");
    EXPECT_EQ(tools::get_executable_directory(), fs::path(tools::get_executable_path()).parent_path().string());
    EXPECT_EQ(tools::get_current_directory(), fs::current_path().string());
    EXPECT_EQ(tools::get_zip_extension(), ".zip");

    ::setenv("VESK_SYSTEM_TOOLS_TEST", "value", 1);
    EXPECT_EQ(tools::get_environment_variable("VESK_SYSTEM_TOOLS_TEST"), "value");
    EXPECT_EQ(tools::get_environment_variable("VESK_SYSTEM_TOOLS_TEST_UNSET"), "");

    EXPECT_GT(tools::get_disk_size("/"), 0.0);
    EXPECT_GT(tools::get_disk_size("/"), tools::get_free_disk_space("/") - 1.0);
    EXPECT_EQ(tools::get_disk_size("/no/such/folder"), 0.0);
}

TEST(system_tools_environment, user_folders_follow_the_user_dirs_file)
{
    test::temp_dir home;
    fs::create_directories(home.file("config"));
    fs::create_directories(home.file("Bureau"));
    test::write_file(home.file("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    const std::string old_home = tools::get_environment_variable("HOME");
    const std::string old_config = tools::get_environment_variable("XDG_CONFIG_HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);

    EXPECT_EQ(tools::get_desktop_directory(), home.file("Bureau"));
    EXPECT_EQ(tools::get_downloads_directory(), "") << "no Downloads folder exists";
    fs::create_directories(home.file("Downloads"));
    EXPECT_EQ(tools::get_downloads_directory(), home.file("Downloads"));

    ::setenv("HOME", old_home.c_str(), 1);
    if (old_config.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", old_config.c_str(), 1);
}

TEST(system_tools_disk_rate, first_call_measures_nothing_and_failures_are_logged)
{
    EXPECT_EQ(tools::get_disk_transfer_rate_mbps("/"), 0.0);
    EXPECT_GE(tools::get_disk_transfer_rate_mbps("/"), 0.0);

    test::temp_dir dir;
    test::write_file(dir.file("mounts"), "tmpfs / tmpfs rw 0 0\n");
    linux_mounts::set_mount_table_path(dir.file("mounts"));
    EXPECT_EQ(tools::get_disk_transfer_rate_mbps("nodisk"), 0.0);
    linux_mounts::set_mount_table_path("");
    EXPECT_TRUE(log_contains("get_disk_transfer_rate_mbps (init) 'nodisk' CreateFile failed. Error code : 19\n"
                             "(Note: This issue may have been triggered several times.)"));
}

} // namespace
} // namespace vesk::system
