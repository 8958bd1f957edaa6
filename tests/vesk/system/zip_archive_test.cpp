#include "vesk/system/zip_archive.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace vesk::system {
namespace {

namespace fs = std::filesystem;

std::string random_bytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// A project folder with nested folders, blanks and non-ASCII in names, an empty file and binary data.
struct project_folder {
    explicit project_folder(const fs::path& root) : root(root)
    {
        fs::create_directories(root / "media" / "clips");
        fs::create_directories(root / "show files");
        files = {
            {"project.sdx", "<project>\n</project>\n"},
            {"media/clips/shot 01.bin", random_bytes(200000, 1)},
            {"media/empty.txt", ""},
            {"show files/caf\xc3\xa9 show.xml", std::string(50000, 'q')},
        };
        for (const auto& [name, content] : files)
            test::write_file((root / name).string(), content);
    }

    std::vector<std::string> paths() const
    {
        std::vector<std::string> list;
        for (const auto& [name, content] : files)
            list.push_back((root / name).string());
        return list;
    }

    fs::path root;
    std::vector<std::pair<std::string, std::string>> files;
};

std::string python(const std::string& code)
{
    return test::command_output("python3 -c '" + code + "' 2>&1");
}

class zip_archive : public ::testing::Test {
protected:
    void SetUp() override { VESK_REQUIRE_TOOL(test::missing_program("python3", "python3")); }
    test::temp_dir dir;
};

TEST_F(zip_archive, python_lists_and_extracts_the_same_bytes)
{
    const project_folder project(dir.path() / "project");
    // A known modification time: 2021-06-15 10:20:30 local time.
    std::tm when{};
    when.tm_year = 121;
    when.tm_mon = 5;
    when.tm_mday = 15;
    when.tm_hour = 10;
    when.tm_min = 20;
    when.tm_sec = 30;
    when.tm_isdst = -1;
    const utimbuf times{std::mktime(&when), std::mktime(&when)};
    ASSERT_EQ(::utime((project.root / "project.sdx").c_str(), &times), 0);

    for (const int32_t method : {zlib_utils::zip_method_deflate(), 0}) {
        SCOPED_TRACE("method " + std::to_string(method));
        const std::string archive = dir.file("export.zip");
        ASSERT_TRUE(zlib_utils::write_zip_archive(method, archive, project.paths(), project.root.string()));

        EXPECT_EQ(test::run_command("python3 -m zipfile -t " + archive + " > /dev/null"), 0);
        const std::string names =
            python("import zipfile; print(sorted(zipfile.ZipFile(\"" + archive + "\").namelist()))");
        EXPECT_EQ(names, "['media/clips/shot 01.bin', 'media/empty.txt', 'project.sdx', 'show files/caf\xc3\xa9 "
                         "show.xml']\n");
        const std::string date =
            python("import zipfile; print(zipfile.ZipFile(\"" + archive + "\").getinfo(\"project.sdx\").date_time)");
        EXPECT_EQ(date, "(2021, 6, 15, 10, 20, 30)\n");

        const fs::path out = dir.path() / ("extracted" + std::to_string(method));
        ASSERT_EQ(test::run_command("python3 -m zipfile -e " + archive + " " + out.string()), 0);
        for (const auto& [name, content] : project.files)
            EXPECT_EQ(test::read_file((out / name).string()), content) << name;
        EXPECT_EQ(test::missing_program("unzip", "unzip"), "");
        EXPECT_EQ(test::run_command("unzip -tq " + archive + " > /dev/null"), 0);
    }
}

TEST_F(zip_archive, names_are_relative_to_the_common_folder_without_a_root)
{
    const project_folder project(dir.path() / "project");
    std::vector<std::string> paths = project.paths();
    paths.push_back(paths.front()); // a duplicate is archived once
    paths.push_back((project.root / "media" / "." / "empty.txt").string());
    const std::string archive = dir.file("export.zip");
    ASSERT_TRUE(zlib_utils::write_zip_archive(zlib_utils::zip_method_deflate(), archive, paths));
    EXPECT_EQ(python("import zipfile; print(sorted(zipfile.ZipFile(\"" + archive + "\").namelist()))"),
              "['media/clips/shot 01.bin', 'media/empty.txt', 'project.sdx', 'show files/caf\xc3\xa9 show.xml']\n");

    // No files: an archive with an empty central directory.
    ASSERT_TRUE(zlib_utils::write_zip_archive(zlib_utils::zip_method_deflate(), archive, {}));
    EXPECT_EQ(test::read_file(archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

// Every refusal leaves the previous archive in place and no temporary file behind.
TEST_F(zip_archive, refusals_keep_the_previous_archive)
{
    const project_folder project(dir.path() / "project");
    const std::string archive = dir.file("export.zip");
    ASSERT_TRUE(zlib_utils::write_zip_archive(zlib_utils::zip_method_deflate(), archive, project.paths(),
                                              project.root.string()));
    const std::string good = test::read_file(archive);

    // A file of 5 GiB (sparse: nothing is read, it is refused by its size).
    const std::string big = (project.root / "big.bin").string();
    {
        const int handle = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(::ftruncate(handle, 5ll << 30), 0);
        ::close(handle);
    }

    struct refusal {
        std::string what;
        int32_t method;
        std::vector<std::string> extra;
        std::string root;
    };
    const refusal cases[] = {
        {"a missing file", 8, {(project.root / "missing.txt").string()}, project.root.string()},
        {"a folder", 8, {(project.root / "media").string()}, project.root.string()},
        {"a file outside the folder", 8, {dir.file("outside.txt")}, project.root.string()},
        {"a path through ..", 8, {(project.root / "media" / ".." / "project.sdx").string()}, project.root.string()},
        {"a file past 4 GiB", 8, {big}, project.root.string()},
        {"an unknown method", 12, {}, project.root.string()},
    };
    test::write_file(dir.file("outside.txt"), "outside");
    for (const auto& item : cases) {
        std::vector<std::string> paths = project.paths();
        paths.insert(paths.end(), item.extra.begin(), item.extra.end());
        EXPECT_FALSE(zlib_utils::write_zip_archive(item.method, archive, paths, item.root)) << item.what;
        EXPECT_EQ(test::read_file(archive), good) << item.what;
    }
    // An archive in a folder that does not exist.
    EXPECT_FALSE(zlib_utils::write_zip_archive(8, dir.file("no/such/folder/x.zip"), project.paths()));

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"export.zip", "outside.txt", "project"}));
}

TEST_F(zip_archive, an_archive_inside_the_folder_does_not_contain_itself)
{
    const project_folder project(dir.path() / "project");
    const std::string archive = (project.root / "export.zip").string();
    test::write_file(archive, "an older export");
    std::vector<std::string> paths = project.paths();
    paths.push_back(archive);
    ASSERT_TRUE(zlib_utils::write_zip_archive(8, archive, paths, project.root.string()));
    EXPECT_EQ(python("import zipfile; print(len(zipfile.ZipFile(\"" + archive + "\").namelist()))"), "4\n");
}

// A writer killed at any moment leaves either the previous archive or the complete new one.
TEST_F(zip_archive, a_killed_export_leaves_a_complete_archive)
{
    const project_folder project(dir.path() / "project");
    test::write_file((project.root / "large.bin").string(), random_bytes(30 << 20, 3));
    const std::string archive = dir.file("export.zip");
    ASSERT_TRUE(
        zlib_utils::write_zip_archive(8, archive, {(project.root / "project.sdx").string()}, project.root.string()));
    const std::string previous = test::read_file(archive);

    std::vector<std::string> paths = project.paths();
    paths.push_back((project.root / "large.bin").string());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        zlib_utils::write_zip_archive(8, archive, paths, project.root.string());
        ::_exit(0);
    }
    // Kill it once its temporary file exists (or let it finish).
    bool reaped = false;
    for (int i = 0; i < 4000 && !reaped; ++i) {
        bool writing = false;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            writing = writing || entry.path().extension() == ".tmp";
        if (writing)
            break;
        reaped = ::waitpid(child, nullptr, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!reaped) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    const std::string now = test::read_file(archive);
    if (now != previous) {
        EXPECT_EQ(test::run_command("python3 -m zipfile -t " + archive + " > /dev/null"), 0);
    }
}

} // namespace
} // namespace vesk::system
