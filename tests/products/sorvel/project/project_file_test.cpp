// A project path on disk: names of the companions, ".sdz" against Python's zlib, damaged files refused
// before anything changes, and saves that move all files or none.

#include "products/sorvel/project/data.h"
#include "products/sorvel/project/project_file.h"
#include "products/sorvel/project/zlib_utils.h"

#include "tests/products/sorvel/project/project_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sorvel::test {
namespace {

using project_file_test = project_folder_test;

const char* const python_compress =
    "python3 -c \"import sys,zlib; open(sys.argv[2],'wb').write(zlib.compress(open(sys.argv[1],'rb').read()))\" ";
const char* const python_decompress =
    "python3 -c \"import sys,zlib; open(sys.argv[2],'wb').write(zlib.decompress(open(sys.argv[1],'rb').read()))\" ";

bool same_bytes(const std::string& a, const std::string& b)
{
    return vesk::test::run_command("cmp -s '" + a + "' '" + b + "'") == 0;
}

// A project with a few values to tell it apart from a fresh one.
std::string sample_project_text()
{
    data project;
    project.set_local_name("alpha");
    project.get_or_create_sorvel_data("beta")->add_output(true);
    project.settings().dmx_master = "beta";
    project.settings().vsync_fps = 30.0;
    return save_text(project);
}

TEST(project_file_paths, companions_and_temporary_names_follow_the_extension_rules)
{
    struct load_row {
        const char* path;
        bool compressed;
        const char* io;
        const char* uuc;
    };
    for (const load_row& row : std::initializer_list<load_row>{
             {"/shows/show.sdz", true, "/shows/show.io", "/shows/show.uuc"},
             {"/shows/a.sdz.old/b.sdx", true, "/shows/a.io", "/shows/a.uuc"},
             {"notes.txt", false, "notes.txt.io", "notes.txt.uuc"},
             {"config/default_save.sdx", false, "config/default_save.io", "config/default_save.uuc"},
         }) {
        const project_paths paths = load_paths(row.path);
        EXPECT_EQ(paths.compressed, row.compressed) << row.path;
        EXPECT_EQ(paths.io, row.io) << row.path;
        EXPECT_EQ(paths.uuc, row.uuc) << row.path;
    }

    struct save_row {
        const char* path;
        const char* base;
    };
    for (const save_row& row : std::initializer_list<save_row>{
             {"/p/show.sdx", "/p/show"}, {"/p/show", "/p/show"}, {"a.sdx.bak", "a"}, {"x.sdx.sdx", "x"}}) {
        const save_paths paths = save_paths_for(row.path);
        const std::string base = row.base;
        EXPECT_EQ(paths.project, base + ".sdx") << row.path;
        EXPECT_EQ(paths.uuc, base + ".uuc") << row.path;
        EXPECT_EQ(paths.io, base + ".io") << row.path;
        EXPECT_EQ(paths.temporary_project, base + ".tmp.sdx") << row.path;
        EXPECT_EQ(paths.temporary_uuc, base + ".tmp.uuc") << row.path;
        EXPECT_EQ(paths.temporary_io, base + ".tmp.io") << row.path;
    }
    EXPECT_TRUE(save_paths_for("").project.empty());
}

TEST_F(project_file_test, an_sdz_made_by_python_loads_like_its_text_and_our_deflate_inflates_in_python)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("python3", "python3"));
    const std::string text = sample_project_text();
    vesk::test::write_file(file("show.sdx"), text);
    ASSERT_EQ(vesk::test::run_command(python_compress + file("show.sdx") + " " + file("show.sdz")), 0);

    data from_text;
    from_text.set_local_name("alpha");
    data from_sdz;
    from_sdz.set_local_name("alpha");
    ASSERT_TRUE(load_project(file("show.sdx"), from_text).ok());
    bool prepared = false;
    const project_status status = load_project(file("show.sdz"), from_sdz, [&](data&) { prepared = true; });
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_TRUE(prepared);
    EXPECT_EQ(save_text(from_sdz), save_text(from_text));
    EXPECT_EQ(from_sdz.settings().dmx_master, "beta");

    // The other way: what we deflate, Python inflates to the same bytes.
    std::string deflated;
    ASSERT_EQ(zlib_utils::compress_string(text, deflated), 0);
    vesk::test::write_file(file("ours.z"), deflated);
    ASSERT_EQ(vesk::test::run_command(python_decompress + file("ours.z") + " " + file("ours.txt")), 0);
    EXPECT_TRUE(same_bytes(file("ours.txt"), file("show.sdx")));
    std::string inflated;
    EXPECT_EQ(zlib_utils::decompress(vesk::test::read_file(file("show.sdz")), inflated), 0);
    EXPECT_EQ(inflated, text);
}

