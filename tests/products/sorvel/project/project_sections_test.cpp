// The project file's text form: the section table's order, reading in any order, sections without an owner
// kept as read, the engine's owners, older forms, damaged texts and names and counts from a hostile file.

#include "products/sorvel/project/data.h"
#include "products/sorvel/project/legacy_sections.h"
#include "products/sorvel/project/project_sections.h"

#include "tests/products/sorvel/project/project_test_support.h"
#include "vesk/core/config_singleton.h"
#include "vesk/monitoring/network/monitoring_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace sorvel::test {
namespace {

using project_sections_test = project_folder_test;

// A project whose every value differs from the defaults.
void fill_project(data& project)
{
    project.set_local_name("alpha");
    project.get_or_create_sorvel_data("beta")->add_output(true);
    project.get_or_create_sorvel_data("gamma studio")->add_output(true)->name = "Left wall 2";
    project.set_selected_name("beta");
    data_settings& s = project.settings();
    s.local_network_id = 16777343;
    s.corvax_master = "beta";
    s.autocalib_master = "gamma studio";
    s.dmx_master = "";
    s.ds_master = data::inactive_master;
    s.io_master = "alpha";
    s.autosave_frequency = 2.5f;
    s.autosave_enable = true;
    s.accurate_vsync = true;
    s.vsync_fps = 50.0;
    s.show_linked_displays_only = true;
    s.gl_threaded = true;
    s.gsync_time = true;
    s.individual_genlock = true;
    s.alt_tab_fix = false;
}

TEST_F(project_sections_test, a_fresh_project_writes_every_section_in_table_order)
{
    data project;
    project.set_local_name("alpha");
    const std::string text = save_text(project);

    const std::string head = std::string(data::magic) +
                             "\n<data>\n<version>\nSorvel 10.3.9639\n</version>\n<data_config_singleton>\n"
                             "<config_singleton>\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail = "</logs_module>\n</log_manager>\n</data>\n" + std::string(data::magic) + "\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find("\n\n<show_interface>\n"), std::string::npos) << "the show's frame follows a blank line";
    EXPECT_NE(text.find("<sorvel_data_map_size> 1 </sorvel_data_map_size>\n"), std::string::npos);

    // Every row's frame opens once at the top level, after the row before it.
    size_t previous = 0;
    for (const section_info& row : project_sections::table()) {
        const std::string opening = "\n<" + std::string(row.tag) + ">";
        const size_t at = text.find(opening, previous);
        ASSERT_NE(at, std::string::npos) << row.tag;
        EXPECT_GT(at, previous) << row.tag;
        previous = at + 1;
    }
    EXPECT_EQ(project_sections::table().size(), 30u);
}

TEST_F(project_sections_test, what_is_written_reads_back_and_writes_the_same_bytes)
{
    data written;
    fill_project(written);
    vesk::config_singleton::instance()->set_zlib(true);
    auto monitoring = vesk::monitoring::monitoring_settings::instance()->get();
    monitoring.server_send_port = 47000;
    vesk::monitoring::monitoring_settings::instance()->set(monitoring);
    // Reading the settings checks their adapter against this machine's: start from one that passes.
    vesk::monitoring::monitoring_settings::instance()->validate_adapter();
    const std::string text = save_text(written);

    vesk::config_singleton::instance()->set_zlib(false);
    monitoring.server_send_port = 1;
    vesk::monitoring::monitoring_settings::instance()->set(monitoring);
    data read;
    read.set_local_name("alpha");
    const int64_t mark = log_mark();
    load_text(read, text);

    EXPECT_EQ(logs_since(mark).find("VESK_ASSERT"), std::string::npos) << logs_since(mark);
    EXPECT_EQ(read.settings(), written.settings());
    EXPECT_EQ(read.get_selected_name(), "beta");
    EXPECT_EQ(read.server_names(), (std::vector<std::string>{"alpha", "beta", "gamma studio"}));
    EXPECT_EQ(read.find_sorvel_data("gamma studio")->get_output(0)->name, "Left wall 2");
    EXPECT_TRUE(vesk::config_singleton::instance()->get_zlib()) << "the configuration's reader ran";
    EXPECT_EQ(vesk::monitoring::monitoring_settings::instance()->get().server_send_port, 47000);
    EXPECT_EQ(save_text(read), text);
}

