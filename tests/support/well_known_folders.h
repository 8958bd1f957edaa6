#pragma once

// The well-known folders registered as start-up registers them, for test programs whose components read them
// (a projector reads the display device database in the assets folder). The program's folders lie beside the
// test program; the project is a private temporary folder with nothing made in it.

#include "tests/support/test_support.h"
#include "vesk/core/directory_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace vesk::test {

inline void register_well_known_folders(const std::string& project)
{
    auto& directories = *directory_manager::instance();
    std::error_code ec;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    directories.set_directory(program_directory, program + "/");
    directories.set_directory(bin32_directory, program + "/../bin32/");
    directories.set_directory(skins_directory, program + "/../skin/");
    directories.set_directory(fonts_directory, program + "/../fonts/");
    directories.set_directory(effects_directory, program + "/../fx/");
    directories.set_directory(assets_directory, program + "/../assets/");
    const std::pair<directory_id, const char*> project_folders[] = {
        {project_directory, ""},   {config_directory, "config/"}, {content_directory, "content/"},
        {logs_directory, "logs/"}, {models_directory, "models/"}, {plugins_directory, "plugins/"},
        {tmp_directory, "tmp/"},   {dravo_directory, "dravo/"},   {monitoring_directory, "monitoring/"},
    };
    for (const auto& [id, name] : project_folders)
        directories.set_directory(id, project + "/" + name);
}

// Registers the folders before the program's first test: ::testing::AddGlobalTestEnvironment(new
// well_known_folders) at namespace scope of a test file.
class well_known_folders : public ::testing::Environment {
public:
    void SetUp() override { register_well_known_folders(project_.path().string()); }

private:
    temp_dir project_;
};

} // namespace vesk::test
