#include "vesk/media/media_xml.h"

#include "vesk/media/video_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace vesk::media {
namespace {

TEST(media_xml, tree_values_parse_or_give_zero)
{
    const auto root = xml_stream::create("task");
    root->add_sub_stream(xml_stream::create("count", "abc"));
    root->add_sub_stream(xml_stream::create("size", uint64_t{12345678901234}));
    root->add_sub_stream(xml_stream::create("codec", "10"));
    root->add_sub_stream(xml_stream::create("ratio", 0.1));

    unsigned count = 9;
    EXPECT_TRUE(media_xml::get_value(*root, "count", count));
    EXPECT_EQ(count, 0u);
    uint64_t size = 0;
    EXPECT_TRUE(media_xml::get_value(*root, "size", size));
    EXPECT_EQ(size, 12345678901234u);
    video_codec codec = video_codec::none;
    EXPECT_TRUE(media_xml::get_value(*root, "codec", codec));
    EXPECT_EQ(codec, video_codec::mp4);
    unsigned untouched = 5;
    EXPECT_FALSE(media_xml::get_value(*root, "missing", untouched));
    EXPECT_EQ(untouched, 5u);

    EXPECT_EQ(root->get_sub_stream("ratio")->value(), "0.1");
    EXPECT_EQ(media_xml::value_as<double>(*root->get_sub_stream("ratio")), 0.1);
    EXPECT_EQ(media_xml::value_as<double>(*xml_stream::create("empty")), 0.0);
    EXPECT_EQ(media_xml::value_as<int64_t>(*xml_stream::create("n", "-42")), -42);
    EXPECT_EQ(media_xml::value_as<unsigned>(*xml_stream::create("n", "x")), 0u);
}

TEST(media_xml, enumerations_and_quads_as_elements)
{
    EXPECT_EQ(media_xml::to_xml("codec", video_codec::none), "<codec>\n-1\n</codec>\n");
    EXPECT_EQ(media_xml::to_xml("split_bb", math::quad()), "<split_bb>\n4 0 0 0 1 1 1 1 0 \n\n</split_bb>\n");
    math::quad odd;
    odd.set_vertex(1, {{std::nan(""), std::numeric_limits<double>::infinity()}});
    odd.set_vertex(2, {{0.1, 1.0 / 3.0}});
    const std::string text = media_xml::to_xml("q", odd);
    EXPECT_EQ(text, "<q>\n4 0 0 0 0 0.1 0.3333333333333333 1 0 \n\n</q>\n");

    std::istringstream in(text);
    std::string open;
    in >> open;
    math::quad back;
    ASSERT_TRUE(math::read_quad(in, back));
    EXPECT_EQ(back.vertex(2)[1], 1.0 / 3.0);
}

TEST(media_xml, enumeration_reader_checks_its_closing_tag)
{
    video_codec codec = video_codec::none;
    std::istringstream good("8 </codec>");
    EXPECT_TRUE(media_xml::read_value(good, "codec", codec));
    EXPECT_EQ(codec, video_codec::vc4);
    std::istringstream bad("2 </codex>");
    EXPECT_FALSE(media_xml::read_value(bad, "codec", codec));
    EXPECT_EQ(codec, video_codec::vc4);
}

TEST(media_xml, text_blocks)
{
    const struct {
        const char* text;
        bool closed;
        const char* value;
    } cases[] = {
        {"\nline one\n  line two\n</v>\nafter", true, "line one\n  line two"},
        {"\r\nwindows\r\n</v>\r\n", true, "windows"},
        {"\n\r\r\n</v>\n", true, ""},
        {"\r\r\na\rb\r\r\n</v>\r\r\n", true, "a\rb"},
        {"\n\n</v>\n", true, ""},
        {"\na &lt;b&gt; &amp;amp;\n</v>", true, "a <b> &amp;"},
        {"\nnever closed\n </v>\n", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        std::string value = "unchanged";
        EXPECT_EQ(media_xml::read_text_block(in, "</v>", value), c.closed) << c.text;
        EXPECT_EQ(value, c.closed ? c.value : "unchanged") << c.text;
        // What was read is written back as a text that reads back the same.
        std::istringstream again(media_xml::text_element("v", value));
        std::string open;
        again >> open;
        std::string back;
        EXPECT_TRUE(media_xml::read_text_block(again, "</v>", back)) << c.text;
        EXPECT_EQ(back, value) << c.text;
    }
}

} // namespace
} // namespace vesk::media
