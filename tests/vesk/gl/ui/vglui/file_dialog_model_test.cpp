#include "vesk/gl/ui/vglui/file_dialog_model.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk::vglui {
namespace {

namespace model = file_dialog_model;

TEST(file_dialog_model, glob_filters_match_the_whole_name_ignoring_case)
{
    struct row {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const row rows[] = {
        {"a.xml", "*.xml", true},
        {"A.XML", "*.xml", true},
        {"a.m", "*.xml", false},
        {"notes", "*.xml", false},
        {"a.xml.bak", "*.xml", false},
        {"x.png", "*.PNG", true},
        {"notes", "*.*", true},
        {"a.txt", "*.*", true},
        {"shot_01.png", "shot_??.png", true},
        {"shot_1.png", "shot_??.png", false},
        {"é ü.png", "*.png", true},
        {"a.txt", "", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(model::matches_pattern(r.name, r.pattern), r.matches) << r.name << " / " << r.pattern;

    const std::vector<file_dialog_filter> filters = {{"XML File (*.xml)", {"*.xml"}}, {"Images", {"*.png", "*.jpg"}}};
    EXPECT_TRUE(model::passes_filter("a.xml", filters, 0));
    EXPECT_FALSE(model::passes_filter("notes", filters, 0));
    EXPECT_TRUE(model::passes_filter("b.JPG", filters, 1));
    EXPECT_FALSE(model::passes_filter("a.xml", filters, 1));
    EXPECT_FALSE(model::passes_filter("a.xml", filters, 2)); // no such filter: nothing listed
    EXPECT_TRUE(model::passes_filter("anything", {}, -1));
}

std::shared_ptr<system::file_structure> entry(const std::string& name, bool folder, uint64_t time,
                                              const std::string& type, uint64_t size)
{
    return std::make_shared<system::file_structure>(name, folder ? "/d/" + name : "/d", folder, 0, time, type, size, 0);
}

std::vector<std::string> names_of(const std::vector<model::node_ptr>& nodes)
{
    std::vector<std::string> names;
    for (const auto& node : nodes)
        names.push_back(node->name);
    return names;
}

TEST(file_dialog_model, sort_keys_order_entries_and_groups)
{
    const std::vector<model::node_ptr> folders = {entry("b_dir", true, 5, "File folder", 0),
                                                  entry("A_dir", true, 9, "File folder", 0)};
    const std::vector<model::node_ptr> files = {entry("c.txt", false, 1, "TXT File", 300),
                                                entry("a.png", false, 7, "PNG File", 10),
                                                entry("B.xml", false, 3, "XML File", 20)};
    using names = std::vector<std::string>;
    EXPECT_EQ(names_of(model::order_entries(folders, files, 0, true)),
              (names{"A_dir", "b_dir", "a.png", "B.xml", "c.txt"}));
    // Name descending: files first.
    EXPECT_EQ(names_of(model::order_entries(folders, files, 1, true)),
              (names{"c.txt", "B.xml", "a.png", "b_dir", "A_dir"}));
    EXPECT_EQ(names_of(model::order_entries(folders, files, 2, true)),
              (names{"b_dir", "A_dir", "c.txt", "B.xml", "a.png"}));
    // Type descending keeps folders first, in scan order.
    EXPECT_EQ(names_of(model::order_entries(folders, files, 5, true)),
              (names{"b_dir", "A_dir", "B.xml", "c.txt", "a.png"}));
    EXPECT_EQ(names_of(model::order_entries(folders, files, 7, true)),
              (names{"c.txt", "B.xml", "a.png", "b_dir", "A_dir"}));
    EXPECT_EQ(names_of(model::order_entries(folders, files, 0, false)), (names{"A_dir", "b_dir"}));
}

TEST(file_dialog_model, size_and_date_texts)
{
    EXPECT_EQ(model::size_text(1536), "1.5 kB");
    EXPECT_EQ(model::size_text(51), "0.0 kB");
    EXPECT_EQ(model::size_text(1048576), "1024.0 kB");
    EXPECT_EQ(model::size_text(1048577), "1.0 MB");
    EXPECT_EQ(model::size_text(5ull << 40), "5.0 TB");
    EXPECT_EQ(model::date_text(0), "");
    EXPECT_EQ(model::date_text(133000000000000000ull).size(), 19u);
    system::file_structure file("a b.txt", "/d", false, 0, 0, "TXT File", 1536, 0);
    EXPECT_EQ(model::tooltip_text(file), "Name: a b.txt\nType: TXT File\nSize: 1.5 kB\nDate modified: ");
}

TEST(file_dialog_model, paths_parents_and_names)
{
    EXPECT_EQ(model::normalise_path("/a//b///c/"), "/a/b/c");
    EXPECT_EQ(model::normalise_path("  /tmp/x  "), "/tmp/x");
    EXPECT_EQ(model::normalise_path("/"), "/");
    EXPECT_EQ(model::normalise_path("//server//share"), "//server/share");
    EXPECT_EQ(model::normalise_path(""), "");

    std::string parent = "unchanged";
    EXPECT_TRUE(model::parent_folder("/a/b", parent));
    EXPECT_EQ(parent, "/a");
    EXPECT_TRUE(model::parent_folder("/a/", parent));
    EXPECT_EQ(parent, "/");
    parent = "unchanged";
    EXPECT_FALSE(model::parent_folder("/", parent));
    EXPECT_FALSE(model::parent_folder("//server", parent));
    EXPECT_FALSE(model::parent_folder("plain", parent));
    EXPECT_EQ(parent, "unchanged");
    EXPECT_TRUE(model::parent_folder("//server/share", parent));
    EXPECT_EQ(parent, "//server");

    std::string base;
    std::string ext;
    model::split_extension("v1.2", base, ext);
    EXPECT_EQ(base, "v1");
    EXPECT_EQ(ext, ".2");
    model::split_extension(".profile", base, ext);
    EXPECT_EQ(base, ".profile");
    EXPECT_EQ(ext, "");
    EXPECT_EQ(model::last_component("/a/b c/"), "b c");
}

TEST(file_dialog_model, save_names_with_separators_are_refused)
{
    std::string reason;
    for (const char* bad : {"../x", "/etc/x", "a/b", "a\\b", "", ".", "..", "a\nb"}) {
        EXPECT_FALSE(model::is_valid_file_name(bad, reason)) << bad;
        EXPECT_FALSE(reason.empty());
    }
    for (const char* good : {"x.txt", "naïve name.png", "..x", "a..b"})
        EXPECT_TRUE(model::is_valid_file_name(good, reason)) << good;
}

TEST(file_dialog_model, numbered_free_path_skips_taken_names)
{
    test::temp_dir dir;
    test::write_file(dir.file("a (2).txt"), "x");
    ASSERT_EQ(test::run_command("ln -s missing '" + dir.file("a (3).txt") + "'"), 0); // a dangling link takes a name
    EXPECT_EQ(model::numbered_free_path(dir.path().string(), "a", ".txt", 2), dir.file("a (4).txt"));
    EXPECT_EQ(model::numbered_free_path(dir.path().string(), "a", ".txt", 1), dir.file("a (1).txt"));
}

TEST(file_dialog_model, type_ahead_repeats_and_extends)
{
    const std::vector<std::string> names = {"alpha", "Beta", "abacus", "ab", "zeta"};
    model::type_ahead search;
    EXPECT_EQ(search.on_key('A', 1000, names, -1), 0);
    EXPECT_EQ(search.on_key('A', 1200, names, 0), 2); // the same key again: the next row beginning with A
    EXPECT_EQ(search.on_key('A', 1300, names, 2), 3);
    model::type_ahead other;
    EXPECT_EQ(other.on_key('A', 5000, names, -1), 0);
    EXPECT_EQ(other.on_key('B', 5100, names, 0), 2); // "AB"
    EXPECT_EQ(other.on_key('B', 9000, names, 2), 1); // after a pause a new search: "B"
    EXPECT_EQ(other.on_key('Q', 9100, names, 1), -1);
}

TEST(file_dialog_model, name_lists)
{
    EXPECT_EQ(model::join_names({"a.txt", "b c.png"}), "a.txt | b c.png");
    EXPECT_EQ(model::join_names({}), "");
    EXPECT_EQ(model::split_names("a.txt | bc.png||"), (std::vector<std::string>{"a.txt", "bc.png"}));
}

} // namespace
} // namespace vesk::vglui
