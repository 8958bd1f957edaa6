#include "vesk/gl/ui/vglui/mouse_data_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace vesk::vglui {
namespace {

mouse_data sample(const std::string& string_id)
{
    mouse_data record(640, -12, 1920, 1080, to_code(mouse_button::right), to_code(mouse_state::double_click), 10100275,
                      string_id, false, true, false, true);
    record.mouse_viewport = {0, 1, 1920, 1080};
    return record;
}

TEST(mouse_data_xml, the_record_is_written_in_its_fixed_shape)
{
    std::ostringstream out;
    write_mouse_data(out, sample("two words"));
    EXPECT_EQ(out.str(),
              "<mouse_data>\n<mouse_x>\n640 </mouse_x>\n<mouse_y>\n-12 </mouse_y>\n"
              "<mouse_width>\n1920 </mouse_width>\n<mouse_height>\n1080 </mouse_height>\n"
              "<mouse_button>\n2 </mouse_button>\n<mouse_state>\n4 </mouse_state>\n"
              "<mouse_item_id>\n10100275 </mouse_item_id>\n<mouse_string_id>\ntwo words\n</mouse_string_id>\n"
              "<mouse_ctrl_down>\n1 </mouse_ctrl_down>\n<mouse_alt_down>\n0 </mouse_alt_down>\n"
              "<mouse_shift_down>\n1 </mouse_shift_down>\n<mouse_viewport>\n0 1 1920 1080 \n</mouse_viewport>\n"
              "</mouse_data>\n");
}

TEST(mouse_data_xml, every_record_reads_back_unchanged)
{
    for (const std::string& string_id :
         {std::string("two words"), std::string(""), std::string("  padded  "), std::string("</mouse_string_id>"),
          std::string("line\nbreak\r\n"), std::string("&#10; &amp; < >"), std::string("\n")}) {
        std::stringstream io;
        write_mouse_data(io, sample(string_id));
        io << "<after>";
        mouse_data back;
        ASSERT_TRUE(read_mouse_data(io, back)) << string_id;
        EXPECT_EQ(back, sample(string_id)) << string_id;
        std::string token;
        io >> token;
        EXPECT_EQ(token, "<after>");
    }
}

TEST(mouse_data_xml, another_tag_is_not_consumed_and_absent_fields_stay)
{
    std::istringstream other("<mouse_event> 1 </mouse_event>");
    mouse_data record = sample("kept");
    EXPECT_FALSE(read_mouse_data(other, record));
    EXPECT_EQ(record, sample("kept"));
    std::string token;
    other >> token;
    EXPECT_EQ(token, "<mouse_event>");

    std::istringstream partial("<mouse_data>\n<mouse_x>\n5 </mouse_x>\n<unknown> 3 </unknown>\n</mouse_data>\n");
    ASSERT_TRUE(read_mouse_data(partial, record));
    mouse_data expected = sample("kept");
    expected.mouse_x = 5;
    EXPECT_EQ(record, expected);
}

TEST(mouse_data_xml, malformed_records_are_refused)
{
    const char* cases[] = {
        "<mouse_data>\n<mouse_x>\n5 </mouse_y>\n</mouse_data>\n",
        "<mouse_data>\n<mouse_x>\nfive </mouse_x>\n</mouse_data>\n",
        "<mouse_data>\n<mouse_ctrl_down>\n2 </mouse_ctrl_down>\n</mouse_data>\n",
        "<mouse_data>\n<mouse_viewport>\n1 2 3\n</mouse_viewport>\n</mouse_data>\n",
        "<mouse_data>\n<mouse_string_id>\n",
        "<mouse_data>\n<mouse_x>\n5 </mouse_x>\n",
    };
    for (const char* text : cases) {
        std::istringstream in(text);
        mouse_data record;
        EXPECT_FALSE(read_mouse_data(in, record)) << text;
        EXPECT_TRUE(in.fail()) << text;
    }
}

TEST(mouse_data_xml, tag_writers)
{
    std::ostringstream out;
    write_tag(out, "count", 3);
    write_tag(out, "on", true);
    write_tag(out, "pair", math::vector<2, double>{std::nan(""), 2.5});
    write_tag(out, "triple", math::vector<3, double>{0.1, -1.0 / 3.0, INFINITY});
    EXPECT_EQ(out.str(), "<count>\n3\n</count>\n<on>\n1\n</on>\n<pair>\n0 2.5\n</pair>\n"
                         "<triple>\n0.1 -0.3333333333333333 0\n</triple>\n");
}

} // namespace
} // namespace vesk::vglui
