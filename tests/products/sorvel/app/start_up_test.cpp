// The start-up's choices as tables: the project folder (command line, key store, launch folder) on real
// folders, the subnet texts; and the destroy list's order and the exit's removal of the temporary folder.
#include "products/sorvel/app/shutdown.h"
#include "products/sorvel/app/start_up.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

TEST(project_folder, the_command_line_wins_then_the_key_store_then_the_launch_folder)
{
    vesk::test::temp_dir dir;
    const std::string root = dir.path().string();
    const std::string launch = root + "/launch";
    fs::create_directories(launch);
    fs::create_directories(root + "/projects/show_a");
    vesk::test::write_file(root + "/a_file", "");
    // Relative folders are taken from the working folder, as the program's launch folder is.
    const fs::path previous = fs::current_path();
    ASSERT_EQ(::chdir(launch.c_str()), 0);
    struct back_to_previous {
        fs::path folder;
        ~back_to_previous() { fs::current_path(folder); }
    } restore{previous};

    struct folder_case {
        const char* label;
        std::string requested;
        std::optional<std::string> projects_dir;
        std::optional<std::string> current_project;
        std::string folder; // "" with an error
        project_folder_origin origin;
        bool warning;
    };
    const folder_case cases[] = {
        {"-project, absolute", root + "/cli", root + "/projects", "show_a", root + "/cli",
         project_folder_origin::command_line, false},
        {"-project, relative to the launch folder", "here/../rel/", std::nullopt, std::nullopt, launch + "/rel",
         project_folder_origin::command_line, false},
        {"-project whose parent is missing", root + "/missing/show", std::nullopt, std::nullopt, "",
         project_folder_origin::command_line, false},
        {"-project on a file", root + "/a_file", std::nullopt, std::nullopt, "", project_folder_origin::command_line,
         false},
        {"the key store's project by name", "", root + "/projects", "show_a", root + "/projects/show_a",
         project_folder_origin::key_store, false},
        {"a new project by name is made", "", root + "/projects/", "show_b", root + "/projects/show_b",
         project_folder_origin::key_store, false},
        {"no CurrentProject: \"default\"", "", root + "/projects", std::nullopt, root + "/projects/default",
         project_folder_origin::key_store, false},
        {"an empty CurrentProject: \"default\"", "", root + "/projects", "", root + "/projects/default",
         project_folder_origin::key_store, false},
        {"an absolute CurrentProject is used as it is", "", root + "/projects", root + "/elsewhere",
         root + "/elsewhere", project_folder_origin::key_store, false},
        {"a ProjectsDir that does not exist yet is made", "", root + "/new_projects", "show",
         root + "/new_projects/show", project_folder_origin::key_store, false},
        {"a ProjectsDir that cannot be made: the launch folder", "", root + "/no/such/projects", "show", launch,
         project_folder_origin::launch_folder, true},
        {"a ProjectsDir that is a file: the launch folder", "", root + "/a_file", "show", launch,
         project_folder_origin::launch_folder, true},
        {"an empty ProjectsDir: the launch folder", "", "", "show", launch, project_folder_origin::launch_folder,
         false},
        {"no key store values: the launch folder", "", std::nullopt, std::nullopt, launch,
         project_folder_origin::launch_folder, false},
    };
    for (const auto& c : cases) {
        const project_folder_choice choice =
            choose_project_folder(c.requested, {c.projects_dir, c.current_project}, launch);
        EXPECT_EQ(choice.folder, c.folder) << c.label;
        EXPECT_EQ(choice.origin, c.origin) << c.label;
        EXPECT_EQ(choice.error.empty(), !c.folder.empty()) << c.label << ": " << choice.error;
        EXPECT_EQ(choice.warning.empty(), !c.warning) << c.label << ": " << choice.warning;
        if (!c.folder.empty()) {
            EXPECT_TRUE(fs::is_directory(c.folder)) << c.label;
        }
    }
    EXPECT_FALSE(fs::exists(root + "/missing"));
    EXPECT_FALSE(fs::exists(root + "/no"));
}

TEST(project_folder, errors_name_the_folder_and_what_to_do)
{
    vesk::test::temp_dir dir;
    const project_folder_choice choice = choose_project_folder(dir.file("missing/show"), {}, dir.path().string());
    EXPECT_EQ(choice.error, "Sorvel cannot use the project folder " + dir.file("missing/show") +
                                ": No such file or directory. Give an existing folder, or one whose parent exists "
                                "and can be written, with -project.");
}

