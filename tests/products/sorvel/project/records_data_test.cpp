// The per-server records: what is written reads back the same, the older forms still read, and damaged
// text (bad names, endless lists, cut files) is bounded and reported instead of taken.
#include "products/sorvel/project/record_text.h"
#include "products/sorvel/project/sorvel_data.h"
#include "tests/products/sorvel/project/records_test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using records_test::log_since;
using records_test::written;

sorvel_data read_data(const std::string& text, sorvel_data start = sorvel_data())
{
    std::istringstream in(text);
    start.read_xml(in);
    return start;
}

// A record with every saved field away from its default.
sorvel_data records_data_busy()
{
    sorvel_data data("Régie Nord");
    data.sorvel_type = sorvel_type_display_master;
    data.add_output(false)->name = "Left wall 2";
    sorvel_output* second = data.add_output(false);
    second->name = "";
    second->c_width = 1280;
    second->c_height = 800;
    second->o_x = 0;
    second->o_y = 12;
    second->linked_output = 7;
    data.add_output(false)->name = "<b> & more";
    data.remove_output(0);
    data.canvas_width = 3840;
    data.canvas_height = 1080;
    data.auto_window_creation = false;
    data.letter_boxed_window = true;
    data.msaa = false;
    data.context_type = 3;
    ui_options& o = data.ui_options;
    o.projector_x_offset = 0;
    o.projector_resolution_x = 12803;
    o.projector_resolution_y = 768;
    o.custom_projector_resolution = true;
    o.controller_resolution_x = 2560;
    o.controller_resolution_y = -1;
    o.custom_controller_resolution = true;
    o.auto_move_windows = false;
    o.force_foreground_application = true;
    o.disable_sleep_mode = false;
    o.output_sdi = true;
    o.draw_canvas_view = false;
    return data;
}

// The fields that are saved; the others (default names, selected output, canvas mode, displays, state)
// live in memory only.
void expect_same_saved_fields(const sorvel_data& a, const sorvel_data& b)
{
    EXPECT_EQ(a.ip_id, b.ip_id);
    EXPECT_EQ(a.next_generate_projector_id, b.next_generate_projector_id);
    ASSERT_EQ(a.outputs.size(), b.outputs.size());
    for (size_t i = 0; i < a.outputs.size(); ++i) {
        const auto& x = a.outputs[i];
        const auto& y = b.outputs[i];
        EXPECT_EQ(x.name, y.name) << i;
        EXPECT_EQ(x.id, y.id) << i;
        EXPECT_EQ(x.c_width, y.c_width) << i;
        EXPECT_EQ(x.c_height, y.c_height) << i;
        EXPECT_EQ(x.o_x, y.o_x) << i;
        EXPECT_EQ(x.o_y, y.o_y) << i;
        EXPECT_EQ(x.linked_output, y.linked_output) << i;
    }
    ui_options ao = a.ui_options;
    ao.output_control_mode = b.ui_options.output_control_mode;
    ao.canvas_mode = b.ui_options.canvas_mode;
    ao.displays = b.ui_options.displays;
    EXPECT_TRUE(ao == b.ui_options);
    EXPECT_EQ(a.canvas_width, b.canvas_width);
    EXPECT_EQ(a.canvas_height, b.canvas_height);
    EXPECT_EQ(a.sorvel_type, b.sorvel_type);
    EXPECT_EQ(a.auto_window_creation, b.auto_window_creation);
    EXPECT_EQ(a.letter_boxed_window, b.letter_boxed_window);
    EXPECT_EQ(a.msaa, b.msaa);
    EXPECT_EQ(a.context_type, b.context_type);
}

TEST(records_data, written_records_read_back_the_same)
{
    sorvel_data controller("front of house");
    controller.sorvel_type = sorvel_type_controller;
    controller.add_output(true);
    sorvel_data many("rack");
    for (int i = 0; i < 12; ++i)
        many.add_output(false)->linked_output = 100 + i;
    many.swap_outputs(0, 11);

    const std::vector<sorvel_data> cases = {sorvel_data("localhost"), records_data_busy(), controller, many};
    for (const auto& original : cases) {
        const std::string text = written(original);
        const log_since log;
        // Read over a record that differs everywhere: the text alone must decide every saved field.
        sorvel_data back = read_data(text, records_data_busy());
        EXPECT_EQ(log.count(), 0u) << text;
        expect_same_saved_fields(original, back);
        EXPECT_EQ(written(back), text);
    }
}

