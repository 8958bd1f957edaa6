#include "vesk/core/log_manager.h"
#include "vesk/core/xml_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace vesk {
namespace {

// Counts ERROR entries containing a fragment that were logged after the mark was taken.
class error_log {
public:
    error_log()
    {
        const auto all = log_manager::instance()->messages();
        mark_ = all.empty() ? 0 : all.back().id;
    }
    size_t count(const std::string& fragment) const
    {
        size_t n = 0;
        for (const log_entry& entry : log_manager::instance()->messages())
            if (entry.id > mark_ && entry.level == log_level::error && entry.text.find(fragment) != std::string::npos)
                ++n;
        return n;
    }

private:
    int64_t mark_ = 0;
};

TEST(xml_utils, tag_makers)
{
    EXPECT_EQ(string_utils::make_open_tag("x"), "<x>");
    EXPECT_EQ(xml_utils::get_close_tag("x"), "</x>");
    EXPECT_EQ(xml_utils::get_close_tag_line("x"), "</x>\n");
    EXPECT_EQ(xml_utils::make_tag_int("n", -3), "<n>\n-3\n</n>\n");
    EXPECT_EQ(xml_utils::make_tag_double("x", 0.3), "<x>\n0.3\n</x>\n");
    EXPECT_EQ(xml_utils::to_xml<bool>("b", true), "<b>\n1\n</b>\n");
    EXPECT_EQ(xml_utils::make_tag_string("s", "a < b & c"), "<s>\na &lt; b &amp; c\n</s>\n");
}

TEST(xml_utils, doubles_keep_full_precision_through_a_save)
{
    const double value = 1.0 / 3.0;
    std::istringstream in(xml_utils::make_tag_double("x", value));
    std::string open;
    in >> open;
    double back = 0;
    xml_utils::read_value(in, "x", back);
    EXPECT_EQ(back, value);
}

TEST(xml_utils, read_value_checks_the_closing_tag)
{
    const error_log log;
    std::istringstream in("5 </y> 2.5 </d> 1 </b> 0.5 1.5 </p> w&lt;x </s>");
    int i = 0;
    xml_utils::read_value(in, "x", i); // wrong closing tag: reported, value kept
    EXPECT_EQ(i, 5);
    EXPECT_EQ(log.count("get_close_tag( tag) == closing_tag"), 1u);
    double d = 0;
    bool b = false;
    std::pair<float, float> p;
    std::string s;
    xml_utils::read_value(in, "d", d);
    xml_utils::read_value(in, "b", b);
    xml_utils::read_value(in, "p", p);
    xml_utils::read_value(in, "s", s);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(b);
    EXPECT_EQ(p, std::make_pair(0.5f, 1.5f));
    EXPECT_EQ(s, "w<x");
    EXPECT_EQ(log.count("get_close_tag( tag) == closing_tag"), 1u);
}

TEST(xml_utils, read_value_reports_values_that_do_not_convert)
{
    const char* texts[] = {"99999999999 </n>", "abc </n>", "", "- </n>"};
    for (const char* text : texts) {
        const error_log log;
        std::istringstream in(text);
        int n = 7;
        xml_utils::read_value(in, "n", n);
        EXPECT_TRUE(in.fail()) << text;
        EXPECT_EQ(log.count("Cannot read the value of <n>"), 1u) << text;
    }
}

TEST(xml_utils, multi_line_text)
{
    struct text_case {
        const char* input;
        const char* expected;
        bool closed;
    };
    const text_case cases[] = {
        {"\na\nb\n</t>\nnext", "a\nb", true},
        {"\n</t>\nnext", "", true},
        {"\nx &lt;y&gt;\n\n</t>\n", "x <y>\n", true},
        {"\r\nwindows\r\n</t>\r\n", "windows", true},
        // Every carriage return before a line break is part of it, on the opening tag's line too.
        {"\n\r\r\n</t>\n", "", true},
        {"\r\r\na\rb\r\r\n\r\n</t>\r\r\nnext", "a\rb\n", true},
        {"\na\n </t>\nb", "a\n </t>\nb", false}, // a blank before the closing tag hides it
    };
    for (const auto& c : cases) {
        const error_log log;
        std::istringstream in(c.input);
        EXPECT_EQ(string_utils::read_text_until_tag(in, "</t>"), c.expected) << c.input;
        EXPECT_EQ(log.count("token == close_tag"), c.closed ? 0u : 1u) << c.input;
        if (c.closed && std::string(c.input).find("next") != std::string::npos) {
            std::string rest;
            in >> rest;
            EXPECT_EQ(rest, "next");
        }
        // What the reader accepts, the string writer writes back as text that reads back the same.
        std::istringstream again(xml_utils::make_tag_string("t", c.expected));
        std::string open;
        again >> open;
        EXPECT_EQ(string_utils::read_text_until_tag(again, "</t>"), c.expected) << c.input;
    }
    // What the string writer writes, the text reader reads back.
    const std::string text = "line one\n<b>not a tag</b>\n</t>\n&amp; stays";
    std::istringstream in(xml_utils::make_tag_string("t", text));
    std::string open;
    in >> open;
    EXPECT_EQ(string_utils::read_text_until_tag(in, "</t>"), text);
}

TEST(xml_utils, vectors_and_matrices)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::ostringstream out;
    out << math::vector<3, double>{{0.1, nan, -2}} << ' ';
    write_vector2d(out, math::vector<2, double>{{std::numeric_limits<double>::infinity(), 1.0 / 3.0}});
    EXPECT_EQ(out.str(), "0.1 0 -2 0 0.3333333333333333");