TEST(project_zlib, inflating_refuses_damage_and_bounds_the_output)
{
    const std::string text(100000, 'a');
    std::string deflated;
    ASSERT_EQ(zlib_utils::compress_string(text, deflated, 9), 0);
    std::string out;
    EXPECT_EQ(zlib_utils::decompress(deflated.substr(0, deflated.size() / 2), out), -5) << "cut: Z_BUF_ERROR";
    out.clear();
    EXPECT_EQ(zlib_utils::decompress("this is no zlib stream", out), -3) << "Z_DATA_ERROR";
    out.clear();
    EXPECT_EQ(zlib_utils::decompress(deflated, out, nullptr, 16384, false, 50000), -5) << "past the limit";
    EXPECT_LE(out.size(), 50000u);
    std::string raw;
    ASSERT_EQ(zlib_utils::compress_string(text, raw, 1, nullptr, 16384, true), 0);
    out.clear();
    EXPECT_EQ(zlib_utils::decompress(raw, out, nullptr, 1000, true), 0);
    EXPECT_EQ(out, text);
}

TEST_F(project_file_test, damaged_projects_are_refused_with_their_cause_and_change_nothing)
{
    VESK_REQUIRE_TOOL(vesk::test::missing_program("python3", "python3"));
    const std::string text = sample_project_text();
    vesk::test::write_file(file("whole.sdx"), text);
    ASSERT_EQ(vesk::test::run_command(python_compress + file("whole.sdx") + " " + file("whole.sdz")), 0);
    const std::string compressed = vesk::test::read_file(file("whole.sdz"));
    const size_t data_end = text.find("</data>");

    struct damaged_case {
        const char* name;
        std::string bytes;
        const char* cause;
    };
    const std::vector<damaged_case> cases = {
        {"cut.sdz", compressed.substr(0, compressed.size() * 2 / 3), "compressed stream is cut"},
        {"noise.sdz", "not a zlib stream at all", "compressed data is damaged"},
        {"inside.sdx", text.substr(0, data_end - 10), "ends inside its <data> block"},
        {"nodata.sdx", std::string(data::magic) + "\n<dmx_master>\nx\n</dmx_master>\n", "holds no <data> block"},
        {"empty.sdx", "", "the file is empty"},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.name);
        vesk::test::write_file(file(c.name), c.bytes);
        vesk::test::write_file(file(std::string(c.name) + ".before"), c.bytes);
        data project;
        project.set_local_name("alpha");
        project.settings().dmx_master = "mine";
        const std::string before = save_text(project);
        bool prepared = false;
        const int64_t mark = log_mark();
        const project_status status = load_project(file(c.name), project, [&](data&) { prepared = true; });

        EXPECT_EQ(status.result, project_status::code::damaged);
        EXPECT_FALSE(status.loaded_or_missing()) << "the exit save must leave this file alone";
        EXPECT_EQ(status.path, file(c.name));
        EXPECT_NE(status.cause.find(c.cause), std::string::npos) << status.cause;
        EXPECT_FALSE(prepared);
        EXPECT_EQ(save_text(project), before);
        const std::string logs = logs_since(mark);
        EXPECT_NE(logs.find("Cannot load project " + file(c.name)), std::string::npos) << logs;
        EXPECT_TRUE(same_bytes(file(c.name), file(std::string(c.name) + ".before")));
    }
}

