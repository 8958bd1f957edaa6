#include "vesk/system/xdg_user_dirs.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vesk::system {
namespace {

TEST(xdg_user_dirs, parses_the_user_dirs_file)
{
    const std::string text = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                             "XDG_PICTURES_DIR=\"/data/Bilder mit Leerzeichen\"\n"
                             "XDG_MUSIC_DIR=\"relative\"\n";
    EXPECT_EQ(xdg_user_dirs::parse_user_dirs(text, "XDG_DESKTOP_DIR", "/home/u"), "/home/u/Bureau");
    EXPECT_EQ(xdg_user_dirs::parse_user_dirs(text, "XDG_PICTURES_DIR", "/home/u"), "/data/Bilder mit Leerzeichen");
    EXPECT_EQ(xdg_user_dirs::parse_user_dirs(text, "XDG_MUSIC_DIR", "/home/u"), "");
    EXPECT_EQ(xdg_user_dirs::parse_user_dirs(text, "XDG_DOCUMENTS_DIR", "/home/u"), "");
}

// Sets an environment variable for one scope.
class scoped_env {
public:
    scoped_env(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~scoped_env()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(xdg_user_dirs, reads_the_file_of_the_home_and_falls_back_to_the_usual_names)
{
    test::temp_dir home;
    ASSERT_EQ(test::run_command("mkdir -p '" + home.file(".config") + "' '" + home.file("Schreibtisch") + "' '" +
                                home.file("Documents") + "'"),
              0);
    test::write_file(home.file(".config/user-dirs.dirs"),
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/\"\n");
    scoped_env set_home("HOME", home.path().string());
    scoped_env no_config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(xdg_user_dirs::user_directory("XDG_DESKTOP_DIR", "Desktop"), home.file("Schreibtisch"));
    EXPECT_EQ(xdg_user_dirs::user_directory("XDG_DOCUMENTS_DIR", "Documents"), home.file("Documents"));
    EXPECT_EQ(xdg_user_dirs::user_directory("XDG_PICTURES_DIR", "Pictures"), "");  // switched off: the home itself
    EXPECT_EQ(xdg_user_dirs::user_directory("XDG_DOWNLOAD_DIR", "Downloads"), ""); // no such folder
}

} // namespace
} // namespace vesk::system