    std::istringstream in(out.str() + " 4 5");
    math::vector<3, double> v3;
    math::vector<2, double> v2;
    math::vector<2, int> v2i;
    read_vector3(in, v3);
    read_vector2d(in, v2);
    read_vector2i(in, v2i);
    EXPECT_EQ(v3[0], 0.1);
    EXPECT_EQ(v3[1], 0.0);
    EXPECT_EQ(v2[1], 1.0 / 3.0);
    EXPECT_EQ(v2i[0], 4);
    EXPECT_EQ(v2i[1], 5);

    double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::ostringstream matrix;
    xml_utils::write_matrix4(matrix, identity);
    EXPECT_EQ(matrix.str(), "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1");
    double back[16] = {};
    std::istringstream matrix_in(matrix.str());
    xml_utils::read_matrix4(matrix_in, back);
    EXPECT_TRUE(std::equal(back, back + 16, identity));
}

// A small persistent class reading through xml_reader, as curves and devices do.
struct reader_fixture {
    std::vector<int> values;
    std::vector<std::string> order;
};

TEST(xml_reader, dispatch_skips_unknown_children_and_calls_handlers_per_child)
{
    std::istringstream in("<root> <skip> <deep> 9 </deep> </skip> <v> 1 </v> <w> <x> 2 </x> </w> <v> 3 </v> </root> "
                          "<after>");
    xml_reader reader(in);
    reader_fixture f;
    reader.skip_tag(); // <root>
    reader.handlers["v"] = [&] {
        int v = 0;
        in >> v;
        f.values.push_back(v);
    };
    reader.handlers["w"] = [&] {
        reader.handlers["x"] = [&] {
            int x = 0;
            in >> x;
            f.values.push_back(100 + x);
        };
    };
    reader.dispatch_children();
    EXPECT_EQ(f.values, (std::vector<int>{1, 102, 3}));
    EXPECT_EQ(reader.read_tag(), "/root");
    EXPECT_EQ(reader.read_tag(), "after");
}

TEST(xml_reader, optional_elements_and_handlers_left_at_destruction)
{
    std::istringstream in("<a> <n> 4 </n> </a> <b> 5 </b>");
    int n = 0;
    int b = 0;
    {
        xml_reader reader(in);
        EXPECT_FALSE(reader.read_element("b", [] {}));
        EXPECT_TRUE(reader.read_element("a", [&](xml_reader& r) { r.handlers["n"] = [&] { in >> n; }; }));
        EXPECT_EQ(n, 4);
        reader.skip_tag(); // <b>
        reader.handlers["never"] = [] {};
        // Destroying the reader dispatches what is still registered over the rest of <b>.
        reader.handlers["x"] = [&] { b = -1; };
    }
    EXPECT_TRUE(in.good());
    in >> b;
    EXPECT_EQ(b, 5);
}

TEST(xml_reader, bad_text_fails_the_stream_without_hanging)
{
    const std::string cases[] = {
        "<r> <e/> </r>",                    // empty-element tag
        "<r> <" + std::string(100000, 'a'), // endless tag
        "<r> " +
            [] {
                std::string s;
                for (int i = 0; i < 100000; ++i)
                    s += "<a> ";
                return s;
            }(),     // deep
        "<r> <a> 1", // truncated
        "",
    };
    for (const std::string& text : cases) {
        std::istringstream in(text);
        xml_reader reader(in);
        int calls = 0;
        reader.skip_tag();
        reader.handlers["a"] = [&] { ++calls; };
        reader.dispatch_children();
        EXPECT_TRUE(in.fail()) << text.substr(0, 40);
        EXPECT_FALSE(reader.read_element("a", [] {}));
    }
}

} // namespace
} // namespace vesk