TEST(subnet, four_numbers_or_nothing)
{
    struct subnet_case {
        const char* text;
        uint32_t value;
    };
    const subnet_case cases[] = {
        {"192.168.1.0", 0xC0A80100u},
        {"127.0.0.1", 0x7F000001u},
        {"0.0.0.0", 0},
        {"1.2.3", 0},
        {"1.2.3.256", 0},
        {"1.2.a.4", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(subnet_value(c.text), c.value) << c.text;
}

TEST(destroy_list, keeps_the_final_order_of_its_lines)
{
    const shutdown_list list = make_shutdown_list([] {});
    std::vector<std::string> lines;
    size_t application = 0;
    size_t log_writer = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].line.empty())
            lines.push_back(list[i].line);
        if (list[i].name == "application")
            application = i;
        if (list[i].name == "log_writer")
            log_writer = i;
    }
    const std::vector<std::string> expected = {
        "Singleton - color_correction_interface - release cuda resources",
        "Singleton - color_correction_interface - destruction",
        "Singleton - Varnix - destruction",
        "Singleton - Dravo - destruction",
        "Singleton - optitrack manager - unregister listener",
        "Singleton - input_device_manager - destruction",
        "Singleton - audio_analysis_interface - destruction",
        "Singleton - audio_device_manager - destruction",
        "Singleton - asio_driver_manager - destruction",
        "Singleton - artnet - destruction",
        "Singleton - midi_interface - destruction",
        "Singleton - matrix_switcher_device_manager - destruction",
        "Singleton - projector_device_manager - destruction",
        "Singleton - light_sensor_config - destruction",
        "Singleton - mappable_io_module_manager - destruction",
        "Releasing Automation Plugins",
    };
    EXPECT_EQ(lines, expected);
    // The application goes after the GPU releases and before every manager; the log writer stops after the
    // automation plug-ins and before the configuration and the folders go.
    EXPECT_EQ(application, 2u);
    EXPECT_EQ(list[log_writer - 1].name, "automation_plugins");
    EXPECT_EQ(list.back().name, "lt_code_settings");
}

// The temporary folder at exit: only one this run made, only inside the project, and no link followed.
TEST(temporary_folder, only_the_runs_own_folder_inside_the_project_goes_and_no_link_is_followed)
{
    vesk::test::temp_dir dir;
    const std::string project = dir.file("project");
    const std::string outside = dir.file("outside");
    fs::create_directories(outside + "/keep");
    vesk::test::write_file(outside + "/keep/precious.txt", "user data");

    struct tmp_case {
        const char* label;
        std::function<std::string()> prepare; // returns the temporary folder's path
        bool made_by_this_run;
        bool removed;
    };
    const tmp_case cases[] = {
        {"made by this run",
         [&] {
             fs::create_directories(project + "/tmp/sub");
             vesk::test::write_file(project + "/tmp/sub/file", "x");
             return project + "/tmp";
         },
         true, true},
        {"there before this run",
         [&] {
             fs::create_directories(project + "/tmp");
             return project + "/tmp";
         },
         false, false},
        {"a link to a folder outside",
         [&] {
             fs::create_directory_symlink(outside, project + "/tmp");
             return project + "/tmp";
         },
         true, false},
        {"holding a link to a folder outside",
         [&] {
             fs::create_directories(project + "/tmp");
             fs::create_directory_symlink(outside + "/keep", project + "/tmp/link");
             return project + "/tmp";
         },
         true, true},
        {"outside the project", [&] { return project + "/../outside"; }, true, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(project);
        fs::create_directories(project);
        const std::string folder = c.prepare();
        std::string reason;
        const bool removed = remove_run_temporary_folder(project, folder, c.made_by_this_run, reason);
        EXPECT_EQ(removed, c.removed) << c.label << ": " << reason;
        EXPECT_EQ(!fs::exists(fs::symlink_status(folder)), c.removed) << c.label;
        EXPECT_EQ(vesk::test::read_file(outside + "/keep/precious.txt"), "user data") << c.label;
    }

    // "config/tmp" goes when empty, stays otherwise.
    fs::create_directories(project + "/config/tmp");
    remove_empty_config_tmp(project);
    EXPECT_FALSE(fs::exists(project + "/config/tmp"));
    fs::create_directories(project + "/config/tmp");
    vesk::test::write_file(project + "/config/tmp/x", "");
    remove_empty_config_tmp(project);
    EXPECT_TRUE(fs::exists(project + "/config/tmp/x"));
}

} // namespace
} // namespace sorvel
