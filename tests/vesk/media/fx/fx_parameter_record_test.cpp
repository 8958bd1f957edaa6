#include "tests/support/log_mark.h"

#include "vesk/media/fx/fx_parameter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

TEST(fx_parameter_record, texts_start_with_their_name_and_entries_widen_the_range)
{
    struct row {
        int32_t type;
        std::string s_value;
    };
    for (const row& r : {row{fx_parameter_text, "Title"}, row{fx_parameter_label, "Title"},
                         row{fx_parameter_slider, ""}, row{fx_parameter_toggle, ""}}) {
        const fx_parameter record("Title", 1, r.type, 0, 0, 1, 0);
        EXPECT_EQ(record.s_value, r.s_value) << r.type;
        EXPECT_EQ(record.precision, 2);
        EXPECT_EQ(record.edit_precision, -1);
        EXPECT_TRUE(record.combo_items.empty());
    }

    fx_parameter list("Mode", 2, fx_parameter_list, 0, 0, 1, 0);
    for (int32_t id : {0, 1, 2})
        list.add_item({"entry " + std::to_string(id), id});
    EXPECT_EQ(list.min_value, 0);
    EXPECT_EQ(list.max_value, 2);
    list.add_item({"below", -3});
    EXPECT_EQ(list.min_value, -3);
    EXPECT_EQ(list.max_value, 2);
    ASSERT_EQ(list.combo_items.size(), 4u);
    EXPECT_EQ(list.combo_items[3], (fx_combo_item{"below", -3}));

    // Copies are deep; a moved-from record keeps its numbers but no texts nor entries.
    fx_parameter copy = list;
    list.combo_items[0].name = "changed";
    EXPECT_EQ(copy.combo_items[0].name, "entry 0");
    fx_parameter moved = std::move(copy);
    EXPECT_EQ(moved.combo_items.size(), 4u);
    EXPECT_TRUE(copy.name.empty());
    EXPECT_TRUE(copy.combo_items.empty());
    EXPECT_EQ(copy.id, 2);
}

std::vector<fx_parameter> sample_records()
{
    fx_parameter list("Blend mode", 3, fx_parameter_list, 2, 0, 1, 0, "How the layers mix");
    list.add_item({"Normal", 0});
    list.add_item({"Add up", 2});
    list.add_item({"Minus one", -1});
    fx_parameter text("Caption text", 4, fx_parameter_text, 0, 0, 1, 0);
    text.s_value = "two\nlines";
    fx_parameter label("", 5, fx_parameter_label, 0, 0, 1, 0);
    return {fx_parameter("Amount", 1, fx_parameter_slider, 0.1 + 0.2, -1e-300, 1e300, 1.0 / 3, "Strength"),
            list,
            text,
            label,
            fx_parameter("Go", 6, fx_parameter_button, 0, 0, 1, 0),
            fx_parameter("Time", 7, fx_parameter_time, 12345.5, 0, 1, 0)};
}

TEST(fx_parameter_record, a_written_record_reads_back_into_a_default_record_unchanged)
{
    for (const fx_parameter& record : sample_records()) {
        std::stringstream text;
        write_fx_parameter(record, text);
        if (record.combo_items.empty()) {
            EXPECT_EQ(text.str().find("<combo_item>"), std::string::npos);
        }
        fx_parameter read;
        read.precision = 5; // neither written nor read: the reader's own stays
        read_fx_parameter(read, text);
        fx_parameter expected = record;
        expected.precision = 5;
        EXPECT_EQ(read, expected) << text.str();
        std::string rest;
        EXPECT_FALSE(text >> rest) << "the record ends with its closing tag: " << rest;
    }
}