TEST_F(project_file_test, a_missing_project_is_no_damage_and_an_unreadable_one_is)
{
    data project;
    project.set_local_name("alpha");
    testing::internal::CaptureStderr();
    const project_status missing = load_project(file("absent.sdx"), project);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("error: \nunable to find file : " + file("absent.sdx")),
              std::string::npos);
    EXPECT_EQ(missing.result, project_status::code::missing);
    EXPECT_TRUE(missing.loaded_or_missing());

    std::filesystem::create_directory(file("folder.sdx"));
    testing::internal::CaptureStderr();
    const project_status folder = load_project(file("folder.sdx"), project);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(folder.result, project_status::code::unreadable);
    EXPECT_FALSE(folder.loaded_or_missing());
}

// Companion writers that put a known text in their file.
project_save_hooks text_hooks(const std::string& ui, const std::string& io, bool* committed = nullptr)
{
    project_save_hooks hooks;
    hooks.write_ui = [ui](const std::string& path, std::string&) {
        vesk::test::write_file(path, ui);
        return true;
    };
    hooks.write_io = [io](const std::string& path, std::string&) {
        vesk::test::write_file(path, io);
        return true;
    };
    if (committed != nullptr)
        hooks.after_commit = [committed] { *committed = true; };
    return hooks;
}

std::vector<std::string> folder_names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(project_file_test, a_save_writes_the_project_and_its_companions_and_reads_back)
{
    std::filesystem::create_directory(file("shows"));
    data project;
    project.set_local_name("alpha");
    project.settings().io_master = "alpha";
    bool committed = false;
    project_save_hooks hooks = text_hooks("layout", "devices", &committed);
    hooks.write_sessions = [&](std::vector<file_move>& moves, std::string&) {
        vesk::test::write_file(file("shows/session.tmp.ssd"), "session");
        moves.push_back({file("shows/session.tmp.ssd"), file("shows/session.ssd")});
        return true;
    };
    const project_status status = save_project(file("shows/show.sdx.bak"), project, hooks);

    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_TRUE(committed);
    EXPECT_EQ(folder_names(folder_.path() / "shows"),
              (std::vector<std::string>{"session.ssd", "show.io", "show.sdx", "show.uuc"}));
    EXPECT_EQ(vesk::test::read_file(file("shows/show.sdx")), save_text(project));
    EXPECT_EQ(vesk::test::read_file(file("shows/show.uuc")), "layout");
    EXPECT_EQ(vesk::test::read_file(file("shows/show.io")), "devices");

    data read;
    read.set_local_name("alpha");
    ASSERT_TRUE(load_project(file("shows/show.sdx"), read).ok());
    EXPECT_EQ(read.settings().io_master, "alpha");

    // Saving again replaces the files and keeps the permissions they were given.
    const auto mode =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read;
    std::filesystem::permissions(file("shows/show.sdx"), mode);
    project.settings().io_master = "beta";
    ASSERT_TRUE(save_project(file("shows/show.sdx"), project, text_hooks("layout 2", "devices 2")).ok());
    EXPECT_EQ(std::filesystem::status(file("shows/show.sdx")).permissions(), mode);
    EXPECT_EQ(vesk::test::read_file(file("shows/show.uuc")), "layout 2");
    EXPECT_EQ(vesk::test::read_file(file("shows/show.sdx")), save_text(project));

    const int64_t mark = log_mark();
    EXPECT_EQ(save_project("", project).result, project_status::code::empty_path);
    EXPECT_NE(logs_since(mark).find("Sorvel_model - Cannot write to output file : file path is empty"),
              std::string::npos);
}

