#include "vesk/gl/ui/vglui/file_dialog_places.h"

#include "tests/support/test_support.h"
#include "vesk/gl/ui/vglui/static_data.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesk::vglui {
namespace {

TEST(file_dialog_places, computer_holds_the_root_and_the_home_folders)
{
    test::temp_dir home;
    ASSERT_EQ(test::run_command("mkdir -p '" + home.file(".config") + "' '" + home.file("Bureau") + "' '" +
                                home.file("Mes Documents") + "' '" + home.file("Downloads") + "'"),
              0);
    test::write_file(home.file(".config/user-dirs.dirs"),
                     "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Mes Documents\"\n");
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home != nullptr ? old_home : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    const auto locations = file_dialog_places::computer_locations();
    const std::string downloads = file_dialog_places::place_folder(file_dialog_places::place_downloads);
    ::setenv("HOME", saved.c_str(), 1);

    ASSERT_GE(locations.size(), 4u);
    EXPECT_EQ(locations[0], (file_dialog_places::location{"File System ( / )", "/"}));
    EXPECT_EQ(locations[1], (file_dialog_places::location{"Home", home.path().string()}));
    EXPECT_EQ(locations[2], (file_dialog_places::location{"Desktop", home.file("Bureau")}));
    EXPECT_EQ(locations[3], (file_dialog_places::location{"Documents", home.file("Mes Documents")}));
    // No pictures folder exists: none is listed. Every further entry is a mounted volume.
    for (size_t i = 4; i < locations.size(); ++i)
        EXPECT_NE(locations[i].name.find(" ( "), std::string::npos) << locations[i].name;
    EXPECT_EQ(downloads, home.file("Downloads"));
}

TEST(file_dialog_places, bookmarks_are_unique_by_folder_and_found_by_name)
{
    file_dialog_bookmarks().clear();
    EXPECT_TRUE(file_dialog_places::add_bookmark("/a/shows"));
    EXPECT_FALSE(file_dialog_places::add_bookmark("/a/shows"));
    EXPECT_TRUE(file_dialog_places::add_bookmark("/b/shows"));
    std::string folder;
    ASSERT_TRUE(file_dialog_places::bookmark_folder("shows", folder));
    EXPECT_EQ(folder, "/a/shows"); // the first of two with the same name
    EXPECT_TRUE(file_dialog_places::remove_bookmark("/a/shows"));
    ASSERT_TRUE(file_dialog_places::bookmark_folder("shows", folder));
    EXPECT_EQ(folder, "/b/shows");
    EXPECT_FALSE(file_dialog_places::remove_bookmark("/nowhere"));
    file_dialog_bookmarks().clear();
}

} // namespace
} // namespace vesk::vglui