TEST_F(project_sections_test, sections_are_read_in_any_order_and_missing_ones_keep_their_values)
{
    const std::vector<std::string> pieces = {
        "<selected_sorvel>\nbeta\n</selected_sorvel>\n",
        server_map_text({"alpha", "beta"}),
        "<corvax_master>\nbeta\n</corvax_master>\n",
        "<local_network_id>\n42\n</local_network_id>\n",
        "<accurate_vsync>\n1\n</accurate_vsync>\n",
        "<vsync_fps>\n50\n</vsync_fps>\n",
        "<future_section>\n<data>\n<speed>\n1\n</speed>\n</data>\n</future_section>\n",
        "<autosave_frequency>\n2.5\n</autosave_frequency>\n",
    };
    // The pieces in their order, reversed, and rotated.
    std::vector<std::vector<std::string>> orders = {pieces, {pieces.rbegin(), pieces.rend()}, pieces};
    std::rotate(orders[2].begin(), orders[2].begin() + 3, orders[2].end());
    for (const auto& order : orders) {
        data project;
        project.set_local_name("alpha");
        project.settings().dmx_master = "kept";
        project.settings().gl_threaded = true;
        std::string body;
        for (const std::string& piece : order)
            body += piece;
        const int64_t mark = log_mark();
        load_text(project, project_text({body}));

        EXPECT_EQ(logs_since(mark).find("VESK_ASSERT"), std::string::npos) << logs_since(mark);
        EXPECT_EQ(project.get_selected_name(), "beta");
        EXPECT_EQ(project.server_names(), (std::vector<std::string>{"alpha", "beta"}));
        EXPECT_EQ(project.settings().corvax_master, "beta");
        EXPECT_EQ(project.settings().local_network_id, 42u);
        EXPECT_TRUE(project.settings().accurate_vsync);
        EXPECT_EQ(project.settings().vsync_fps, 50.0);
        EXPECT_EQ(project.settings().autosave_frequency, 2.5f)
            << "a <data> pair inside an unknown section does not end the block";
        EXPECT_EQ(project.settings().autosave_frequency, 2.5f);
        EXPECT_EQ(project.settings().dmx_master, "kept");
        EXPECT_TRUE(project.settings().gl_threaded);
    }
}

// One damaged or unusual text, what must hold after loading it, and the report it gives (empty: none).
struct load_case {
    const char* name;
    std::string body;
    std::function<void(data&)> check;
    const char* report;
};

