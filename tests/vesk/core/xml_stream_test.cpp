#include "vesk/core/log_manager.h"
#include "vesk/core/string_utils.h"
#include "vesk/core/xml_stream.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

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
    size_t count() const { return count(""); }

private:
    int64_t mark_ = 0;
};

xml_stream::ptr parse(const std::string& text, bool embedded = false)
{
    std::istringstream in(text);
    return xml_stream::create(in, embedded);
}

std::vector<std::string> tags(const xml_stream::child_list& nodes)
{
    std::vector<std::string> result;
    for (const auto& node : nodes)
        result.push_back(node->tag());
    return result;
}

TEST(xml_stream, values_keep_blanks_and_line_breaks)
{
    struct value_case {
        const char* text;
        const char* value;
    };
    const value_case cases[] = {
        {"<a>\n5\n</a>\n", "5"},         {"<a> 5 </a>\n", " 5 "}, {"<a>x\ny</a>\n", "x\ny"},
        {"<a>\n\nx\n</a>\n", "\nx"},     {"<a>\n</a>", ""},       {"  <a>v</a>", "v"},
        {"<a>\nx</b>y\n</a>", "x</b>y"}, // another element's closing tag is text
        {"<a>1 < 2\n</a>", "1 < 2"},     // a stray '<' is text
    };
    for (const auto& c : cases) {
        const error_log log;
        const auto node = parse(c.text);
        EXPECT_EQ(node->tag(), "a") << c.text;
        EXPECT_EQ(node->value(), c.value) << c.text;
        EXPECT_TRUE(node->is_valid()) << c.text;
        EXPECT_EQ(log.count(), 0u) << c.text;
    }
    int five = 0;
    EXPECT_TRUE(parse("<a> 5 </a>")->get_value("a", five));
    EXPECT_EQ(five, 5);
}