TEST(fx_parameter_record, the_reader_takes_tags_in_any_order_and_skips_what_it_does_not_know)
{
    std::istringstream text("<fx_parameter>\n<max_value>\n4\n</max_value>\n<colour>\nred\n</colour>\n"
                            "<combo_item>\n<name>\nNo id\n</name>\n\n</combo_item>\n<type>\n1\n</type>\n"
                            "<name>\nfirst\n</name>\n<name>\nSecond name\n</name>\n<id>\n9\n</id>\n"
                            "\n</fx_parameter>\n<next/>");
    fx_parameter read;
    read.combo_items.push_back({"stale", 1});
    read_fx_parameter(read, text);
    EXPECT_EQ(read.name, "Second name");
    EXPECT_EQ(read.id, 9);
    EXPECT_EQ(read.type, fx_parameter_list);
    EXPECT_EQ(read.max_value, 4);
    ASSERT_EQ(read.combo_items.size(), 1u);
    EXPECT_EQ(read.combo_items[0], (fx_combo_item{"No id", -1}));
    std::string next;
    text >> next;
    EXPECT_EQ(next, "<next/>");
}

TEST(fx_parameter_record, damaged_records_are_reported_and_never_swallow_what_follows)
{
    {
        // Another element: nothing is read, nothing changes.
        std::istringstream text("<stack_fx>\n<fx_parameter>\n");
        fx_parameter read("Keep", 3, fx_parameter_slider, 0.5, 0, 1, 0);
        const fx_parameter before = read;
        read_fx_parameter(read, text);
        EXPECT_EQ(read, before);
        EXPECT_EQ(text.tellg(), 0);
    }
    {
        // A wrong closing tag is reported and reading goes on; a record that lost its end stops at the next
        // record, which reads whole.
        test::log_mark mark;
        std::istringstream text("<fx_parameter>\n<id>\n4\n</type>\n<value>\n0.5\n</value>\n"
                                "<fx_parameter>\n<name>\nB\n</name>\n</fx_parameter>\n");
        fx_parameter first;
        read_fx_parameter(first, text);
        EXPECT_EQ(first.id, 4);
        EXPECT_EQ(first.value, 0.5);
        EXPECT_TRUE(mark.any_containing("</id>"));
        EXPECT_TRUE(mark.any_containing("</fx_parameter>"));
        fx_parameter second;
        read_fx_parameter(second, text);
        EXPECT_EQ(second.name, "B");
    }
    {
        // A text whose closing tag is gone ends at the record's end.
        std::istringstream text("<fx_parameter>\n<name>\nC\n</fx_parameter>\n<after>");
        fx_parameter read;
        read_fx_parameter(read, text);
        EXPECT_EQ(read.name, "C");
        std::string next;
        text >> next;
        EXPECT_EQ(next, "<after>");
    }
}

TEST(fx_parameter_record, absurd_entry_and_line_counts_are_cut_and_reported)
{
    std::string text = "<fx_parameter>\n<type>\n1\n</type>\n";
    const size_t written = max_fx_combo_items + 10;
    for (size_t i = 0; i < written; ++i)
        text += "<combo_item>\n<name>\nx\n</name>\n<id>\n" + std::to_string(i) + "\n</id>\n\n</combo_item>\n";
    text += "<tooltip>\n";
    for (size_t i = 0; i < max_fx_parameter_text_lines + 10; ++i)
        text += "line\n";
    text += "</tooltip>\n\n</fx_parameter>\n<after>";
    test::log_mark mark;
    std::istringstream in(text);
    fx_parameter read;
    read_fx_parameter(read, in);
    EXPECT_EQ(read.combo_items.size(), max_fx_combo_items);
    EXPECT_EQ(read.combo_items.back().id, static_cast<int32_t>(max_fx_combo_items - 1));
    EXPECT_TRUE(mark.any_containing("entries; the rest were skipped"));
    EXPECT_EQ(static_cast<size_t>(std::count(read.tooltip.begin(), read.tooltip.end(), '\n')),
              max_fx_parameter_text_lines - 1);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<after>");
}

} // namespace
} // namespace vesk::media::fx