TEST_F(project_sections_test, edge_cases_of_the_reader)
{
    const std::string long_name(300, 'n');
    const std::vector<load_case> cases = {
        {"an empty master section empties that master only", "<dmx_master>\n</dmx_master>\n",
         [](data& p) {
             EXPECT_EQ(p.settings().dmx_master, "");
             EXPECT_EQ(p.settings().corvax_master, "old corvax");
         },
         ""},
        {"a selected name that is not a server becomes the local one",
         "<selected_sorvel>\nnobody\n</selected_sorvel>\n", [](data& p) { EXPECT_EQ(p.get_selected_name(), "alpha"); },
         ""},
        {"a text cut after a name section's opening tag ends the load",
         "<vsync_fps>\n30\n</vsync_fps>\n<corvax_master>", [](data& p) { EXPECT_EQ(p.settings().vsync_fps, 30.0); },
         "token == ::std::string( \"</data>\" )"},
        {"a server count that disagrees is reported, the servers read are kept", server_map_text({"alpha", "beta"}, 3),
         [](data& p) {
             EXPECT_EQ(p.server_names(), (std::vector<std::string>{"alpha", "beta"}));
         },
         "data_map_size == iter"},
        {"an absurd server count is refused and not checked", server_map_text({"alpha", "beta"}, 99999999),
         [](data& p) { EXPECT_EQ(p.server_names().size(), 2u); }, "claims 99999999 servers"},
        {"server names with control characters, tags or too many bytes are refused",
         server_map_text({"alpha", "bad\x01name", long_name, "<oops>", "beta"}),
         [](data& p) {
             EXPECT_EQ(p.server_names(), (std::vector<std::string>{"alpha", "beta"}));
         },
         "Server name"},
        {"a wrong closing tag is reported and reading goes on",
         "<vsync_fps>\n30\n</vsync_fp>\n<gl_threaded>\n1\n</gl_threaded>\n",
         [](data& p) { EXPECT_TRUE(p.settings().gl_threaded); }, "token == ::std::string( \"</vsync_fps>\" )"},
        {"an unreadable number ends the reading", "<vsync_fps>\nfast\n</vsync_fps>\n<gl_threaded>\n1\n</gl_threaded>\n",
         [](data& p) { EXPECT_FALSE(p.settings().gl_threaded); }, "token == ::std::string( \"</vsync_fps>\" )"},
        {"older forms: window creation flag, input manager, stray closing tag",
         "<automatic_window_creation>\n0\n</automatic_window_creation>\n"
         "<media_input_manager>\n<device>\n<gl_threaded>\n1\n</gl_threaded>\n</device>\n</media_input_manager>\n"
         "</calibration_presets_data_v2>\n",
         [](data& p) { EXPECT_FALSE(p.get_local_sorvel_data()->auto_window_creation); }, ""},
        {"older calibration presets are handed to the legacy reader",
         "<calibration_presets_size>\n1\n</calibration_presets_size>\n<calibration_presets_list>\n"
         "</calibration_presets_list>\n",
         [](data& p) { EXPECT_EQ(p.legacy().calibration_presets().size(), 1u); }, "calibration_presets_size == iter"},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        data project;
        project.set_local_name("alpha");
        project.settings().corvax_master = "old corvax";
        project.settings().dmx_master = "old dmx";
        const int64_t mark = log_mark();
        const std::string text = c.name == std::string("a text cut after a name section's opening tag ends the load")
                                     ? std::string(data::magic) + "\n<data>\n" + c.body
                                     : project_text({c.body});
        load_text(project, text);
        c.check(project);
        const std::string logs = logs_since(mark);
        if (std::string(c.report).empty())
            EXPECT_EQ(logs.find("VESK_ASSERT"), std::string::npos) << logs;
        else
            EXPECT_NE(logs.find(c.report), std::string::npos) << logs;
    }
}

