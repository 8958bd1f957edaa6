#include "tests/support/test_support.h"
#include "vesk/core/string_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace vesk {
namespace {

using strings = std::vector<std::string>;

// The digest computed by coreutils' md5sum over the same bytes.
std::string test_reference_md5(const std::string& text)
{
    test::temp_dir folder;
    const std::string path = folder.file("data.bin");
    test::write_file(path, text);
    return test::command_output("md5sum '" + path + "'").substr(0, 32);
}

TEST(string_utils, split_drops_empty_parts_and_can_keep_separators)
{
    EXPECT_EQ(string_utils::split("a,,b", ','), (strings{"a", "b"}));
    EXPECT_EQ(string_utils::split("a,,b", ',', true), (strings{"a,", ",", "b"}));
    EXPECT_EQ(string_utils::split(",,", ','), strings{});
    EXPECT_EQ(string_utils::split_by_char(" x  y ", ' '), (strings{"x", "y"}));
}

TEST(string_utils, word_search_ignores_case_and_blank_runs)
{
    EXPECT_TRUE(string_utils::contains_all_words("xbarfoo", "Foo  bar"));
    EXPECT_FALSE(string_utils::contains_all_words("xbarfoo", "foo baz"));
    EXPECT_TRUE(string_utils::contains_all_words("anything", ""));
    EXPECT_TRUE(string_utils::contains_all_words("anything", "   "));
    EXPECT_EQ(string_utils::to_lower("AbC\xC9z"), "abc\xC9z");
}

TEST(string_utils, hash_matches_reference_values)
{
    EXPECT_EQ(string_utils::hash(""), 0u);
    EXPECT_EQ(string_utils::hash("abc"), 0xED131F5Bu);
    // A byte above 0x7F is added sign-extended: compute the reference by hand.
    uint32_t h = 0;
    h += static_cast<uint32_t>(-0x17); // 0xE9
    h *= 1025u;
    h ^= h >> 6;
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    EXPECT_EQ(string_utils::hash("\xE9"), h);
}

TEST(string_utils, number_conversions)
{
    const std::pair<const char*, int> ints[] = {{"42", 42}, {"  -7x", -7}, {"+3", 3},          {"", 0},
                                                {"abc", 0}, {" ", 0},      {"99999999999", 0}, {"-", 0}};
    for (const auto& [text, expected] : ints)
        EXPECT_EQ(string_utils::to_int(text), expected) << text;
    EXPECT_DOUBLE_EQ(string_utils::from_string(" 2.5e1y"), 25.0);
    EXPECT_DOUBLE_EQ(string_utils::from_string("-.5"), -0.5);
    EXPECT_EQ(string_utils::from_string("nan"), 0.0);
    EXPECT_EQ(string_utils::from_string("1e999"), 0.0);
    EXPECT_EQ(string_utils::to_string(4000000000u), "4000000000");
    EXPECT_EQ(string_utils::to_string<unsigned short>(65535), "65535");
    EXPECT_EQ(string_utils::to_string<float>(1.0f / 3.0f), "0.333333");
    EXPECT_EQ(string_utils::to_string<bool>(true), "1");
}

TEST(string_utils, doubles_are_written_exactly_and_briefly)
{
    const double values[] = {0.3, 1.0 / 3.0, 1e6, -2.5, 1e-300, 123456.789012345, 0.1 + 0.2};
    for (double value : values) {
        const std::string text = string_utils::format_double(value);
        std::istringstream in(text);
        double back = 0;
        in >> back;
        EXPECT_EQ(back, value) << text;
    }
    EXPECT_EQ(string_utils::format_double(0.3), "0.3");
    EXPECT_EQ(string_utils::format_double(1e6), "1e+06");
    EXPECT_EQ(string_utils::format_double(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(to_string(math::vector<3, double>{{0.1, -std::numeric_limits<double>::infinity(), 2}}), "0.1 0 2");

    std::ostringstream fixed;
    fixed.setf(std::ios_base::fixed);
    fixed.precision(2);
    string_utils::write_double(fixed, 1.0 / 3.0);
    EXPECT_EQ(fixed.str(), "0.33");
}

TEST(string_utils, xml_escapes_round_trip_and_leave_plain_text_alone)
{
    EXPECT_EQ(string_utils::xml_escape("a<b>&c"), "a&lt;b&gt;&amp;c");
    EXPECT_EQ(string_utils::xml_unescape("a&lt;b&gt;&amp;c"), "a<b>&c");
    EXPECT_EQ(string_utils::xml_unescape("&amp;lt;"), "&lt;"); // one pass only
    EXPECT_EQ(string_utils::xml_unescape("R&D &quot; & &am"), "R&D &quot; & &am");
    const std::string tricky = "</a>\n<b>&amp;\n&";
    EXPECT_EQ(string_utils::xml_unescape(string_utils::xml_escape(tricky)), tricky);
}

TEST(string_utils, a_line_escape_keeps_the_text_on_one_line_and_reads_back_in_one_pass)
{
    const std::string tricky = "</name>\r\n<b>&amp;#10;&#13; & last\n";
    const std::string line = string_utils::xml_escape_line(tricky);
    EXPECT_EQ(line.find_first_of("\r\n<>"), std::string::npos) << line;
    EXPECT_EQ(string_utils::xml_unescape_line(line), tricky);
    // Older text written without entities, and a stray '&', read as they are.
    EXPECT_EQ(string_utils::xml_unescape_line("R&D &am &#10"), "R&D &am &#10");
    EXPECT_EQ(string_utils::xml_unescape_line("&amp;#10;"), "&#10;");
}

TEST(string_utils, utf8_validation)
{
    EXPECT_TRUE(string_utils::is_valid_utf8("plain ascii text long enough for the fast path"));
    EXPECT_TRUE(string_utils::is_valid_utf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC"));
    const char* invalid[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "abcdefgh\x80"};
    for (const char* text : invalid)
        EXPECT_FALSE(string_utils::is_valid_utf8(text)) << text;
}

TEST(string_utils, trailing_numbers_and_unique_names)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Cube", "Cube 1"},   {"Cube 1", "Cube 2"}, {"Cube 9", "Cube 10"},
        {"Cube1", "Cube1 1"}, {"12", "12 1"},       {"a 007", "a 8"},
        {"", " 1"},           {"x", "x 1"},         {"x 99999999999", "x 99999999999 1"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(string_utils::increment_trailing_number(name, ' '), expected) << name;

    const auto taken = [](const std::string& name) { return name == "Layer" || name == "Layer (2)"; };
    EXPECT_EQ(make_unique_name("Layer", taken), "Layer (3)");
    EXPECT_EQ(make_unique_name("Free", taken), "Free");
}

TEST(string_utils, paths)
{
    EXPECT_EQ(make_path("C:/dir//", "a", ".txt"), "C:/dir/a.txt");
    EXPECT_EQ(make_path("", "a", ".txt"), "a.txt");
    EXPECT_EQ(make_path("/", "a"), "/a");
    EXPECT_EQ(get_parent_path("C:\\dir/file"), "C:\\dir");
    EXPECT_EQ(get_parent_path("file"), "file");

    const std::pair<const char*, const char*> directories[] = {
        {"C:/dir/file", "C:/dir"}, {"C:/dir/", "C:/dir"}, {"C:\\dir\\\\", "C:\\dir"}};
    for (const auto& [path, expected] : directories) {
        std::string directory;
        EXPECT_TRUE(get_directory(path, directory)) << path;
        EXPECT_EQ(directory, expected) << path;
    }
    for (const char* path : {"", "a/b", "C:", "/x"}) {
        std::string directory = "kept";
        EXPECT_FALSE(get_directory(path, directory)) << path;
        EXPECT_EQ(directory, "kept");
    }
    EXPECT_EQ(extract_file_name("C:/my.dir/file", false), "my");
    EXPECT_EQ(extract_file_name("C:/dir/clip.mov", false), "clip");
    EXPECT_EQ(extract_file_name("C:\\dir\\clip.mov", true), "clip.mov");
    EXPECT_EQ(get_extension("C:/my.dir/file"), ".dir/file");
    EXPECT_EQ(get_extension("noext"), "");
    EXPECT_EQ(get_map_keys(std::map<int, char>{{3, 'a'}, {-1, 'b'}}), (std::vector<int>{-1, 3}));
}

TEST(string_utils, md5_matches_rfc_1321_and_md5sum)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'x'), nullptr}, // padding fits in the block
        {std::string(56, 'x'), nullptr}, // padding needs a further block
        {std::string(1000, 'y'), nullptr}};
    for (const auto& [text, expected] : cases) {
        md5_context context;
        md5_init(context);
        const std::string digest = md5_hex(context, text);
        if (expected) {
            EXPECT_EQ(digest, expected);
        } else {
            const std::string reference = test_reference_md5(text);
            EXPECT_EQ(digest, reference) << text.size();
        }
    }
}

} // namespace
} // namespace vesk
