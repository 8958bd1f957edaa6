// The project data's operations: the server list, server-wide setters, output colours and the import of
// another project's show.

#include "products/sorvel/project/data.h"
#include "products/sorvel/project/server_list.h"

#include "tests/products/sorvel/project/project_test_support.h"

#include <gtest/gtest.h>

namespace sorvel::test {
namespace {

using project_data_test = project_folder_test;

TEST(project_server_list, the_local_record_stays_and_removing_the_selected_one_selects_the_next)
{
    server_list servers;
    servers.set_local_name("beta");
    for (const char* name : {"alpha", "delta", "gamma"})
        ASSERT_NE(servers.add_server(name), nullptr);
    servers.refresh_names();

    EXPECT_FALSE(servers.remove_server("beta")) << "never the local record";
    servers.set_selected_name("delta");
    EXPECT_TRUE(servers.remove_server("delta"));
    EXPECT_EQ(servers.selected_name(), "gamma");
    EXPECT_TRUE(servers.remove_server("gamma"));
    EXPECT_EQ(servers.selected_name(), "beta") << "nothing follows: the local record";
    servers.set_selected_name("beta");
    EXPECT_TRUE(servers.remove_server("alpha"));
    EXPECT_EQ(servers.selected_name(), "beta") << "an unselected removal keeps the selection";
    EXPECT_EQ(servers.names(), (std::vector<std::string>{"beta"}));

    servers.add_server("epsilon");
    servers.clear_servers();
    EXPECT_EQ(servers.names(), (std::vector<std::string>{"beta"}));
}

TEST(project_server_list, names_are_validated_and_the_count_is_bounded)
{
    server_list servers;
    servers.set_local_name("local");
    for (const std::string& name : {std::string(), std::string("line\nbreak"), std::string("<key>"),
                                    std::string(256, 'x'), std::string("tab\there")}) {
        const int64_t mark = log_mark();
        EXPECT_EQ(servers.add_server(name), nullptr) << name;
        EXPECT_NE(logs_since(mark).find("refused"), std::string::npos) << name;
    }
    EXPECT_NE(servers.add_server("Left wall 2"), nullptr) << "blanks are part of a name";
    EXPECT_NE(servers.add_server(std::string(255, 'x')), nullptr);
    for (size_t i = servers.size(); i < server_list::max_servers; ++i)
        ASSERT_NE(servers.add_server("server " + std::to_string(i)), nullptr);
    const int64_t mark = log_mark();
    EXPECT_EQ(servers.add_server("one too many"), nullptr);
    EXPECT_NE(logs_since(mark).find("1024 servers"), std::string::npos);
    EXPECT_NE(servers.add_server("local"), nullptr) << "an existing record is still found";
}

TEST_F(project_data_test, server_wide_setters_touch_the_selected_or_every_record)
{
    data project;
    project.set_local_name("alpha");
    project.get_or_create_sorvel_data("beta");
    project.set_selected_name("nobody");
    project.set_canvas_width(800, false);
    project.set_canvas_height(600, false);
    for (sorvel_data* record : project.get_all_sorvel_data()) {
        EXPECT_EQ(record->canvas_width, 1280) << "no selected record: nothing changes";
        EXPECT_EQ(record->canvas_height, 1024);
    }
    project.set_selected_name("beta");
    project.set_canvas_width(800, false);
    EXPECT_EQ(project.find_sorvel_data("beta")->canvas_width, 800);
    EXPECT_EQ(project.find_sorvel_data("alpha")->canvas_width, 1280);
    project.set_canvas_height(600, true);
    EXPECT_EQ(project.find_sorvel_data("alpha")->canvas_height, 600);
    EXPECT_EQ(project.find_sorvel_data("beta")->canvas_height, 600);

    ui_options options;
    options.projector_x_offset = 7;
    project.set_selected_ui_options(options);
    EXPECT_EQ(project.find_sorvel_data("beta")->ui_options.projector_x_offset, 7);
    EXPECT_NE(project.find_sorvel_data("alpha")->ui_options.projector_x_offset, 7);

    // A project without its local record reports it and changes nothing.
    data without_local;
    const int64_t mark = log_mark();
    without_local.set_local_ui_options(options);
    EXPECT_NE(logs_since(mark).find("local_sorvel_data != 0"), std::string::npos);
}

TEST_F(project_data_test, a_background_colour_is_held_only_by_the_outputs_of_one_linked_id)
{
    data project;
    project.set_local_name("alpha");
    sorvel_data* alpha = project.get_local_sorvel_data();
    sorvel_data* beta = project.get_or_create_sorvel_data("beta");
    alpha->add_output(true)->linked_output = 4;
    beta->add_output(true)->linked_output = 5;
    beta->add_output(true)->linked_output = 4;
    const std::array<double, 3> red{1.0, 0.0, 0.0};

    project.set_output_background_color(5, red);
    EXPECT_EQ(beta->get_output(0)->background_color, red);
    project.set_output_background_color(4, red);
    EXPECT_EQ(beta->get_output(0)->background_color, (std::array<double, 3>{0.0, 0.0, 0.0})) << "moved away";
    EXPECT_EQ(alpha->get_output(0)->background_color, red);
    EXPECT_EQ(beta->get_output(1)->background_color, red);
    project.reset_output_background_colors();
    EXPECT_EQ(alpha->get_output(0)->background_color, (std::array<double, 3>{0.0, 0.0, 0.0}));
}

TEST_F(project_data_test, importing_takes_only_the_show_cues_and_colour_correction_of_the_other_file)
{
    data project;
    project.set_local_name("alpha");
    load_text(project, project_text({"<show_interface>\nmine\n</show_interface>\n<mappings>\nmine\n</mappings>\n"}));

    vesk::test::write_file(
        file("other.sdx"),
        project_text({server_map_text({"alpha", "zeta"}), "<dmx_master>\nzeta\n</dmx_master>\n",
                      "<data_cue_interface>\ncues\n</data_cue_interface>\n",
                      "<data_cc_interface>\ncolours\n</data_cc_interface>\n", "<mappings>\ntheirs\n</mappings>\n"}));
    EXPECT_TRUE(project.import_show(file("other.sdx")));
    EXPECT_EQ(*project.sections().kept_text("show_interface"), "\nmine\n") << "the file holds no show";
    EXPECT_EQ(*project.sections().kept_text("data_cue_interface"), "\ncues\n");
    EXPECT_EQ(*project.sections().kept_text("data_cc_interface"), "\ncolours\n");
    EXPECT_EQ(*project.sections().kept_text("mappings"), "\nmine\n");
    EXPECT_EQ(project.server_names(), (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(project.settings().dmx_master, "");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(project.import_show(file("absent.sdx")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("error: \nunable to find file : " + file("absent.sdx")),
              std::string::npos);
}

} // namespace
} // namespace sorvel::test