TEST_F(project_sections_test, a_wrong_first_magic_line_copies_the_text_to_the_logs_folder_and_reading_goes_on)
{
    const std::string text =
        "not the magic\n<data>\n<dmx_master>\nbeta\n</dmx_master>\n</data>\n" + std::string(data::magic) + "\n";
    data project;
    project.set_local_name("alpha");
    testing::internal::CaptureStdout();
    load_text(project, text);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(vesk::test::read_file("logs/network_error.log"), text);
    EXPECT_NE(printed.find("magic token begin error:\ntoken1:not the magicend1\ntoken2:" + std::string(data::magic) +
                           "end2\n\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(project.settings().dmx_master, "beta");
    EXPECT_FALSE(std::filesystem::exists("config/network_error.log"));
}

TEST_F(project_sections_test, a_missing_last_magic_line_copies_the_text_to_the_config_folder_and_prints_nothing)
{
    const std::string text = std::string(data::magic) + "\n<data>\n<dmx_master>\nbeta\n</dmx_master>\n</data>\n";
    data project;
    project.set_local_name("alpha");
    testing::internal::CaptureStdout();
    load_text(project, text);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(vesk::test::read_file("config/network_error.log"), text);
    EXPECT_EQ(printed.find("magic"), std::string::npos) << printed;
    EXPECT_EQ(project.settings().dmx_master, "beta");
    EXPECT_FALSE(std::filesystem::exists("logs/network_error.log"));
}

TEST_F(project_sections_test, a_section_without_owner_is_written_back_as_read_and_an_owner_takes_it_later)
{
    const std::string show = "\n<show_interface>\n<show_interface>\n<sequence>\n  two  words \n</sequence>\n"
                             "</show_interface>\n</show_interface>\n";
    const std::string scene = "<scene_graph>\n<sg>\n<world_size>\n1 2 3\n</world_size>\n</sg>\n</scene_graph>\n";
    data project;
    project.set_local_name("alpha");
    EXPECT_NE(save_text(project).find("<scene_graph>\n\n</scene_graph>\n"), std::string::npos)
        << "never read: an empty frame";

    load_text(project, project_text({show, scene}));
    const std::string written = save_text(project);
    EXPECT_NE(written.find(show), std::string::npos) << written;
    EXPECT_NE(written.find(scene), std::string::npos) << written;

    // A scene graph arrives: it reads its own block from the frame and writes its own.
    std::string read_by_owner;
    section_owner owner;
    owner.read = [&](std::istream& in) {
        std::string token;
        while (in >> token && token != "</sg>")
            read_by_owner += token + " ";
    };
    owner.write = [](std::ostream& out) { out << "<sg>\n</sg>"; };
    ASSERT_TRUE(project.sections().set_owner("scene_graph", owner));
    const int64_t mark = log_mark();
    load_text(project, project_text({scene}));
    EXPECT_EQ(read_by_owner, "<sg> <world_size> 1 2 3 </world_size> ");
    EXPECT_EQ(logs_since(mark).find("VESK_ASSERT"), std::string::npos);
    EXPECT_NE(save_text(project).find("<scene_graph>\n<sg>\n</sg>\n</scene_graph>\n"), std::string::npos);
}

TEST_F(project_sections_test, owners_are_refused_for_rows_that_are_not_owner_sections)
{
    project_sections sections;
    for (const char* tag : {"version", "dmx_master", "no_such_section", ""}) {
        const int64_t mark = log_mark();
        EXPECT_FALSE(sections.set_owner(tag, section_owner())) << tag;
        EXPECT_NE(logs_since(mark).find("Cannot register an owner"), std::string::npos) << tag;
    }
    EXPECT_TRUE(sections.set_owner("mappings", section_owner()));
    EXPECT_TRUE(sections.set_owner(project_sections::media_input_manager_tag, section_owner()));
}

TEST_F(project_sections_test, a_kept_section_cut_by_the_end_of_the_text_keeps_the_previous_one)
{
    data project;
    project.set_local_name("alpha");
    load_text(project, project_text({"<mappings>\nfirst\n</mappings>\n"}));
    load_text(project, std::string(data::magic) + "\n<data>\n<mappings>\n<mappings>\nsecond\n</mappings>\n");
    ASSERT_NE(project.sections().kept_text("mappings"), nullptr);
    EXPECT_EQ(*project.sections().kept_text("mappings"), "\nfirst\n");
}

TEST_F(project_sections_test, tuning_keys_come_only_from_a_configuration_section_that_carries_them)
{
    data project;
    project.set_local_name("alpha");
    load_text(project, project_text({"<vsync_fps>\n30\n</vsync_fps>\n"}));
    EXPECT_FALSE(project.tuning_keys().max_sync_frame_diff.has_value());

    load_text(project,
              project_text({"<data_config_singleton>\n<config_singleton>\n<max_sync_frame_diff>\n0.25\n"
                            "</max_sync_frame_diff>\n<max_audio_seek_time_offset>\n0.5\n"
                            "</max_audio_seek_time_offset>\n</config_singleton>\n</data_config_singleton>\n"}));
    ASSERT_TRUE(project.tuning_keys().max_sync_frame_diff.has_value());
    EXPECT_EQ(*project.tuning_keys().max_sync_frame_diff, 0.25);
    EXPECT_EQ(*project.tuning_keys().max_audio_seek_time_offset, 0.5);
}

TEST_F(project_sections_test, the_media_system_section_goes_through_the_media_system)
{
    data written;
    written.set_local_name("alpha");
    auto preferences = written.get_media_system().get_preferences();
    preferences.prefer_latest_media = !preferences.prefer_latest_media;
    written.get_media_system().set_preferences(preferences);
    const std::string text = save_text(written);
    EXPECT_NE(text.find("<media_system>\n<media_system>\n<system_preferences>\n"), std::string::npos);

    data read;
    read.set_local_name("alpha");
    const int64_t mark = log_mark();
    load_text(read, text);
    EXPECT_EQ(logs_since(mark).find("VESK_ASSERT"), std::string::npos) << logs_since(mark);
    EXPECT_EQ(read.get_media_system().get_preferences().prefer_latest_media, preferences.prefer_latest_media);
}

} // namespace
} // namespace sorvel::test