// Keeps a folder from taking new files (and from losing or renaming any) while it lives: an immutable
// folder for root, whom permissions do not stop; a folder without write permission otherwise.
class locked_folder {
public:
    explicit locked_folder(const std::string& folder)
        : folder_(folder), as_root_(vesk::test::command_output("id -u") == "0\n")
    {
        locked_ =
            vesk::test::run_command(as_root_ ? "chattr +i '" + folder_ + "'" : "chmod a-w '" + folder_ + "'") == 0;
    }
    ~locked_folder()
    {
        vesk::test::run_command(as_root_ ? "chattr -i '" + folder_ + "'" : "chmod u+w '" + folder_ + "'");
    }
    bool locked() const { return locked_; }

private:
    std::string folder_;
    bool as_root_;
    bool locked_ = false;
};

TEST_F(project_file_test, a_failed_save_moves_nothing_and_leaves_the_old_files_byte_for_byte)
{
    std::filesystem::create_directory(file("p"));
    data old_project;
    old_project.set_local_name("alpha");
    ASSERT_TRUE(save_project(file("p/show.sdx"), old_project, text_hooks("old layout", "old devices")).ok());
    for (const char* name : {"show.sdx", "show.uuc", "show.io"})
        std::filesystem::copy_file(file(std::string("p/") + name), file(std::string(name) + ".old"));
    const std::vector<std::string> before = folder_names(folder_.path() / "p");

    data new_project;
    new_project.set_local_name("alpha");
    new_project.settings().dmx_master = "changed";

    struct failure_case {
        const char* name;
        std::function<void(project_save_hooks&)> arrange;
        const char* failed_file;
    };
    std::unique_ptr<locked_folder> lock;
    // Every case also has input-session files to move; a case may replace their writer.
    const std::vector<failure_case> cases = {
        {"a folder that takes no new file",
         [&](project_save_hooks&) {
             lock = std::make_unique<locked_folder>(file("p"));
             ASSERT_TRUE(lock->locked());
         },
         "show.tmp.sdx"},
        {"the layout's writer fails",
         [](project_save_hooks& hooks) {
             hooks.write_ui = [](const std::string& path, std::string& cause) {
                 vesk::test::write_file(path, "half");
                 cause = "the toolkit could not write the layout";
                 return false;
             };
         },
         "show.tmp.uuc"},
        {"the last rename fails after the others were done",
         [&](project_save_hooks& hooks) {
             hooks.write_sessions = [&](std::vector<file_move>& moves, std::string&) {
                 vesk::test::write_file(file("p/session.tmp.ssd"), "session");
                 moves.push_back({file("p/session.tmp.ssd"), file("p/no such folder/session.ssd")});
                 return true;
             };
         },
         "session.ssd"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        project_save_hooks hooks = text_hooks("new layout", "new devices");
        bool committed = false;
        hooks.after_commit = [&] { committed = true; };
        hooks.write_sessions = [&](std::vector<file_move>& moves, std::string&) {
            vesk::test::write_file(file("p/session.tmp.ssd"), "session");
            moves.push_back({file("p/session.tmp.ssd"), file("p/session.ssd")});
            return true;
        };
        c.arrange(hooks);
        const int64_t mark = log_mark();
        testing::internal::CaptureStderr();
        const project_status status = save_project(file("p/show.sdx"), new_project, hooks);
        testing::internal::GetCapturedStderr();
        lock.reset();

        EXPECT_EQ(status.result, project_status::code::write_failed);
        EXPECT_NE(status.path.find(c.failed_file), std::string::npos) << status.message();
        EXPECT_FALSE(committed);
        EXPECT_NE(logs_since(mark).find("Cannot save the project to " + file("p/show.sdx")), std::string::npos);
        for (const char* name : {"show.sdx", "show.uuc", "show.io"})
            EXPECT_TRUE(same_bytes(file(std::string("p/") + name), file(std::string(name) + ".old"))) << name;
        EXPECT_EQ(folder_names(folder_.path() / "p"), before) << "no temporary file is left";
    }
}

} // namespace
} // namespace sorvel::test
