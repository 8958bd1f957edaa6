#include "vesk/media/media_system_preferences.h"

#include "tests/vesk/media/media_test_log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::media {
namespace {

media_system_preferences changed_preferences()
{
    media_system_preferences p;
    p.monitored_directory = {7, 9, 4294967295u};
    p.import_base_directory = 7;
    p.prefered_import_directory = {{1, 7}, {5, 9}, {-1, 11}};
    p.tmp_directory = 11;
    p.ip_addr_ex = {"render-01", "10.0.0.2", "<odd & name>", "  padded  "};
    p.image_sequence_enabled = false;
    p.preferred_media = true;
    p.prefer_latest_media = true;
    p.auto_load_3d_models = false;
    p.auto_convert = false;
    p.auto_delete = true;
    p.force_legacy_conversion = true;
    p.watch_folder_parameters.conflict_preference = 2;
    p.watch_folder_parameters.watch_frequency = 15;
    p.watch_folder_parameters.watch_pause = false;
    p.watch_folder_parameters.directory_selected = true;
    p.watch_folder_parameters.watch_directory = "/srv/show media/in <coming> & ça";
    p.watch_folder_parameters.selected_playlist = 3;
    p.conversion_parameters.vep.codec = 2;
    p.conversion_parameters.ub_frame_idx = 99;
    p.split_obj_id = 42;
    return p;
}

// What a write and read cannot carry: the reader's own values of the members that are not stored.
media_system_preferences stored_part(media_system_preferences p, const media_system_preferences& reader)
{
    p.mp4_pre_convert = reader.mp4_pre_convert;
    p.watch_folder_parameters.watch_option = reader.watch_folder_parameters.watch_option;
    p.ip_addr_ex_system = reader.ip_addr_ex_system;
    return p;
}

bool read_into(media_system_preferences& p, const std::string& text)
{
    std::istringstream in(text);
    return p.read_xml(in);
}

std::string wrap(const std::string& body)
{
    return "<media_system_preferences>\n" + body + "</media_system_preferences>\n";
}

TEST(media_system_preferences, default_text)
{
    const std::string text = media_system_preferences().to_xml();
    EXPECT_EQ(text.rfind("<media_system_preferences>\n<import_base_directory>\n4294967295\n</import_base_directory>\n"
                         "<tmp_directory>\n4294967295\n</tmp_directory>\n<image_sequence_enabled>\n1\n",
                         0),
              0u);
    EXPECT_EQ(text.find("<ip_addr_ex>"), std::string::npos);
    EXPECT_EQ(text.find("<watch_directory>"), std::string::npos);
    EXPECT_EQ(text.find("mp4_pre_convert"), std::string::npos);
    EXPECT_NE(text.find("<split_obj_id>\n-1\n</split_obj_id>\n<conversion_parameters>\n<conversion_params>\n"),
              std::string::npos);
    EXPECT_NE(text.find("<watch_folder_parameters>\n<watch_folder_parameters>\n<conflict_preference>\n0\n"),
              std::string::npos);
    EXPECT_NE(text.find("</watch_folder_parameters>\n\n</watch_folder_parameters>\n</media_system_preferences>\n"),
              std::string::npos);
    EXPECT_EQ(media_system_preferences().get_prefered_import_directory(1), -1);
}

TEST(media_system_preferences, round_trip)
{
    media_system_preferences reader;
    reader.mp4_pre_convert = true;
    reader.watch_folder_parameters.watch_option = true;
    reader.ip_addr_ex_system = {"corvax-1"};
    const media_system_preferences written = changed_preferences();
    ASSERT_TRUE(read_into(reader, written.to_xml()));
    EXPECT_EQ(reader, stored_part(written, reader));
    EXPECT_EQ(reader.watch_folder_parameters.watch_directory, "/srv/show media/in <coming> & ça");
    EXPECT_EQ(reader.ip_addr_ex_system, std::vector<std::string>{"corvax-1"});
    EXPECT_EQ(reader.get_prefered_import_directory(5), 9);

    // And back to the defaults: the lists are emptied by the reader; the watch directory, not written while
    // none is selected, keeps the path the record had.
    ASSERT_TRUE(read_into(reader, media_system_preferences().to_xml()));
    media_system_preferences expected = stored_part(media_system_preferences(), reader);
    expected.watch_folder_parameters.watch_directory = written.watch_folder_parameters.watch_directory;
    EXPECT_EQ(reader, expected);
}

TEST(media_system_preferences, names_that_cannot_be_stored_are_left_out)
{
    media_system_preferences p;
    p.ip_addr_ex = {"a", "", "b\nc", "d", "e\r"};
    media_system_preferences read;
    ASSERT_TRUE(read_into(read, p.to_xml()));
    EXPECT_EQ(read.ip_addr_ex, (std::vector<std::string>{"a", "d"}));

    // Every name the reader takes is written back: carriage returns before a line break belong to it, one
    // inside a name is kept.
    ASSERT_TRUE(read_into(read, wrap("<ip_addr_ex>\r\n3\r\r\nx\ry\r\n\r\r\nz\r\r\n&lt;w&gt;\n</ip_addr_ex>\r\r\n")));
    EXPECT_EQ(read.ip_addr_ex, (std::vector<std::string>{"x\ry", "z", "<w>"}));
    media_system_preferences again;
    ASSERT_TRUE(read_into(again, read.to_xml()));
    EXPECT_EQ(again.ip_addr_ex, read.ip_addr_ex);
}

TEST(media_system_preferences, element_rules)
{
    media_system_preferences p = changed_preferences();
    ASSERT_TRUE(read_into(p, wrap("<auto_convert>\n2\n</auto_convert>\n<auto_delete>\n-1\n</auto_delete>\n"
                                  "<prefered_import_directory>\n2 30\n</prefered_import_directory>\n"
                                  "<prefered_import_directory>\n2 31\n</prefered_import_directory>\n"
                                  "<mp4_pre_convert>\n1\n</mp4_pre_convert>\n"
                                  "<some_new_setting>\n<x>\n1\n</x>\n</some_new_setting>\n")));
    EXPECT_TRUE(p.auto_convert);
    EXPECT_FALSE(p.auto_delete);
    EXPECT_TRUE(p.mp4_pre_convert);
    EXPECT_EQ(p.get_prefered_import_directory(2), 31);
    EXPECT_EQ(p.get_prefered_import_directory(5), -1); // the map was emptied first
    EXPECT_TRUE(p.monitored_directory.empty());
    EXPECT_TRUE(p.ip_addr_ex.empty());
    EXPECT_EQ(p.split_obj_id, 42); // untouched members keep their values
    EXPECT_EQ(p.watch_folder_parameters.watch_directory, "/srv/show media/in <coming> & ça");

    ASSERT_TRUE(read_into(p, wrap("<no_auto_load_3d_models>\n1\n</no_auto_load_3d_models>\n")));
    EXPECT_FALSE(p.auto_load_3d_models);
    ASSERT_TRUE(read_into(p, wrap("<no_auto_load_3d_models>\n0\n</no_auto_load_3d_models>\n")));
    EXPECT_TRUE(p.auto_load_3d_models);
}

TEST(media_system_preferences, watch_directory_is_kept_when_not_selected)
{
    media_system_preferences p = changed_preferences();
    media_system_preferences unselected;
    unselected.watch_folder_parameters.directory_selected = false;
    ASSERT_TRUE(read_into(p, unselected.to_xml()));
    EXPECT_FALSE(p.watch_folder_parameters.directory_selected);
    EXPECT_EQ(p.watch_folder_parameters.watch_directory, "/srv/show media/in <coming> & ça");
}

TEST(media_system_preferences, a_missing_block_leaves_the_stream_where_it_was)
{
    media_system_preferences p = changed_preferences();
    std::istringstream in("<media_system>\n");
    EXPECT_FALSE(p.read_xml(in));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_EQ(p, changed_preferences());
}

TEST(media_system_preferences, damaged_texts_are_refused_whole)
{
    const std::string full = changed_preferences().to_xml();
    const std::string watch_cut = full.substr(0, full.find("<selected_playlist>"));
    const std::string names_cut = full.substr(0, full.find("render-01") + 3);
    const struct {
        const char* what;
        std::string text;
        const char* logged;
    } cases[] = {
        {"wrong closing tag", wrap("<auto_convert>\n1\n</auto_delete>\n"), "Incorrect closing tag : </auto_delete>"},
        {"wrong section close", "<media_system_preferences>\n<tmp_directory>\n3\n</tmp_directory>\n</media_system>\n",
         "the text ends before"},
        {"not a number", wrap("<tmp_directory>\nhome\n</tmp_directory>\n"), "<tmp_directory> does not hold"},
        {"absurd count", wrap("<ip_addr_ex>\n18446744073709551615\na\n</ip_addr_ex>\n"), "count of names"},
        {"count above the names", wrap("<ip_addr_ex>\n3\na\nb\n</ip_addr_ex>\n"), "announces 3 names but holds 2"},
        {"truncated in the watch block", watch_cut, "watch-folder"},
        {"truncated in the names", names_cut, "announces 4 names"},
        {"watch directory never closed",
         wrap("<watch_folder_parameters>\n<watch_folder_parameters>\n<watch_directory>\n/a\n"), "watch_directory"},
        {"damaged conversion block",
         wrap("<conversion_parameters>\n<conversion_params>\n<lb_frame_idx>\nx\n</lb_frame_idx>\n"
              "</conversion_params>\n</conversion_parameters>\n"),
         "conversion parameters are damaged"},
        {"conversion wrapper not closed",
         wrap("<conversion_parameters>\n<conversion_params>\n</conversion_params>\n</watch_folder_parameters>\n"),
         "expected </conversion_parameters>"},
    };
    for (const auto& c : cases) {
        media_system_preferences p = changed_preferences();
        std::istringstream in(c.text);
        const test::error_log log;
        EXPECT_FALSE(p.read_xml(in)) << c.what;
        EXPECT_TRUE(in.fail()) << c.what;
        EXPECT_EQ(p, changed_preferences()) << c.what;
        EXPECT_GE(log.count(c.logged), 1u) << c.what;
        EXPECT_GE(log.count("Cannot read the media system preferences"), 1u) << c.what;
    }
}

TEST(watch_folder_parameters, reads_with_or_without_its_opening_tag)
{
    watch_folder_parameters written;
    written.directory_selected = true;
    written.watch_directory = "C:/with blanks/and\nnew line";
    written.watch_frequency = 1;
    for (const std::string& text : {written.to_xml(), written.to_xml().substr(written.to_xml().find('\n') + 1)}) {
        watch_folder_parameters read;
        std::istringstream in(text);
        ASSERT_TRUE(read.read_xml(in)) << text;
        EXPECT_EQ(read, written);
    }
}

} // namespace
} // namespace vesk::media
