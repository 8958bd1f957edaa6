// Workspaces, the saved UI state, the "<vglui_interface>" block and screenshots.

#include "tests/support/test_support.h"
#include "tests/vesk/gl/ui/vglui/vglui_interface_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace vesk::vglui::test {

TEST_F(interface_fixture, workspace_round_trip_restores_positions_sizes_and_visibility)
{
    probe* p = nullptr;
    widget* a = panel(10, {20, 20}, {40, 30}, 11, p);
    widget* b = panel(20, {100, 60}, {40, 30}, 21, p);
    widget* anonymous = panel(invalid_id, {5, 5}, {10, 10}, 31, p);
    ASSERT_TRUE(ui_->save_workspace(2));
    EXPECT_EQ(ui_->workspaces()[2].find(std::to_string(invalid_id)), std::string::npos);
    EXPECT_NE(ui_->workspaces()[2].find("<widget_size> 10 48 38 </widget_size>"), std::string::npos)
        << ui_->workspaces()[2];

    a->set_position(0, 0);
    a->set_size(80, 80);
    b->set_visible_in_place(false);
    anonymous->set_position(70, 70);
    ASSERT_TRUE(ui_->load_workspace(2));
    EXPECT_EQ(a->position(), point(20, 20));
    EXPECT_EQ(a->size(), point(48, 38));
    EXPECT_TRUE(b->visible_flag());
    EXPECT_EQ(anonymous->position(), point(70, 70));

    EXPECT_FALSE(ui_->save_workspace(5));
    EXPECT_FALSE(ui_->load_workspace(-1));
    // An empty slot 0 falls back to the empty default: nothing moves.
    EXPECT_TRUE(ui_->load_workspace(0));
    EXPECT_EQ(a->position(), point(20, 20));
}

TEST_F(interface_fixture, workspace_leaves_auto_sized_containers_and_unknown_ids_alone)
{
    probe* p = nullptr;
    widget* a = panel(10, {20, 20}, {40, 30}, 11, p);
    a->set_auto_size(true);
    const point before = a->size();
    ui_->set_workspace_text(3, "<vglui_workspace> <widget_size> 10 300 300 </widget_size> "
                               "<widget_pos> 99999 1 1 </widget_pos> <widget_pos> 10 7 9 </widget_pos> "
                               "</vglui_workspace> ");
    EXPECT_TRUE(ui_->load_workspace(3));
    EXPECT_EQ(a->size(), before);
    EXPECT_EQ(a->position(), point(7, 9));
}

TEST_F(interface_fixture, saved_state_round_trips_and_rewinds_the_stream)
{
    ui_->set_zoom(2.0f);
    ui_->set_pan(12, -4);
    ui_->set_snap_distance(7);
    ui_->set_opacity(0.75f);
    ui_->set_global_brightness(0.6f);
    ui_->set_color_brightness(1.25f);
    file_dialog_bookmarks() = {{"Media", "/srv/media files"}, {"Two\nlines", "/tmp"}};
    ui_->set_workspace_text(1, "<vglui_workspace> <widget_pos> 10 3 4 </widget_pos> </vglui_workspace> ");
    std::stringstream text;
    ui_->write_state(text);
    const std::string written = text.str();

    ui_->set_zoom(1.0f);
    ui_->set_pan(0, 0);
    ui_->set_snap_distance(10);
    ui_->set_opacity(1.0f);
    ui_->set_global_brightness(1.0f);
    ui_->set_workspace_text(1, "");
    file_dialog_bookmarks().clear();

    ui_->read_state(text);
    EXPECT_EQ(ui_->zoom(), 2.0f);
    EXPECT_EQ(ui_->pan(), point(12, -4));
    EXPECT_EQ(ui_->snap_distance(), 7);
    EXPECT_FLOAT_EQ(ui_->opacity(), 0.75f);
    EXPECT_FLOAT_EQ(ui_->global_brightness(), 0.6f) << "a brightness below 1 is kept";
    EXPECT_FLOAT_EQ(ui_->color_brightness(), 1.25f);
    EXPECT_EQ(ui_->workspaces()[1], "<vglui_workspace> <widget_pos> 10 3 4 </widget_pos> </vglui_workspace> ");
    ASSERT_EQ(file_dialog_bookmarks().size(), 2u);
    EXPECT_EQ(file_dialog_bookmarks()[0].path, "/srv/media files");
    EXPECT_EQ(file_dialog_bookmarks()[1].name, "Two\nlines");
    std::string first;
    text >> first;
    EXPECT_EQ(first, "<vglui_save_v2>") << "the stream is put back to the block's start";
    file_dialog_bookmarks().clear();
}