TEST(xml_stream, children_attributes_declaration_and_header)
{
    const auto node = parse("<a><b>1</b><c/></a>");
    EXPECT_EQ(tags(node->sub_streams()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(node->get_value_text("b"), "1");
    EXPECT_EQ(node->get_sub_stream("c")->value(), "");
    EXPECT_FALSE(node->sub_streams()[0]->is_root());

    const auto attributes = parse("<a x=\"1\" y=\"\" z=\"a&amp;b\">\n<k>2</k>\n</a>");
    EXPECT_EQ(tags(attributes->sub_streams()), (std::vector<std::string>{"x", "z", "k"}));
    EXPECT_EQ(attributes->get_value_text("x"), "1");
    EXPECT_EQ(attributes->get_value_text("z"), "a&b");

    const auto declared = parse("<?xml version=\"1.0\"?>\n<doc>\n<v>3</v>\n</doc>\nend");
    EXPECT_EQ(declared->tag(), "doc");
    EXPECT_EQ(tags(declared->sub_streams()), (std::vector<std::string>{"version", "v"}));
    EXPECT_EQ(declared->header(), "");
    EXPECT_EQ(declared->footer(), "end");

    const auto tabbed = parse("\t<a>\n<b>1</b>\n</b>");
    EXPECT_EQ(tabbed->header(), "\t<a>");
    EXPECT_EQ(tabbed->tag(), "b");

    EXPECT_EQ(parse("<a>\n1\n</a>\n")->footer(), "");
}

TEST(xml_stream, lookups)
{
    const auto node = parse("<r>\n<x>top</x>\n<n>\n<x>inner</x>\n<y>two words</y>\n</n>\n<n>\n<x>2</x>\n</n>\n</r>");
    std::string text = "kept";
    EXPECT_FALSE(node->get_value("missing", text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(node->get_value("r", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(node->get_value("x", text));
    EXPECT_EQ(text, "top");
    EXPECT_TRUE(node->get_value("y", text));
    EXPECT_EQ(text, "two words");
    EXPECT_TRUE(node->get_value<std::string>("y", text));
    EXPECT_EQ(text, "two");
    EXPECT_EQ(node->get_sub_streams("n").size(), 2u);
    EXPECT_EQ(node->find_sub_streams_recursive("x").size(), 3u);
    EXPECT_EQ(node->find_sub_streams_recursive("r").size(), 0u);
    EXPECT_EQ(node->get_sub_stream("missing"), nullptr);
}

TEST(xml_stream, conversions_report_failure)
{
    struct conversion_case {
        const char* value;
        bool int_ok;
        int int_value;
        bool bool_ok;
        bool bool_value;
    };
    const conversion_case cases[] = {
        {"42", true, 42, true, true},          {" -3 apples", true, -3, true, true}, {"0", true, 0, true, false},
        {"true", false, 9, false, false},      {"", false, 9, false, false},         {"   ", false, 9, false, false},
        {"99999999999", false, 9, true, true},
    };
    for (const auto& c : cases) {
        const auto node = xml_stream::create("v", c.value);
        int i = 9;
        bool b = false;
        EXPECT_EQ(node->get_value("v", i), c.int_ok) << c.value;
        EXPECT_EQ(i, c.int_value) << c.value;
        EXPECT_EQ(node->get_value("v", b), c.bool_ok) << c.value;
        EXPECT_EQ(b, c.bool_value) << c.value;
    }
    double d = 7;
    EXPECT_FALSE(xml_stream::create("v", "nan")->get_value("v", d));
    EXPECT_FALSE(xml_stream::create("v", "1e999")->get_value("v", d));
    EXPECT_EQ(d, 7);
    EXPECT_TRUE(xml_stream::create("v", "2.5e-1x")->get_value("v", d));
    EXPECT_EQ(d, 0.25);
    unsigned u = 1;
    EXPECT_FALSE(xml_stream::create("v", "-1")->get_value("v", u));
    char ch = 0;
    EXPECT_TRUE(xml_stream::create("v", "  z")->get_value("v", ch));
    EXPECT_EQ(ch, 'z');
    std::string word = "kept";
    EXPECT_FALSE(xml_stream::create("v")->extract_value(word));
    EXPECT_EQ(word, "kept");
}

TEST(xml_stream, writes_and_reads_back_the_tree)
{
    auto root = xml_stream::create("a", 1);
    root->add_sub_stream(xml_stream::create("b", "x\ny"));
    EXPECT_EQ(root->to_string(), "<a>\n1\n<b>\nx\ny\n</b>\n</a>\n");

    // Texts that used to break the reader: tag-like lines, '<' runs, entity look-alikes, empty lines, blanks.
    const std::string texts[] = {"</b>",      "<b>fake</b>", "line\n</a>\n<a>", "<<<<",       "&lt; literal",
                                 "\n\nx\n\n", " padded ",    "a&b<c>d",         "caf\xC3\xA9"};
    auto doc = xml_stream::create("doc");
    doc->set_header("preamble line");
    doc->set_footer("end");
    for (const std::string& text : texts)
        doc->add_sub_stream(xml_stream::create("t", text));
    auto nested = xml_stream::create("n");
    nested->add_sub_stream(xml_stream::create("pos", 0.1 + 0.2));
    doc->add_sub_stream(nested);

    const error_log log;
    const auto back = parse(doc->to_string());
    ASSERT_TRUE(back->is_valid());
    EXPECT_EQ(log.count(), 0u);
    const auto read_texts = back->get_sub_streams("t");
    ASSERT_EQ(read_texts.size(), std::size(texts));
    for (size_t i = 0; i < read_texts.size(); ++i)
        EXPECT_EQ(read_texts[i]->value(), texts[i]);
    double position = 0;
    EXPECT_TRUE(back->get_value("pos", position));
    EXPECT_EQ(position, 0.1 + 0.2);
    EXPECT_EQ(back->footer(), "end");
    EXPECT_EQ(back->to_string(), doc->to_string());
}

TEST(xml_stream, numbers_are_written_exactly)
{
    EXPECT_EQ(xml_stream::create("d", 0.3)->value(), "0.3");
    EXPECT_EQ(xml_stream::create("d", 1e6)->value(), "1e+06");
    EXPECT_EQ(xml_stream::create("d", std::numeric_limits<double>::infinity())->value(), "0");
    EXPECT_EQ(xml_stream::create("b", true)->value(), "1");
    EXPECT_EQ(xml_stream::create("u", uint64_t{18446744073709551615u})->value(), "18446744073709551615");
    EXPECT_EQ(xml_stream::create("i", -4)->value(), "-4");
}

TEST(xml_stream, embedded_reading_consumes_whole_lines_only)
{
    std::istringstream in("<a>\n1\n</a> ignored\n<next>\n");
    const auto node = xml_stream::create(in, true);
    EXPECT_EQ(node->value(), "1");
    EXPECT_EQ(node->footer(), "");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "<next>");
}

// A stream buffer that cannot report positions, like a pipe: the reader then takes its lines one by one.
class unseekable_buffer : public std::streambuf {
public:
    explicit unseekable_buffer(std::string text) : text_(std::move(text))
    {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

private:
    std::string text_;
};

TEST(xml_stream, many_embedded_elements_from_one_stream)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "<e>\n" + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 97), 'x') + "\n</e>\nword\n";
    std::istringstream seekable(text);
    unseekable_buffer buffer(text);
    std::istream unseekable(&buffer);
    for (std::istream* in : {static_cast<std::istream*>(&seekable), &unseekable}) {
        for (int i = 0; i < 3000; ++i) {
            const auto node = xml_stream::create(*in, true);
            int value = -1;
            ASSERT_TRUE(node->extract_value(value)) << i;
            ASSERT_EQ(value, i);
            std::string word;
            *in >> word;
            ASSERT_EQ(word, "word");
        }
        std::string rest;
        EXPECT_FALSE(*in >> rest);
    }
}

// Everything a reading gives, in one text: tags, values, order and nesting, header, footer, root flags, validity.
std::string describe(const xml_stream& node)
{
    std::string out = "[" + node.tag() + "|" + node.value() + "|" + node.header() + "|" + node.footer() + "|" +
                      (node.is_root() ? "r" : "c") + (node.is_valid() ? "v" : "i");
    for (const auto& child : node.sub_streams())
        out += describe(*child);
    return out + "]";
}

// The same text read through a string stream (read in place up to the last line break that leaves 64 bytes
// after it, the rest copied), a two-way string stream the text was written into, a file stream (taken in
// chunks; most lines decided from marks of 64 bytes at a time, common elements without recursion) and a
// stream without positions (line by line, every line by the general steps) gives the same tree and leaves the
// stream at the same place.
TEST(xml_stream, chunked_and_line_by_line_readings_agree)
{
    const test::temp_dir folder;
    const std::string file = folder.file("text.xml");
    const std::string pieces[] = {
        "<a>",
        "</a>",
        "<b>",
        "</b>",
        "<item>",
        "</item>",
        "text",
        "",
        " padded ",
        "x &amp; y",
        "&lt;tag&gt;",
        "1 < 2",
        "<b>inline</b>",
        "<a/>",
        "< />",
        "<c x=\"1\" y=\"&amp;\">",
        "</c>",
        "<?xml v=\"1\"?>",
        "</>",
        "\t<a>",
        "  <b>",
        "</b> tail",
        "<b><a>v</a></b>",
        "caf\xC3\xA9",
        "<a_tag_longer_than_sixteen>",
        "</a_tag_longer_than_sixteen>",
        std::string(70, 'w'),
        "<" + std::string(80, 'n') + ">",
        "</" + std::string(80, 'n') + ">",
        "<b>" + std::string(100, 'v') + "</b>",
        "<<<",
        "<a>>",
        "word",
        "<?pi>",
        "<e/>",
        "<>",
        "</ a>",
        "<a >",
    };
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int lines = 1 + static_cast<int>(next() % 60);
        for (int i = 0; i < lines; ++i)
            text += pieces[next() % std::size(pieces)] + (next() % 9 == 0 ? "" : "\n");
        // Half the rounds read a well-formed document with many leaves, so that chunk borders fall inside
        // lines and elements.
        if (round % 2 == 0) {
            text = "<doc>\n";
            for (int i = 0; i < 2000; ++i)
                text += "<leaf" + std::to_string(next() % 7) + ">\n" + std::string(next() % 40, 'q') + "\n</leaf" +
                        std::to_string(next() % 7) + ">\n";
            text += "</doc>\nend\n";
        }
        test::write_file(file, text);
        for (const bool embedded : {false, true}) {
            // Some readings start inside the stream, after a word already taken from it.
            const bool after_word = round % 3 == 1;
            std::istringstream in_place((after_word ? "word\n" : "") + text);
            std::stringstream written;
            written << (after_word ? "word\n" : "") << text;
            std::ifstream chunks(file);
            unseekable_buffer buffer(text);
            std::istream unseekable(&buffer);
            std::string word;
            if (after_word) {
                in_place >> word;
                written >> word;
            }
            const auto by_line = xml_stream::create(unseekable, embedded);
            std::string rest_by_line;
            std::getline(unseekable, rest_by_line, '\0');
            for (std::istream* in : {static_cast<std::istream*>(&in_place), static_cast<std::istream*>(&written),
                                     static_cast<std::istream*>(&chunks)}) {
                const auto read = xml_stream::create(*in, embedded);
                ASSERT_EQ(describe(*read), describe(*by_line)) << "round " << round << " text:\n" << text;
                std::string rest;
                std::getline(*in, rest, '\0');
                ASSERT_EQ(rest, rest_by_line) << "round " << round;
            }
        }
    }
}

TEST(xml_stream, read_nodes_outlive_their_document_and_accept_changes)
{
    xml_stream::ptr kept;
    xml_stream::ptr attribute;
    {
        const auto doc = parse("<doc>\n<a k=\"v\">\n<b>1</b>\n</a>\n<c>\n2\n</c>\n</doc>\n");
        kept = doc->get_sub_stream("a");
        attribute = kept->get_sub_stream("k");
    }
    // The document is gone; the kept subtree and its shared tags are intact.
    EXPECT_EQ(describe(*kept), "[a||||cv[k|v|||cv][b|1|||cv]]");
    EXPECT_EQ(attribute->value(), "v");

    // A read node takes new children, a header and a footer like a built one.
    const auto doc = parse("<doc>\n<leaf>x</leaf>\n<p>\n<q>1</q>\n</p>\n</doc>\n");
    const auto leaf = doc->get_sub_stream("leaf");
    leaf->add_sub_stream(xml_stream::create("new", "n"));
    const auto parent = doc->get_sub_stream("p");
    parent->add_sub_stream(xml_stream::create("r", 2));
    doc->set_header("head"); // the read root's children move to where a header can be kept
    doc->set_footer("foot");
    EXPECT_EQ(describe(*doc), "[doc||head|foot|rv[leaf|x|||cv[new|n|||cv]][p||||cv[q|1|||cv][r|2|||cv]]]");
    EXPECT_EQ(doc->to_string(), "head\n<doc>\n<leaf>\nx\n<new>\nn\n</new>\n</leaf>\n<p>\n<q>\n1\n</q>\n<r>\n2\n"
                                "</r>\n</p>\n</doc>\nfoot\n");

    // A tree built from nodes of several readings, released in any order.
    auto mixed = xml_stream::create("mixed");
    for (int i = 0; i < 3; ++i)
        mixed->add_sub_stream(
            parse("<r" + std::to_string(i) + ">\n<s>" + std::to_string(i) + "</s>\n</r" + std::to_string(i) + ">\n"));
    const auto middle = mixed->sub_streams()[1];
    mixed.reset();
    EXPECT_EQ(middle->get_value_text("s"), "1");

    // The reading constructor keeps its own tag, whatever happens to the nodes read with it.
    xml_stream::ptr child;
    {
        std::istringstream in("<root>\n<c>v</c>\n</root>\n");
        const xml_stream root(in, false);
        EXPECT_EQ(root.tag(), "root");
        child = root.get_sub_stream("c");
    }
    EXPECT_EQ(child->tag(), "c");
    EXPECT_EQ(child->value(), "v");
}

// Values longer than a string holds in itself and child lists lie in the reading's arena (the largest on the
// heap). They must stay valid as long as their node, whatever happens to the document and the other nodes,
// and must move with their node's changes. (The sanitizer build sees any use of a released arena.)
TEST(xml_stream, values_and_child_lists_of_read_nodes_live_as_long_as_their_node)
{
    const std::string long_value = "D:/media/clips/a clip with a long name & more.mov";
    const std::string huge_value(5000, 'h');
    std::string text = "<doc>\n<v>\n" + string_utils::xml_escape(long_value) + "\n</v>\n<h>" + huge_value +
                       "</h>\n<many a=\"an attribute value of some length\">\n";
    for (int i = 0; i < 200; ++i)
        text += "<m>value number " + std::to_string(i) + " of the many</m>\n";
    text += "</many>\n</doc>\n";

    xml_stream::ptr value_node;
    xml_stream::ptr huge_node;
    xml_stream::ptr many;
    {
        const auto doc = parse(text);
        ASSERT_TRUE(doc->is_valid());
        value_node = doc->get_sub_stream("v");
        huge_node = doc->get_sub_stream("h");
        many = doc->get_sub_stream("many");
    }
    EXPECT_EQ(value_node->value(), long_value); // unescaped in place
    EXPECT_EQ(huge_node->value(), huge_value);
    ASSERT_EQ(many->sub_streams().size(), 201u);
    EXPECT_EQ(many->sub_streams()[0]->value(), "an attribute value of some length");
    EXPECT_EQ(many->sub_streams()[200]->value(), "value number 199 of the many");
    huge_node.reset();
    value_node.reset();

    // Changing a kept node after its document is gone: a new value replaces the one in the arena, a new child
    // moves the list out of it; the other nodes keep theirs.
    const auto first = many->sub_streams()[1];
    first->set_value("a replacement value longer than a string holds in itself");
    many->add_sub_stream(xml_stream::create("added", "an added value longer than sixteen"));
    ASSERT_EQ(many->sub_streams().size(), 202u);
    EXPECT_EQ(many->sub_streams()[1]->value(), "a replacement value longer than a string holds in itself");
    EXPECT_EQ(many->sub_streams()[2]->value(), "value number 1 of the many");
    EXPECT_EQ(many->sub_streams()[201]->value(), "an added value longer than sixteen");
    many.reset();
    EXPECT_EQ(first->value(), "a replacement value longer than a string holds in itself");

    // The reading constructor's node is not in the arena: with no child to keep the arena alive, its value
    // must not be left there.
    {
        std::istringstream in("<root>\n" + long_value + "\n</root>\n");
        const xml_stream root(in, false);
        EXPECT_EQ(root.value(), long_value);
    }
    xml_stream::ptr child;
    {
        std::istringstream in("<root>\n" + long_value + "\n<c>another long value of the child</c>\n</root>\n");
        auto root = std::make_unique<xml_stream>(in, false);
        child = root->get_sub_stream("c");
        EXPECT_EQ(root->value(), long_value);
        root->add_sub_stream(xml_stream::create("d"));
        EXPECT_EQ(root->sub_streams().size(), 2u);
        root.reset();
    }
    EXPECT_EQ(child->value(), "another long value of the child");

    // A tree read on one thread and released on another.
    auto shared = parse(text);
    std::thread([tree = std::move(shared)]() mutable { tree.reset(); }).join();
}

TEST(xml_stream, bad_input_is_reported_and_marked)
{
    struct bad_case {
        std::string text;
        const char* fragment;
    };
    const bad_case cases[] = {
        {"", "holds no element"},
        {"just text\nmore", "holds no element"},
        {"<a>\n<b>\n1\n", "cannot find closing for tag <b>"},
        {"<a>\n1\n</b>\n", "cannot find closing for tag <a>"},
        {"</a>\n", "starts with the closing tag"},
        {"<a>\n\xC3\x28\n</a>\n", "not valid UTF-8"},
        {[] {
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "<a>\n";
             return s;
         }(),
         "deeper than 256"},
    };
    for (const auto& c : cases) {
        const error_log log;
        const auto node = parse(c.text);
        EXPECT_FALSE(node->is_valid()) << c.text.substr(0, 30);
        EXPECT_GE(log.count(c.fragment), 1u) << c.text.substr(0, 30);
    }
    // Partial trees stay: the unclosed element keeps what was read.
    const auto partial = parse("<a>\n<b>\n1\n");
    EXPECT_EQ(partial->get_value_text("b"), "1");
    const error_log log;
    parse("<a>\n<b>\n<c>\n");
    EXPECT_EQ(log.count("cannot find closing"), 3u); // once per level left open
}

TEST(xml_stream, header_on_a_child_is_reported_and_still_written)
{
    const auto child = parse("preamble\n<c>\n</c>\n");
    EXPECT_EQ(child->header(), "preamble");
    auto parent = xml_stream::create("p");
    parent->add_sub_stream(child);
    const error_log log;
    EXPECT_EQ(parent->to_string(), "<p>\npreamble\n<c>\n</c>\n</p>\n");
    EXPECT_EQ(log.count("header should not be present for sub stream"), 1u);
}

TEST(xml_stream, estimated_size)
{
    auto root = xml_stream::create("ab", "xyz");
    const int64_t alone = root->estimated_size();
    EXPECT_EQ(alone, 529 + 2 + 3);
    root->add_sub_stream(xml_stream::create("c"));
    const auto& children = root->sub_streams();
    EXPECT_EQ(root->estimated_size(),
              alone + 529 + 1 + 16 * static_cast<int64_t>(children.capacity() - children.size()));
}

} // namespace
} // namespace vesk
