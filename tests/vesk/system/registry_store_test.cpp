#include "vesk/system/registry_store.h"

#include "tests/support/test_support.h"
#include "vesk/system/os_tools.h"
#include "vesk/system/system_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vesk::system {
namespace {

const std::string product_key = "Software\\Qel\\software\\sorvel";
const std::string taskbar_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

class registry_store_test : public testing::Test {
protected:
    void SetUp() override { registry_store::set_file_path(dir_.file("config/vesk/registry.xml")); }
    void TearDown() override { registry_store::set_file_path(""); }
    std::string file() const { return dir_.file("config/vesk/registry.xml"); }

    test::temp_dir dir_;
};

TEST_F(registry_store_test, writes_to_a_missing_key_fail_and_create_nothing)
{
    EXPECT_FALSE(system_tools::write_registry_dword(taskbar_key, "MMTaskbarEnabled", 0, registry_root::current_user));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("config")));

    ASSERT_TRUE(registry_store::create_key(registry_root::local_machine, product_key));
    EXPECT_FALSE(system_tools::write_registry_dword(taskbar_key, "MMTaskbarEnabled", 0, registry_root::current_user));
    EXPECT_FALSE(registry_store::key_exists(registry_root::current_user, taskbar_key));
    EXPECT_FALSE(registry_store::write_string(registry_root::current_user, product_key, "x", "y"))
        << "the same key under another root is another key";
}

TEST_F(registry_store_test, values_are_written_read_and_found_without_case)
{
    ASSERT_TRUE(registry_store::create_key(registry_root::current_user, taskbar_key));
    ASSERT_TRUE(registry_store::create_key(registry_root::local_machine, product_key));
    EXPECT_TRUE(registry_store::create_key(registry_root::local_machine, "software\\qel\\SOFTWARE\\sorvel\\"));
    EXPECT_TRUE(registry_store::key_exists(registry_root::local_machine, "Software\\Qel"));
    EXPECT_FALSE(registry_store::key_exists(registry_root::local_machine, "Software\\Qe"));

    EXPECT_TRUE(system_tools::write_registry_dword(taskbar_key, "MMTaskbarEnabled", 0, registry_root::current_user));
    EXPECT_TRUE(system_tools::write_registry_string(product_key, "ProjectsDir", "/home/show/projects & <tests>"));
    EXPECT_TRUE(registry_store::write_string(registry_root::local_machine, product_key, "CurrentProject",
                                             "  spaced \"name\"  "));
    EXPECT_TRUE(registry_store::write_dword(registry_root::local_machine, product_key, "Level", 4294967295u));

    EXPECT_EQ(registry_store::read_dword(registry_root::current_user, taskbar_key, "mmtaskbarenabled"), 0u);
    EXPECT_EQ(
        registry_store::read_string(registry_root::local_machine, "SOFTWARE\\QEL\\software\\Sorvel", "projectsdir"),
        "/home/show/projects & <tests>");
    EXPECT_EQ(registry_store::read_string(registry_root::local_machine, product_key, "CurrentProject"),
              "  spaced \"name\"  ");
    EXPECT_EQ(registry_store::read_dword(registry_root::local_machine, product_key, "Level"), 4294967295u);
    EXPECT_FALSE(registry_store::read_dword(registry_root::local_machine, product_key, "ProjectsDir"))
        << "a string is not a number";
    EXPECT_FALSE(registry_store::read_string(registry_root::local_machine, product_key, "Missing"));

    // Rewriting a value keeps one value of the first spelling.
    EXPECT_TRUE(registry_store::write_dword(registry_root::local_machine, product_key, "LEVEL", 7));
    EXPECT_EQ(registry_store::read_dword(registry_root::local_machine, product_key, "Level"), 7u);
    const std::string text = test::read_file(file());
    EXPECT_NE(text.find("name=\"Software\\Qel\\software\\sorvel\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"MMTaskbarEnabled\" type=\"dword\""), std::string::npos) << text;
    EXPECT_EQ(text.find("LEVEL"), std::string::npos) << text;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.file("config/vesk")),
                            std::filesystem::directory_iterator()),
              2)
        << "the store and its lock file, no temporary file";
}

TEST_F(registry_store_test, a_damaged_file_is_never_overwritten)
{
    ASSERT_TRUE(registry_store::create_key(registry_root::local_machine, product_key));
    test::write_file(file(), "<registry><key root=");
    EXPECT_FALSE(registry_store::write_string(registry_root::local_machine, product_key, "ProjectsDir", "/x"));
    EXPECT_FALSE(registry_store::create_key(registry_root::local_machine, "Other"));
    EXPECT_FALSE(registry_store::read_string(registry_root::local_machine, product_key, "ProjectsDir"));
    EXPECT_EQ(test::read_file(file()), "<registry><key root=");
}

} // namespace
} // namespace vesk::system