TEST_F(interface_fixture, saved_state_checks_zoom_and_fills_at_most_five_workspaces)
{
    struct zoom_case {
        const char* value;
        float expected;
    };
    for (const zoom_case& c :
         {zoom_case{"5", 1.0f}, zoom_case{"0.25", 1.0f}, zoom_case{"0.5", 0.5f}, zoom_case{"4", 4.0f}}) {
        ui_->set_zoom(1.0f);
        std::istringstream in(std::string("<vglui_save_v2>\n<zui_zoom> ") + c.value +
                              " </zui_zoom> </vglui_save_v2>\n");
        ui_->read_state(in);
        EXPECT_EQ(ui_->zoom(), c.expected) << c.value;
    }

    std::string block = "<vglui_save_v2>\n";
    for (int i = 0; i < 6; ++i)
        block += "\n<vglui_wp>\n" +
                 (i == 2 ? std::string() : "<vglui_workspace> w" + std::to_string(i) + " </vglui_workspace>") +
                 "\n</vglui_wp>\n";
    block += "</vglui_save_v2>\n";
    ui_->set_workspace_text(2, "kept");
    std::istringstream in(block);
    ui_->read_state(in);
    EXPECT_EQ(ui_->workspaces()[0], "<vglui_workspace> w0 </vglui_workspace>");
    EXPECT_EQ(ui_->workspaces()[2], "kept");
    EXPECT_EQ(ui_->workspaces()[4], "<vglui_workspace> w4 </vglui_workspace>");

    // An older block shows containers by id; a stream starting with something else changes nothing.
    probe* p = nullptr;
    widget* a = panel(10, {20, 20}, {40, 30}, 11, p);
    a->set_visible_in_place(false);
    std::istringstream old(
        "<vglui> <widget_visibility> 10 1 </widget_visibility> "
        "<widget_pos> 10 33 44 </widget_pos> <widget_visibility> 77 1 </widget_visibility> </vglui>");
    ui_->read_state(old);
    EXPECT_TRUE(a->visible_flag());
    EXPECT_EQ(a->position(), point(33, 44));
    std::istringstream other("<something> <zui_zoom> 3 </zui_zoom>");
    ui_->read_state(other);
    EXPECT_EQ(ui_->zoom(), 4.0f);
}

TEST_F(interface_fixture, interface_block_writes_well_formed_global_shortcuts)
{
    probe* p = nullptr;
    panel(10, {20, 20}, {40, 30}, 11, p);
    ui_->add_global_shortcut(key_shortcut("Save", "Global", 83, true, false, true, 1234, 2, false));
    std::ostringstream out;
    ui_->write_interface(out, {10, 99});
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("<vglui_interface>\n", 0), 0u);
    EXPECT_NE(text.find("<item_base> 10 "), std::string::npos);
    EXPECT_EQ(text.find("<item_base> 99 "), std::string::npos);
    EXPECT_EQ(text.find("</global_key>\n>"), std::string::npos);
    EXPECT_NE(text.find("<key> 83 </key>"), std::string::npos) << text;

    std::istringstream in(text.substr(text.find("<global_key>")));
    std::vector<key_shortcut> read;
    ASSERT_TRUE(read_global_shortcuts(in, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].key, 83);
    EXPECT_TRUE(read[0].modifiers.ctrl);
    EXPECT_TRUE(read[0].modifiers.shift);
    EXPECT_EQ(read[0].event_id, 1234);
}

TEST(screenshot_names, labels_never_lead_out_of_the_folder)
{
    struct name_case {
        std::string label;
        std::string expected;
    };
    for (const name_case& c :
         {name_case{"Media Manager", "Media_Manager"}, name_case{"../../etc/passwd", "_.._etc_passwd"},
          name_case{"..", "container"}, name_case{"", "container"}, name_case{"a\\b\nc\x01", "a_b_c_"},
          name_case{"/", "container"}}) {
        const std::string name = screenshot_file_name(c.label);
        EXPECT_EQ(name, c.expected) << c.label;
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name.rfind("..", 0), 0u);
    }
}

TEST_F(interface_fixture, screenshots_write_png_files_inside_the_folder)
{
    ::vesk::test::temp_dir folder;
    probe* p = nullptr;
    widget* a = panel(10, {20, 20}, {40, 30}, 11, p);
    a->set_label("../escape/attempt");
    panel(20, {100, 60}, {30, 20}, 21, p);
    ui_->set_global_brightness(0.7f);
    const std::string shots = folder.file("screenshots");
    const std::vector<std::string> written = ui_->save_screenshots(true, shots);
    ASSERT_EQ(written.size(), 2u);
    for (const std::string& path : written) {
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(shots));
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
    }
    EXPECT_EQ(a->position(), point(20, 20));
    EXPECT_FLOAT_EQ(ui_->global_brightness(), 0.7f);
    VESK_REQUIRE_TOOL(::vesk::test::missing_program("/usr/bin/identify", "imagemagick"));
    const std::string size = ::vesk::test::command_output("/usr/bin/identify -format '%w %h' '" + written[0] + "'");
    EXPECT_EQ(size, "48 38");
}

} // namespace vesk::vglui::test
