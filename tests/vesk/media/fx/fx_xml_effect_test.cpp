#include "tests/support/log_mark.h"
#include "tests/support/test_support.h"
#include "tests/vesk/media/fx/light_fx_probe.h"

#include "vesk/media/fx/light_fx.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace vesk::media::fx {
namespace {

using test::probe_fx;

// The declared list of an effect whose names begin other names, repeat, and whose texts are empty, begin
// with blanks or look like a line of their own.
std::vector<fx_parameter> declared()
{
    std::vector<fx_parameter> list = {
        fx_parameter("Amount", 1, fx_parameter_slider, 0, -10, 10, 0),
        fx_parameter("Amount X", 2, fx_parameter_slider, 0, -10, 10, 0),
        fx_parameter("Gain X", 3, fx_parameter_slider, 0, -10, 10, 0),
        fx_parameter("Gain", 4, fx_parameter_slider, 0, -10, 10, 0),
        fx_parameter("Slope", 5, fx_parameter_label, 0, 0, 1, 0),
        fx_parameter("R", 6, fx_parameter_slider, 0, 0, 5, 0),
        fx_parameter("G", 7, fx_parameter_slider, 0, 0, 5, 0),
        fx_parameter("B", 8, fx_parameter_slider, 0, 0, 5, 0),
        fx_parameter("Offset", 9, fx_parameter_label, 0, 0, 1, 0),
        fx_parameter("R", 10, fx_parameter_slider, 0, 0, 5, 0),
        fx_parameter("G", 11, fx_parameter_slider, 0, 0, 5, 0),
        fx_parameter("B", 12, fx_parameter_slider, 0, 0, 5, 0),
        fx_parameter("Title", 13, fx_parameter_text, 0, 0, 1, 0),
        fx_parameter("Note", 14, fx_parameter_text, 0, 0, 1, 0),
        fx_parameter("Line", 15, fx_parameter_text, 0, 0, 1, 0),
        fx_parameter("On", 16, fx_parameter_toggle, 0, 0, 1, 0),
        fx_parameter("Mode", 17, fx_parameter_list, 0, 0, 3, 0),
        fx_parameter("", 18, fx_parameter_label, 0, 0, 1, 0),
        fx_parameter("Tiny", 19, fx_parameter_slider, 0, 0, 1, 0),
    };
    return list;
}

// The same list with values and texts a user could have set.
std::vector<fx_parameter> edited()
{
    std::vector<fx_parameter> list = declared();
    const double values[] = {1.5, -2.25, 3.125, -4, 0, 0.1, 0.2, 0.3, 0, 1.1, 1.2, 1.3, 0, 0, 0, 1, 2, 0, 0.1 + 0.2};
    for (size_t i = 0; i < list.size(); ++i)
        list[i].value = list[i].type == fx_parameter_label || list[i].type == fx_parameter_text ? 0 : values[i];
    list[12].s_value = "";
    list[13].s_value = "   three blanks lead";
    list[14].s_value = "R 5";
    list[18].value = 1e-7;
    return list;
}

std::string number(double value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

std::string json_text(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

std::string reader_script()
{
    if (const char* source = std::getenv("VESK_SOURCE_DIR"))
        return std::string(source) + "/tests/vesk/media/fx/fx_xml_reader.py";
    return (std::filesystem::path(__FILE__).parent_path() / "fx_xml_reader.py").string();
}

// Runs the independent reader over text and compares with what the list says was written.
void expect_python_reads(const std::string& text, const std::string& class_id, const std::vector<fx_parameter>& list,
                         bool records)
{
    vesk::test::temp_dir folder;
    vesk::test::write_file(folder.file("block.xml"), text);
    std::string expected = "[";
    for (const fx_parameter& p : list) {
        if (expected.size() > 1)
            expected += ",";
        if (records) {
            expected += "{\"form\":\"record\",\"name\":" + json_text(p.name) + ",\"tooltip\":" + json_text(p.tooltip) +
                        ",\"id\":" + std::to_string(p.id) + ",\"type\":" + std::to_string(p.type) +
                        ",\"value\":" + number(p.value) + ",\"s_value\":" + json_text(p.s_value) +
                        ",\"min_value\":" + number(p.min_value) + ",\"max_value\":" + number(p.max_value) +
                        ",\"default_value\":" + number(p.default_value) + ",\"combo_items\":[";
            for (size_t i = 0; i < p.combo_items.size(); ++i)
                expected += (i ? "," : "") + std::string("[") + json_text(p.combo_items[i].name) + "," +
                            std::to_string(p.combo_items[i].id) + "]";
            expected += "]}";
        } else if (p.type == fx_parameter_text || p.type == fx_parameter_label) {
            expected += "{\"form\":\"short\",\"name\":" + json_text(p.name) + ",\"text\":" + json_text(p.s_value) + "}";
        } else {
            expected += "{\"form\":\"short\",\"name\":" + json_text(p.name) + ",\"value\":" + number(p.value) + "}";
        }
    }
    expected += "]";
    vesk::test::write_file(folder.file("expected.json"), expected);
    const std::string command = "python3 " + reader_script() + " " + folder.file("block.xml") + " " + class_id + " " +
                                folder.file("expected.json") + " > " + folder.file("out.txt") + " 2>&1";
    EXPECT_EQ(vesk::test::run_command(command), 0) << vesk::test::read_file(folder.file("out.txt")) << "\n" << text;
}

TEST(fx_xml_effect, the_short_form_brings_every_parameter_back_to_its_own_record)
{
    probe_fx saved("probe", "probe_fx", edited());
    std::ostringstream out;
    saved.save_xml(out);
    out << "<after>\n";
    expect_python_reads(out.str().substr(0, out.str().size() - 8), "probe_fx", saved.parameters, false);

    probe_fx loaded("probe", "probe_fx", declared());
    std::istringstream in(out.str());
    loaded.load_xml(in);
    EXPECT_EQ(loaded.applied, 1);
    ASSERT_EQ(loaded.parameters.size(), saved.parameters.size());
    for (size_t i = 0; i < saved.parameters.size(); ++i) {
        EXPECT_EQ(loaded.parameters[i].value, saved.parameters[i].value) << saved.parameters[i].name << " " << i;
        EXPECT_EQ(loaded.parameters[i].s_value, saved.parameters[i].s_value) << saved.parameters[i].name << " " << i;
    }
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<after>");
}

TEST(fx_xml_effect, lines_go_to_the_parameter_they_name_exactly)
{
    struct row {
        const char* line;
        int32_t id; // the parameter that takes it, 0 for none
        double value;
    };
    const row rows[] = {
        {"Amount 0.25", 1, 0.25},
        {"Amount X 7", 2, 7},
        {"AmountX 3", 0, 0},
        {"Amount", 1, 0},
        {"  Gain -1.5", 4, -1.5},
        {"Gainful 2", 0, 0},
        {"Unknown 9", 0, 0},
        {"Amount\t4", 1, 4},
        // A text's name line with more after the name is no text's name line: the next line is its own.
        {"Slope 0\nAmount 2", 1, 2},
    };
    for (const row& r : rows) {
        probe_fx effect("probe", "probe_fx", declared());
        for (fx_parameter& p : effect.parameters)
            p.value = -9;
        std::istringstream in(std::string("<probe_fx>\n") + r.line + "\n</probe_fx>\n");
        effect.load_xml(in);
        EXPECT_EQ(effect.applied, 1) << r.line;
        for (const fx_parameter& p : effect.parameters)
            if (p.type == fx_parameter_slider) {
                EXPECT_EQ(p.value, p.id == r.id ? r.value : -9) << r.line << " -> " << p.name;
            }
        EXPECT_EQ(effect.get_parameter(5).s_value, "Slope") << r.line;
    }
}

TEST(fx_xml_effect, another_element_is_left_unread_and_a_missing_end_is_reported)
{
    probe_fx effect("probe", "probe_fx", declared());
    std::istringstream other("<stack_fx>\nAmount 1\n</stack_fx>\n");
    effect.load_xml(other);
    EXPECT_EQ(other.tellg(), 0);
    EXPECT_EQ(effect.applied, 0);
    EXPECT_EQ(effect.get_parameter(1).value, 0);

    vesk::test::log_mark mark;
    std::istringstream cut("<probe_fx>\nAmount 1\nGain 2\n");
    effect.load_xml(cut);
    EXPECT_EQ(effect.get_parameter(1).value, 1);
    EXPECT_EQ(effect.get_parameter(4).value, 2);
    EXPECT_EQ(effect.applied, 1);
    EXPECT_TRUE(mark.any_containing("token == end_tag"));
}

class records_fx : public probe_fx {
public:
    using probe_fx::probe_fx;
    bool saves_parameter_records() const override { return true; }
};

TEST(fx_xml_effect, full_records_replace_the_whole_list_in_file_order_even_after_short_lines)
{
    std::vector<fx_parameter> list = edited();
    list[16].add_item({"First", 0});
    list[16].add_item({"Second", 2});
    list[0].tooltip = "a tip\nover two lines";
    records_fx saved("probe", "probe_fx", list);
    std::ostringstream out;
    saved.save_xml(out);
    expect_python_reads(out.str(), "probe_fx", saved.parameters, true);

    // A class that declared other parameters: the file's records are the list.
    probe_fx loaded("probe", "probe_fx",
                    {fx_parameter("Declared only", 40, fx_parameter_slider, 0.5, 0, 1, 0.5),
                     fx_parameter("Amount", 1, fx_parameter_slider, 0, 0, 1, 0)});
    std::istringstream in(out.str());
    loaded.load_xml(in);
    std::vector<fx_parameter> expected = list;
    EXPECT_EQ(loaded.parameters, expected);
    EXPECT_EQ(loaded.applied, 1);

    // Short lines first change the declared records, then the first record empties the list.
    probe_fx mixed("probe", "probe_fx", declared());
    std::ostringstream record;
    write_fx_parameter(fx_parameter("Only", 3, fx_parameter_slider, 0.75, 0, 1, 0), record);
    std::istringstream mixed_in("<probe_fx>\nAmount 4\n" + record.str() + "\nGain 2\n</probe_fx>\n");
    mixed.load_xml(mixed_in);
    ASSERT_EQ(mixed.parameters.size(), 1u);
    EXPECT_EQ(mixed.parameters[0].name, "Only");
    EXPECT_EQ(mixed.parameters[0].value, 0.75);
}

TEST(fx_xml_effect, absurd_counts_are_cut_at_their_bounds_and_reported)
{
    {
        std::string text = "<probe_fx>\n";
        text.reserve(max_fx_xml_lines * 4 + 100);
        for (size_t i = 0; i < max_fx_xml_lines; ++i)
            text += "x 1\n";
        text += "Amount 5\n</probe_fx>\n<after>";
        vesk::test::log_mark mark;
        probe_fx effect("probe", "probe_fx", declared());
        std::istringstream in(text);
        effect.load_xml(in);
        EXPECT_EQ(effect.get_parameter(1).value, 0) << "a line past the bound is not read";
        EXPECT_TRUE(mark.any_containing("the rest was skipped"));
        std::string next;
        in >> next;
        EXPECT_EQ(next, "<after>");
    }
    {
        std::string text = "<probe_fx>\n";
        for (size_t i = 0; i < max_fx_xml_records + 3; ++i)
            text += "<fx_parameter>\n<id>\n" + std::to_string(i) + "\n</id>\n</fx_parameter>\n";
        text += "</probe_fx>\n<after>";
        vesk::test::log_mark mark;
        probe_fx effect("probe", "probe_fx", declared());
        std::istringstream in(text);
        effect.load_xml(in);
        EXPECT_EQ(effect.parameters.size(), max_fx_xml_records);
        EXPECT_TRUE(mark.any_containing("the rest was skipped"));
        std::string next;
        in >> next;
        EXPECT_EQ(next, "<after>");
    }
}

} // namespace
} // namespace vesk::media::fx