TEST(records_data, the_written_form_is_the_one_peers_expect)
{
    const std::string text = written(sorvel_data("studio"));
    EXPECT_EQ(text.rfind("<sorvel_data>\n<next_generate_projector_id> 0 </next_generate_projector_id>\n"
                         "<outputs>\n\n</outputs>\n<ui_options>\n<ui_options>\n<projector_x_offset> 1920 "
                         "</projector_x_offset>\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("</ui_options>\n</ui_options>\n<ip_id>\nstudio\n</ip_id>\n<canvas_width>\n1280\n"
                        "</canvas_width>\n<canvas_height>\n1024\n</canvas_height>\n<sorvel_type>\n2\n</sorvel_type>\n"
                        "<auto_window_creation>\n1\n</auto_window_creation>\n<letter_boxed_window>\n0\n"
                        "</letter_boxed_window>\n<msaa>\n1\n</msaa>\n<context_type>\n0\n</context_type>\n"
                        "</sorvel_data>\n"),
              std::string::npos)
        << text;

    sorvel_output output;
    output.name = "Left wall 2";
    output.id = 3;
    EXPECT_EQ(written(output), "<sorvel_output>\n<name>\nLeft wall 2\n</name>\n<id>\n3\n</id>\n<c_width>\n-1\n"
                               "</c_width>\n<c_height>\n-1\n</c_height>\n<o_x>\n-1\n</o_x>\n<o_y>\n-1\n</o_y>\n"
                               "<linked_output>\n-1\n</linked_output>\n</sorvel_output>\n");
}

TEST(records_data, outputs_are_numbered_and_ids_handed_out_in_order)
{
    struct naming_case {
        int next_id;
        const char* name;
    };
    for (const naming_case c : {naming_case{0, "studio 01"}, {8, "studio 09"}, {9, "studio 10"}, {99, "studio 100"}}) {
        sorvel_data data("studio");
        data.next_generate_projector_id = c.next_id;
        const sorvel_output* output = data.add_output(false);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->name, c.name);
        EXPECT_EQ(output->default_name, c.name);
        EXPECT_EQ(output->id, c.next_id);
        EXPECT_EQ(data.next_generate_projector_id, c.next_id + 1);
    }

    sorvel_data controller("desk");
    controller.sorvel_type = sorvel_type_controller;
    EXPECT_EQ(controller.add_output(false), nullptr);
    EXPECT_EQ(controller.output_count(), 0);
    EXPECT_NE(controller.add_output(true), nullptr);

    sorvel_data data("s");
    data.add_output(false);
    data.add_output(false);
    data.remove_output(2);
    data.remove_output(-1);
    EXPECT_EQ(data.output_count(), 2);
    data.swap_outputs(0, 2);
    EXPECT_EQ(data.get_output(0)->id, 0);
    data.swap_outputs(0, 1);
    EXPECT_EQ(data.get_output(0)->id, 1);
    EXPECT_EQ(data.get_output(2), nullptr);
    EXPECT_EQ(data.get_output(-1), nullptr);
    data.remove_output(0);
    EXPECT_EQ(data.next_generate_projector_id, 2);
    data.remove_output(0);
    EXPECT_EQ(data.next_generate_projector_id, 0);
}

std::string records_data_with_ids(const std::vector<int>& ids, int stored_next)
{
    std::string text = "<sorvel_data>\n<next_generate_projector_id> " + std::to_string(stored_next) +
                       " </next_generate_projector_id>\n<outputs>\n";
    for (int id : ids)
        text += "<output_iter>\n<sorvel_output>\n<id>\n" + std::to_string(id) +
                "\n</id>\n</sorvel_output>\n</output_iter>\n";
    return text + "</outputs>\n</sorvel_data>\n";
}

TEST(records_data, reading_makes_output_ids_unique)
{
    struct id_case {
        std::vector<int> ids;
        int stored_next;
        std::vector<int> expected;
        int expected_next;
    };
    const id_case cases[] = {
        {{4, 4, -1}, 2, {4, 5, 6}, 7},
        {{1, 2}, 40, {1, 2}, 40},
        {{}, 5, {}, 5},
        {{3, 3, 3}, 0, {3, 4, 5}, 6},
        // A damaged id at the int limit: no overflow, the id stays, the next one stays at the limit.
        {{2147483647, 0}, 0, {2147483647, 0}, 2147483647},
    };
    for (const auto& c : cases) {
        const sorvel_data data = read_data(records_data_with_ids(c.ids, c.stored_next));
        std::vector<int> ids;
        for (const auto& output : data.outputs)
            ids.push_back(output.id);
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(data.next_generate_projector_id, c.expected_next);
    }
}

