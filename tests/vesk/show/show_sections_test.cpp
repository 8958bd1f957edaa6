#include "tests/vesk/show/show_test_support.h"
#include "tests/vesk/show/state_test_support.h"

#include "vesk/show/show_xml_sections.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sstream>

namespace vesk::show {
namespace {

using test::seconds;
using test::show_fixture;

template <class W>
std::string sections_text(W&& write)
{
    std::ostringstream out;
    write(out);
    return out.str();
}

TEST(show_sections, a_time_region_is_written_line_by_line_and_reads_back)
{
    time_region region{"intro part two", seconds(1.5), seconds(4.0), 12};
    const std::string text = sections_text([&](std::ostream& out) { write_time_region(out, region); });
    EXPECT_EQ(text, "<time_region>\n<name>\nintro part two\n</name>\n<id>\n12\n</id>\n<start>\n<time>\n"
                    "<usec> 1500000 </usec>\n</time>\n\n</start>\n<duration>\n<time>\n<usec> 4000000 </usec>\n"
                    "</time>\n\n</duration>\n</time_region>\n");
    time_region back;
    std::istringstream in(text + "<next>");
    ASSERT_TRUE(read_time_region(in, back));
    EXPECT_EQ(back.name, "intro part two");
    EXPECT_EQ(back.id, 12);
    EXPECT_EQ(back.start.milliseconds(), 1500);
    EXPECT_EQ(back.duration.milliseconds(), 4000);
    EXPECT_EQ(sections_text([&](std::ostream& out) { write_time_region(out, back); }), text);
    EXPECT_EQ(test::rest_of(in), "\n<next>");

    // An empty name is an empty line and reads back empty.
    time_region unnamed{"", seconds(0), seconds(0), 1};
    const std::string empty_text = sections_text([&](std::ostream& out) { write_time_region(out, unnamed); });
    EXPECT_NE(empty_text.find("<name>\n\n</name>\n"), std::string::npos);
    time_region empty_back{"old", {}, {}, 0};
    std::istringstream empty_in(empty_text);
    ASSERT_TRUE(read_time_region(empty_in, empty_back));
    EXPECT_EQ(empty_back.name, "");
    EXPECT_EQ(empty_back.id, 1);

    // A foreign token is left for the next reader.
    std::istringstream foreign("<region_list> x");
    EXPECT_FALSE(read_time_region(foreign, back));
    EXPECT_EQ(test::rest_of(foreign), "<region_list> x");
}

TEST_F(show_fixture, the_render_settings_section)
{
    rendering_interface& r = show.controller().rendering_interface;
    const std::string defaults = sections_text([&](std::ostream& out) { r.write_xml(out); });
    EXPECT_EQ(defaults, "<rendering_interface>\n<output_resolution> 320 240 </output_resolution>\n"
                        "<time_in> <time>\n<usec> 0 </usec>\n</time>\n </time_in>\n"
                        "<time_out> <time>\n<usec> 300000000 </usec>\n</time>\n </time_out>\n"
                        "<output_video_format>\n2\n</output_video_format>\n"
                        "<output_video_format_mp4_quality>\n0\n</output_video_format_mp4_quality>\n"
                        "<sequence_id>\n-1\n</sequence_id>\n<sub_sequence_id>\n-1\n</sub_sequence_id>\n"
                        "<rendering_mode>\n0\n</rendering_mode>\n<frame_rate>\n30000\n</frame_rate>\n"
                        "<msaa>\n4\n</msaa>\n<file_name>\ncontent/default_render.vci\n</file_name>\n"
                        "</rendering_interface>\n");

    // Children in reverse order, format 0, a name with blanks: read, then a refresh request of bit 0.
    const std::string reversed = "<rendering_interface>\n<file_name>\nmy render.vci\n</file_name>\n<msaa>\n8\n</msaa>\n"
                                 "<frame_rate>\n25000\n</frame_rate>\n<rendering_mode>\n1\n</rendering_mode>\n"
                                 "<sub_sequence_id>\n4\n</sub_sequence_id>\n<sequence_id>\n3\n</sequence_id>\n"
                                 "<output_video_format_mp4_quality>\n2\n</output_video_format_mp4_quality>\n"
                                 "<output_video_format>\n0\n</output_video_format>\n"
                                 "<time_out> <time>\n<usec> 2000000 </usec>\n</time>\n </time_out>\n"
                                 "<time_in> <time>\n<usec> 1000000 </usec>\n</time>\n </time_in>\n"
                                 "<output_resolution> 1920 1080 </output_resolution>\n</rendering_interface>\n";
    std::istringstream in(reversed);
    ASSERT_TRUE(r.read_xml(in));
    EXPECT_EQ(r.render.output_video_format, 2);
    EXPECT_EQ(r.render.file_name, "my render.vci");
    EXPECT_EQ(r.render.msaa, 8);
    EXPECT_EQ(r.render.frame_rate, 25000);
    EXPECT_EQ(r.render.sequence_id, 3);
    EXPECT_EQ(r.render.sub_sequence_id, 4);
    EXPECT_EQ(r.render.time_in.milliseconds(), 1000);
    EXPECT_EQ(r.render.time_out.milliseconds(), 2000);
    EXPECT_EQ(r.render.output_width, 1920.0);
    EXPECT_TRUE(show.pending_update_mask.get_bit_value(module_rendering_interface));

    const std::string written = sections_text([&](std::ostream& out) { r.write_xml(out); });
    rendering_interface other;
    other.update_callback_func_ = [](type::show_update_event&) {};
    std::istringstream again(written);
    ASSERT_TRUE(other.read_xml(again));
    EXPECT_EQ(sections_text([&](std::ostream& out) { other.write_xml(out); }), written);
}

TEST_F(show_fixture, the_preview_windows_section)
{
    preview_window_manager& pwm = show.controller().preview_window_manager;
    pwm.windows.resize(1);
    pwm.windows[0].width = 800.0;
    pwm.windows[0].view_pan_x = 0.25;
    pwm.windows[0].display_clip_info = true;
    const std::string text = sections_text([&](std::ostream& out) { pwm.write_xml(out); });
    EXPECT_EQ(text,
              "<pwm>\n<pwm_data_iter>\n<preview_window_size> 800 480 </preview_window_size>\n"
              "<view_zoom>\n0.95\n</view_zoom>\n<view_pan>\n0.25 0\n</view_pan>\n"
              "<canvas_manipulation_tool>\n1\n</canvas_manipulation_tool>\n<set_view_type>\n-2\n</set_view_type>\n"
              "<path_opacity>\n1\n</path_opacity>\n<preview_mode>\n0\n</preview_mode>\n"
              "<base_container_id>\n-1\n</base_container_id>\n"
              "<clips_alignment_mode>\n0\n</clips_alignment_mode>\n<display_clip_info>\n1\n</display_clip_info>\n"
              "</pwm_data_iter>\n</pwm>\n");
    std::istringstream in(text);
    pwm.windows.resize(3);
    ASSERT_TRUE(pwm.read_xml(in));
    ASSERT_EQ(pwm.windows.size(), 1u); // <pwm> replaces the list
    EXPECT_EQ(sections_text([&](std::ostream& out) { pwm.write_xml(out); }), text);

    const std::string two = "<pwm_data_iter>\n<preview_mode>\n3\n</preview_mode>\n</pwm_data_iter>\n"
                            "<pwm_data_iter>\n<view_zoom>\n2\n</view_zoom>\n</pwm_data_iter>\n";
    std::istringstream canvas("<canvas>\n" + two + "</canvas>\n");
    ASSERT_TRUE(pwm.read_xml(canvas));
    ASSERT_EQ(pwm.windows.size(), 3u); // <canvas> appends to the windows present
    // The index counts closing tags: the fields went to windows 0 and 1, not to the new ones.
    EXPECT_EQ(pwm.windows[0].preview_mode, 3);
    EXPECT_EQ(pwm.windows[1].view_zoom, 2.0);
    EXPECT_EQ(pwm.windows[2].view_zoom, 0.95);

    // A stray closing tag still advances the index.
    std::istringstream stray("<pwm>\n<pwm_data_iter>\n<pwm_data_iter>\n</pwm_data_iter>\n</pwm_data_iter>\n"
                             "<preview_mode>\n5\n</preview_mode>\n</pwm>\n");
    ASSERT_TRUE(pwm.read_xml(stray));
    ASSERT_EQ(pwm.windows.size(), 2u);
    EXPECT_EQ(pwm.windows[0].preview_mode, 0);
    EXPECT_EQ(pwm.windows[1].preview_mode, 0);
    std::istringstream third("<pwm>\n<pwm_data_iter>\n</pwm_data_iter>\n</pwm_data_iter>\n"
                             "<pwm_data_iter>\n<preview_mode>\n5\n</preview_mode>\n</pwm>\n");
    ASSERT_TRUE(pwm.read_xml(third));
    ASSERT_EQ(pwm.windows.size(), 2u);
    EXPECT_EQ(pwm.windows[1].preview_mode, 0); // index 2 lies outside: ignored
}

TEST_F(show_fixture, the_time_code_section)
{
    time_code_interface& codes = show.controller().time_code_interface;
    type::time_code_data& table = *show.data().time_codes;
    test::log_mark mark;
    const auto iter = [](int id, const char* name, int fps) {
        return "<time_code_iter>\n<name>\n" + std::string(name) + "\n</name>\n<id>\n" + std::to_string(id) +
               "\n</id>\n<enable>\n1\n</enable>\n<fps>\n" + std::to_string(fps) +
               "\n</fps>\n<offset_op>\n0\n</offset_op>\n<offset>\n-40000000000\n</offset>\n<mode>\n2\n</mode>\n"
               "<channel>\n1\n</channel>\n<device>\n-1\n</device>\n<samples>\n4096\n</samples>\n"
               "<midi>\n-1\n</midi>\n</time_code_iter>\n";
    };
    const std::string text = "<time_code_interface_v2>\n<time_code_list>\n" + iter(3, "Desk LTC", 25000) +
                             iter(7, "Time Code 7", 30000) + "</time_code_list>\n</time_code_interface_v2>\n";
    std::istringstream in(text);
    ASSERT_TRUE(codes.read_xml(in));
    ASSERT_EQ(table.inputs.size(), 2u);
    EXPECT_EQ(table.inputs.at(3)->name, "Desk LTC");
    EXPECT_EQ(table.inputs.at(3)->offset, -40000000000);
    EXPECT_TRUE(codes.has_decoder(7));
    EXPECT_EQ(sections_text([&](std::ostream& out) { codes.write_xml(out); }), text);
    // After ids 3 and 7 a new input gets 9.
    EXPECT_EQ(table.create_input()->name, "Time Code 9");

    // A duplicate id is dropped with its warning; the other input loads.
    std::istringstream dup("<time_code_interface_v2>\n<time_code_list>\n" + iter(4, "a", 1) + iter(4, "b", 2) +
                           "</time_code_list>\n</time_code_interface_v2>\n");
    ASSERT_TRUE(codes.read_xml(dup));
    ASSERT_EQ(table.inputs.size(), 1u);
    EXPECT_EQ(table.inputs.at(4)->name, "a");
    EXPECT_EQ(mark.count_containing("Time Code Data Load : failed to load time code parameters"), 1u);

    // The older layout: one default input, named after its new id.
    table.clear();
    table.last_id = 0;
    std::istringstream old("<time_code_interface>\n<midi_slot>\n2\n</midi_slot>\n<fps>\n25000\n</fps>\n"
                           "</time_code_interface>\n");
    ASSERT_TRUE(codes.read_xml(old));
    ASSERT_EQ(table.inputs.size(), 1u);
    EXPECT_EQ(table.inputs.at(1)->name, "Time Code 1");
    EXPECT_EQ(table.inputs.at(1)->fps, 25000);
    EXPECT_EQ(table.inputs.at(1)->midi, 2);
    EXPECT_EQ(codes.selected_input_id, 1);

    // An empty list gets a default input.
    std::istringstream empty("<time_code_interface_v2>\n<time_code_list>\n</time_code_list>\n"
                             "</time_code_interface_v2>\n");
    ASSERT_TRUE(codes.read_xml(empty));
    EXPECT_EQ(table.inputs.size(), 1u);
}

TEST(show_sections, the_playlist_interface)
{
    media_playlist_interface lists;
    playlist* first = lists.add_playlist("");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "Playlist 1");
    first->items.push_back({"a b.mov", true});
    lists.add_playlist("Two");
    lists.current_playlist = 2;
    EXPECT_EQ(sections_text([&](std::ostream& out) { lists.write_xml(out); }),
              "<media_playlist_interface>\n<current_playlist>\n2\n</current_playlist>\n"
              "<next_playlist_id>\n3\n</next_playlist_id>\n"
              "<media_playlist_interface_item>\n<media_playlist>\n<id>\n1\n</id>\n<name>\nPlaylist 1\n</name>\n"
              "<media_playlist_item_param>\n<media_playlist_item_name>\na b.mov\n</media_playlist_item_name>\n"
              "<media_playlist_item_valid>\n1\n</media_playlist_item_valid>\n\n</media_playlist_item_param>\n"
              "</media_playlist>\n\n</media_playlist_interface_item>\n"
              "<media_playlist_interface_item>\n<media_playlist>\n<id>\n2\n</id>\n<name>\nTwo\n</name>\n"
              "</media_playlist>\n\n</media_playlist_interface_item>\n</media_playlist_interface>\n");
    lists.clear();
    EXPECT_EQ(sections_text([&](std::ostream& out) { lists.write_xml(out); }),
              "<media_playlist_interface>\n<current_playlist>\n500\n</current_playlist>\n"
              "<next_playlist_id>\n3\n</next_playlist_id>\n</media_playlist_interface>\n");
    for (int i = 0; i < 500; ++i)
        ASSERT_NE(lists.add_playlist("p"), nullptr);
    EXPECT_EQ(lists.add_playlist("one too many"), nullptr);
    EXPECT_EQ(lists.playlists.size(), 500u);
}

TEST_F(show_fixture, the_module_sections_of_the_show_round_trip_in_any_order)
{
    show.controller().preview_window_manager.windows.resize(2);
    show.controller().preview_window_manager.windows[1].preview_mode = 4;
    show.controller().rendering_interface.render.file_name = "out.vci";
    show.data().time_codes->create_input();
    const std::string text = sections_text([&](std::ostream& out) { show.write_module_sections(out); });
    EXPECT_EQ(text.rfind("<time_code_interface>\n<time_code_interface_v2>\n", 0), 0u);
    EXPECT_NE(text.find("</time_code_interface>\n<show_pwm>\n<pwm>\n"), std::string::npos);
    EXPECT_NE(text.find("</show_pwm>\n<media_file_interface>\n<mfi>\n</mfi>\n</media_file_interface>\n"
                        "<show_rendering_interface>\n<rendering_interface>\n"),
              std::string::npos);

    show_interface other;
    // The reader takes the sections in any order and stops at a foreign token.
    const size_t pwm_at = text.find("<show_pwm>");
    const std::string shuffled = text.substr(pwm_at) + text.substr(0, pwm_at) + "<show_sequence_interface>";
    std::istringstream in(shuffled);
    int sections = 0;
    while (other.read_module_section(in))
        ++sections;
    EXPECT_EQ(sections, 4);
    EXPECT_EQ(test::rest_of(in), "\n<show_sequence_interface>");
    EXPECT_EQ(sections_text([&](std::ostream& out) { other.write_module_sections(out); }), text);

    // An older preview section opened as <canvas> and closed as </show_pwm> is accepted.
    test::log_mark mark;
    std::istringstream canvas("<canvas>\n<pwm>\n<pwm_data_iter>\n</pwm_data_iter>\n</pwm>\n</show_pwm>\n");
    EXPECT_TRUE(other.read_module_section(canvas));
    EXPECT_EQ(other.controller().preview_window_manager.windows.size(), 1u);
    EXPECT_FALSE(mark.any_containing("VESK_ASSERT"));
}

// A python tokenizer that knows nothing of our readers finds the sections balanced and in the show's order.
TEST_F(show_fixture, a_tokenizer_sees_the_module_sections_in_order)
{
    show.controller().preview_window_manager.windows.resize(2);
    show.data().time_codes->create_input();
    std::ostringstream out;
    out << "<show_interface>\n";
    show.write_module_sections(out);
    out << "</show_interface>\n";
    vesk::test::temp_dir folder;
    vesk::test::write_file(folder.file("sections.txt"), out.str());
    const char* source = std::getenv("VESK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string children = vesk::test::command_output(
        std::string("python3 ") + source + "/tests/vesk/show/state_tokenize.py " + folder.file("sections.txt"));
    EXPECT_EQ(children, "time_code_interface\nshow_pwm\nmedia_file_interface\nshow_rendering_interface\n");
}

} // namespace
} // namespace vesk::show