TEST(records_data, older_forms_and_unknown_tags_are_read)
{
    struct form_case {
        const char* what;
        std::string text;
        std::function<void(const sorvel_data&)> check;
    };
    const form_case cases[] = {
        {"no_name is an empty name; a name with blanks reads whole; the last line before </name> wins",
         "<sorvel_data>\n<outputs>\n<output_iter>\n<sorvel_output>\n<name>\nno_name\n</name>\n</sorvel_output>\n"
         "</output_iter>\n<output_iter>\n<sorvel_output>\n<name>\nfirst\nLeft wall 2\n</name>\n</sorvel_output>\n"
         "</output_iter>\n</outputs>\n</sorvel_data>\n",
         [](const sorvel_data& d) {
             ASSERT_EQ(d.output_count(), 2);
             EXPECT_EQ(d.outputs[0].name, "");
             EXPECT_EQ(d.outputs[1].name, "Left wall 2");
         }},
        {"an output in a <projector_data> block",
         "<sorvel_data>\n<outputs>\n<output_iter>\n<projector_data>\n<name>\nold\n</name>\n<c_width>\n800\n"
         "</c_width>\n</projector_data>\n</output_iter>\n</outputs>\n</sorvel_data>\n",
         [](const sorvel_data& d) {
             ASSERT_EQ(d.output_count(), 1);
             EXPECT_EQ(d.outputs[0].name, "old");
             EXPECT_EQ(d.outputs[0].c_width, 800);
         }},
        {"<controller> 1 is a Controller", "<sorvel_data>\n<controller>\n1\n</controller>\n</sorvel_data>\n",
         [](const sorvel_data& d) { EXPECT_EQ(d.sorvel_type, sorvel_type_controller); }},
        {"<controller> 0 is a Display",
         "<sorvel_data>\n<sorvel_type>\n3\n</sorvel_type>\n<controller>\n0\n</controller>\n</sorvel_data>\n",
         [](const sorvel_data& d) { EXPECT_EQ(d.sorvel_type, sorvel_type_display); }},
        {"dropped window options of older files and unknown tags everywhere",
         "<sorvel_data>\n<future_tag> 12 </future_tag>\n<ui_options>\n<ui_options>\n<sorvel_crash_restart> 1 "
         "</sorvel_crash_restart>\n<menu_top_toggle> 4 </menu_top_toggle>\n<other> x </other>\n"
         "<output_sdi> 1 </output_sdi>\n</ui_options>\n</ui_options>\n<outputs>\n<output_iter>\n<sorvel_output>\n"
         "<hue> 3 </hue>\n<o_x>\n5\n</o_x>\n</sorvel_output>\n</output_iter>\n</outputs>\n</sorvel_data>\n",
         [](const sorvel_data& d) {
             ui_options expected;
             expected.output_sdi = true;
             EXPECT_TRUE(d.ui_options == expected);
             ASSERT_EQ(d.output_count(), 1);
             EXPECT_EQ(d.outputs[0].o_x, 5);
         }},
        {"lines of a file written on Windows",
         "<sorvel_data>\r\n<ip_id>\r\nstage left\r\n</ip_id>\r\n<outputs>\r\n<output_iter>\r\n<sorvel_output>\r\n"
         "<name>\r\nLeft wall\r\n</name>\r\n</sorvel_output>\r\n</output_iter>\r\n</outputs>\r\n</sorvel_data>\r\n",
         [](const sorvel_data& d) {
             EXPECT_EQ(d.ip_id, "stage left");
             ASSERT_EQ(d.output_count(), 1);
             EXPECT_EQ(d.outputs[0].name, "Left wall");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const log_since log;
        c.check(read_data(c.text));
        EXPECT_EQ(log.count(), 0u);
    }
}

TEST(records_data, a_missing_block_leaves_the_record_and_the_stream_as_they_were)
{
    const sorvel_data before = records_data_busy();
    std::istringstream in("<something_else> 1 </something_else>");
    sorvel_data data = before;
    data.read_xml(in);
    EXPECT_TRUE(data == before);
    EXPECT_EQ(in.tellg(), 0);

    // A window-options block not nested twice: unchanged options, the unexpected token reported.
    const log_since log;
    const sorvel_data read =
        read_data("<sorvel_data>\n<ui_options>\n<output_sdi> 1 </output_sdi>\n</ui_options>\n</sorvel_data>\n");
    EXPECT_TRUE(read.ui_options == ui_options());
    EXPECT_GE(log.asserts(), 1u);
}

TEST(records_data, names_that_are_no_names_are_refused)
{
    const std::string long_name(record_text::max_name_length + 1, 'n');
    const std::string long_line(1 << 20, 'x'); // far beyond the line bound: must not be held whole
    for (const std::string& bad : {std::string("evil\x1b[2Jname"), std::string("tab\there"), long_name, long_line}) {
        SCOPED_TRACE(bad.substr(0, 20));
        sorvel_data start("keep me");
        start.add_output(false)->name = "kept";
        const std::string text = "<sorvel_data>\n<ip_id>\n" + bad +
                                 "\n</ip_id>\n<outputs>\n<output_iter>\n<sorvel_output>\n<name>\n" + bad +
                                 "\n</name>\n<id>\n0\n</id>\n</sorvel_output>\n</output_iter>\n</outputs>\n"
                                 "<canvas_width>\n640\n</canvas_width>\n</sorvel_data>\n";
        const log_since log;
        const sorvel_data data = read_data(text, start);
        EXPECT_EQ(data.ip_id, "keep me");
        ASSERT_EQ(data.output_count(), 1);
        // The output list is read afresh, so the refused name leaves the one add_output gave (from the
        // record's next id, 1, before the stored one is restored).
        EXPECT_EQ(data.outputs[0].name, "keep me 02");
        EXPECT_EQ(data.canvas_width, 640); // reading went on after the refusal
        EXPECT_EQ(log.count("is refused"), 2u);
        EXPECT_EQ(log.asserts(), 0u);
    }

    // What is written is always a name that reads back: control characters become blanks, the length is cut
    // (never inside a UTF-8 sequence).
    sorvel_data data("two\nlines");
    data.add_output(false)->name = std::string(300, 'e') + "\r";
    data.outputs[0].name.insert(254, "é");
    const sorvel_data back = read_data(written(data));
    EXPECT_EQ(back.ip_id, "two lines");
    EXPECT_EQ(back.outputs[0].name, std::string(254, 'e'));
    EXPECT_TRUE(record_text::is_valid_name(back.outputs[0].name));
}

TEST(records_data, a_damaged_output_list_is_bounded)
{
    std::string text = "<sorvel_data>\n<outputs>\n";
    for (size_t i = 0; i < sorvel_data::max_outputs + 500; ++i)
        text += "<output_iter>\n<sorvel_output>\n<id>\n1\n</id>\n</sorvel_output>\n</output_iter>\n";
    text += "</outputs>\n<canvas_height>\n77\n</canvas_height>\n</sorvel_data>\n";
    const log_since log;
    const sorvel_data data = read_data(text);
    EXPECT_EQ(data.outputs.size(), sorvel_data::max_outputs);
    EXPECT_EQ(data.canvas_height, 77);
    EXPECT_EQ(log.count("outputs; the ones beyond were not read"), 1u);
    EXPECT_EQ(log.asserts(), 0u);
}

TEST(records_data, every_cut_of_a_record_ends_the_read)
{
    const std::string text = written(records_data_busy());
    for (size_t length = 0; length < text.size(); ++length) {
        std::istringstream in(text.substr(0, length));
        sorvel_data data("before");
        data.read_xml(in); // ends, reports what is missing, never throws
        EXPECT_LE(data.output_count(), 2) << length;
        EXPECT_FALSE(data.ip_id.empty()) << length;
    }
    // Values that are not numbers stop the block with a report.
    const log_since log;
    const sorvel_data data = read_data(
        "<sorvel_data>\n<canvas_width>\n99999999999999\n</canvas_width>\n<msaa>\n0\n</msaa>\n</sorvel_data>\n");
    EXPECT_GE(log.asserts(), 1u);
    EXPECT_TRUE(data.msaa);
}

TEST(records_data, display_list_and_tile_offsets)
{
    display_list displays;
    displays.push_back({1, {{960, 1080, 0, 0}, {960, 1080, 0, 0}}});
    displays.push_back({0, {{1280, 1024, 1920, 0}}});
    displays.push_back({2, {{800, 600, 3200, 0}, {800, 600, 3200, 0}, {800, 600, 3200, 0}}});
    const int expected[] = {0, 960, 0, 0, 800, 1600, 0, 0};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(display_tile_offset(displays, n), expected[n]) << n;
    EXPECT_EQ(display_tile_offset(displays, -1), 0);

    const display_list fresh = ui_options().displays;
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].span_mode, 0);
    ASSERT_EQ(fresh[0].parts.size(), 1u);
    EXPECT_EQ(fresh[0].parts[0].width, 1024);
    EXPECT_EQ(fresh[0].parts[0].height, 768);

    sorvel_data data;
    ui_options options;
    options.displays = displays;
    options.canvas_mode = ui_options::canvas_split;
    data.set_ui_options(options);
    EXPECT_TRUE(same_displays(data.ui_options.displays, displays));
    EXPECT_FALSE(data.ui_options == ui_options());
}

} // namespace
} // namespace sorvel
