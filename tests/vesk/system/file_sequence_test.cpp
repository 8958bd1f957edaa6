#include "vesk/system/file_sequence.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace vesk::system {
namespace {

namespace fs = std::filesystem;

struct expected_sequence {
    std::string base_name;
    uint64_t start;
    uint64_t length;
    uint64_t digits;
    std::string extension;
    std::string sequence_name;
};

struct grouping_case {
    std::string what;
    std::vector<std::string> names; // in the folder /shots
    std::vector<expected_sequence> sequences;
    std::vector<std::string> left; // names left over
};

std::vector<std::string> in_folder(const std::vector<std::string>& names, const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& name : names)
        paths.push_back(folder + "/" + name);
    return paths;
}

TEST(file_sequence, groups_numbered_images_into_runs)
{
    const grouping_case cases[] = {
        {"a gap splits a run",
         {"a01.png", "a02.png", "a03.png", "a05.png", "a06.png"},
         {{"a", 1, 3, 2, ".png", "a.seq"}, {"a", 5, 2, 2, ".png", "a.seq"}},
         {}},
        {"digit counts differ", {"a1.png", "a2.png", "a10.png"}, {{"a", 1, 2, 1, ".png", "a.seq"}}, {"a10.png"}},
        {"nothing to group",
         {"a7.png", "title.png", "0001.png", "0002.png", "clip.mov", "clip2.mov", "clip3.mov"},
         {},
         {"0001.png", "0002.png", "a7.png", "clip.mov", "clip2.mov", "clip3.mov", "title.png"}},
        {"separator at the end of the base name",
         {"shot_0001.png", "shot_0002.png", "x__1.exr", "x__2.exr", "y.-5.tga", "y.-6.tga"},
         {{"x__", 1, 2, 1, ".exr", "x_.seq"},
          {"shot_", 1, 2, 4, ".png", "shot.seq"},
          {"y.-", 5, 2, 1, ".tga", "y..seq"}},
         {}},
        {"extensions compare exactly", {"IMG0001.PNG", "IMG0002.png"}, {}, {"IMG0001.PNG", "IMG0002.png"}},
        {"upper-case image extensions",
         {"IMG0001.PNG", "IMG0002.PNG", "b1.JPEG", "b2.JPEG", "c1.tiff", "c2.tiff", "d1.TIF", "d2.TIF"},
         {{"b", 1, 2, 1, ".JPEG", "b.seq"},
          {"IMG", 1, 2, 4, ".PNG", "IMG.seq"},
          {"d", 1, 2, 1, ".TIF", "d.seq"},
          {"c", 1, 2, 1, ".tiff", "c.seq"}},
         {}},
        {"blanks in names",
         {"my shot 001.jpg", "my shot 002.jpg"},
         {{"my shot ", 1, 2, 3, ".jpg", "my shot .seq"}},
         {}},
        {"numbers too long for 64 bits",
         {"n99999999999999999998.png", "n99999999999999999999.png", "m18446744073709551614.png",
          "m18446744073709551615.png"},
         {},
         {"m18446744073709551614.png", "m18446744073709551615.png", "n99999999999999999998.png",
          "n99999999999999999999.png"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        std::vector<std::string> paths = in_folder(item.names, "/shots");
        const std::vector<sequence_info> found = file_sequence::group_sequences(paths);
        ASSERT_EQ(found.size(), item.sequences.size());
        for (size_t i = 0; i < found.size(); ++i) {
            const auto& want = item.sequences[i];
            EXPECT_EQ(found[i].base_name_, want.base_name);
            EXPECT_EQ(found[i].sequence_start_, want.start);
            EXPECT_EQ(found[i].sequence_length_, want.length);
            EXPECT_EQ(found[i].num_digits_, want.digits);
            EXPECT_EQ(found[i].extension_, want.extension);
            EXPECT_EQ(found[i].sequence_name_, want.sequence_name);
            EXPECT_EQ(found[i].directory_, "/shots");
            EXPECT_TRUE(found[i].is_valid());
        }
        EXPECT_EQ(paths, in_folder(item.left, "/shots"));
    }

    // Paths written with backslashes are read with slashes.
    std::vector<std::string> windows = {"C:\\shots\\f1.png", "C:\\shots\\f2.png", "C:\\shots\\notes.txt"};
    const auto found = file_sequence::group_sequences(windows);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].directory_, "C:/shots");
    EXPECT_EQ(windows, std::vector<std::string>{"C:/shots/notes.txt"});

    // Frames of one run lie in one folder; files of the root folder form runs too; bare names without
    // a folder cannot be located and are left alone.
    std::vector<std::string> mixed = {"/x/a1.png", "/y/a2.png", "/x/a2.png", "/r1.png", "/r2.png", "b1.png", "b2.png"};
    const auto runs = file_sequence::group_sequences(mixed);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].get_file_name(1), "/x/a2.png");
    EXPECT_EQ(runs[1].get_file_name(0), "/r1.png");
    EXPECT_EQ(mixed, (std::vector<std::string>{"/y/a2.png", "b1.png", "b2.png"}));

    std::vector<std::string> none;
    EXPECT_TRUE(file_sequence::group_sequences(none).empty());
}

TEST(file_sequence, frame_names)
{
    sequence_info info;
    EXPECT_FALSE(info.is_valid());
    EXPECT_EQ(info.get_file_name(0), "");

    info.directory_ = "/shots";
    info.base_name_ = "a";
    info.extension_ = ".png";
    info.sequence_start_ = 98;
    info.sequence_length_ = 3;
    info.num_digits_ = 2;
    ASSERT_TRUE(info.validate());
    EXPECT_EQ(info.get_frame_name(0), "a98.png");
    EXPECT_EQ(info.get_frame_name(2), "a100.png");
    EXPECT_EQ(info.get_file_name(1), "/shots/a99.png");

    // Frame numbers that cannot be written are refused, never allocated or wrapped.
    info.num_digits_ = 1u << 30;
    EXPECT_FALSE(info.validate());
    EXPECT_EQ(info.get_frame_name(0), "");
    info.num_digits_ = 4;
    info.sequence_start_ = sequence_info::unset_start - 1;
    info.sequence_length_ = 3;
    EXPECT_FALSE(info.validate());
}

sequence_info sample_record()
{
    sequence_info info;
    info.sequence_length_ = 250;
    info.sequence_start_ = 1;
    info.num_digits_ = 4;
    info.directory_ = "/media/show one/shots & takes";
    info.base_name_ = "final shot <b>_";
    info.sequence_name_ = "final shot <b>.seq";
    info.extension_ = ".png";
    info.validate();
    return info;
}

TEST(file_sequence, writes_the_tagged_text_and_reads_it_back_whole)
{
    sequence_info plain;
    plain.sequence_length_ = 3;
    plain.sequence_start_ = 7;
    plain.num_digits_ = 2;
    plain.directory_ = "/shots";
    plain.base_name_ = "a_";
    plain.sequence_name_ = "a.seq";
    plain.extension_ = ".exr";
    std::ostringstream out;
    sequence_info::write_xml(out, plain);
    EXPECT_EQ(out.str(), "<sequence_info>\n<sequence_length_>\n3\n</sequence_length_>\n<sequence_start_>\n7\n"
                         "</sequence_start_>\n<num_digits_>\n2\n</num_digits_>\n<directory_>\n/shots\n"
                         "</directory_>\n<base_name_>\na_\n</base_name_>\n<sequence_name_>\na.seq\n"
                         "</sequence_name_>\n<extension_>\n.exr\n</extension_>\n\n</sequence_info>\n");

    // Blanks and markup characters in folder and names survive the round trip; what follows the
    // record stays for the next reader.
    const sequence_info original = sample_record();
    std::stringstream text;
    sequence_info::write_xml(text, original);
    text << "<next_element>";
    sequence_info back;
    ASSERT_TRUE(sequence_info::read_xml(text, back));
    EXPECT_TRUE(back.is_valid());
    EXPECT_EQ(back.directory_, original.directory_);
    EXPECT_EQ(back.base_name_, original.base_name_);
    EXPECT_EQ(back.sequence_name_, original.sequence_name_);
    EXPECT_EQ(back.extension_, original.extension_);
    EXPECT_EQ(back.sequence_length_, 250u);
    EXPECT_EQ(back.get_file_name(0), "/media/show one/shots & takes/final shot <b>_0001.png");
    std::string next;
    text >> next;
    EXPECT_EQ(next, "<next_element>");
}

TEST(file_sequence, reads_descriptors_written_elsewhere)
{
    // Written by a Windows build: CR LF line ends and a backslash folder.
    const std::string windows =
        "<sequence_info>\r\n<sequence_length_>\r\n2\r\n</sequence_length_>\r\n"
        "<sequence_start_>\r\n10\r\n</sequence_start_>\r\n<num_digits_>\r\n3\r\n"
        "</num_digits_>\r\n<directory_>\r\nD:\\My Shots\r\n</directory_>\r\n"
        "<base_name_>\r\ntake \r\n</base_name_>\r\n<sequence_name_>\r\ntake.seq\r\n"
        "</sequence_name_>\r\n<extension_>\r\n.tga\r\n</extension_>\r\n\r\n</sequence_info>\r\n";
    std::istringstream in(windows);
    sequence_info info;
    ASSERT_TRUE(sequence_info::read_xml(in, info));
    EXPECT_EQ(info.get_file_name(1), "D:/My Shots/take 011.tga");

    // Values on the tag's line, fields in another order, an unknown element skipped.
    std::istringstream one_line("<sequence_info> <extension_> .png </extension_> <directory_> /s </directory_> "
                                "<other> 5 </other> <base_name_> f </base_name_> <sequence_start_> 1 "
                                "</sequence_start_> <sequence_length_> 2 </sequence_length_> </sequence_info>");
    sequence_info compact;
    ASSERT_TRUE(sequence_info::read_xml(one_line, compact));
    EXPECT_EQ(compact.get_file_name(1), "/s/f0002.png");
}

TEST(file_sequence, carriage_returns_read_as_line_ends_write_back_the_same)
{
    const struct {
        const char* extension_text; // what follows "<extension_>"
        const char* extension;
    } cases[] = {
        {"\n\r\r\n</extension_>\n", ""}, // found by the fuzzer: read as "\r", written, read back as ""
        {"\r\r\n.png\r\r\n</extension_>\r\r\n", ".png"},
        {"\n.p\rng\n</extension_>\n", ".p\rng"},
        {" \r\r.png \r</extension_>\n", ".png"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("<sequence_info>\n<directory_>\n/s\n</directory_>\n<extension_>") +
                                 c.extension_text + "</sequence_info>\n";
        std::istringstream in(text);
        sequence_info info;
        ASSERT_TRUE(sequence_info::read_xml(in, info)) << text;
        EXPECT_EQ(info.extension_, c.extension) << text;
        std::stringstream written;
        sequence_info::write_xml(written, info);
        sequence_info back;
        ASSERT_TRUE(sequence_info::read_xml(written, back)) << written.str();
        EXPECT_EQ(back.extension_, info.extension_) << written.str();
        EXPECT_EQ(back.directory_, "/s");
    }
}

TEST(file_sequence, bad_text_is_refused_without_harm)
{
    // Not a record: the stream stays where it was and the record is unchanged.
    {
        std::istringstream in("<other_record> 1 </other_record>");
        sequence_info info = sample_record();
        EXPECT_FALSE(sequence_info::read_xml(in, info));
        EXPECT_EQ(info.directory_, sample_record().directory_);
        std::string token;
        in >> token;
        EXPECT_EQ(token, "<other_record>");
    }
    const std::string bad[] = {
        "<sequence_info> <sequence_length_> many </sequence_length_> </sequence_info>",
        "<sequence_info> <sequence_length_> 3 </wrong_tag> </sequence_info>",
        "<sequence_info> <num_digits_> 99999999 </num_digits_> </sequence_info>",
        "<sequence_info> <directory_>\n/never/closed\n",
        "<sequence_info> <base_name_> no closing tag on this line\n</sequence_info>",
        "<sequence_info> <sequence_start_> 18446744073709551614 </sequence_start_> <sequence_length_> 5 "
        "</sequence_length_> </sequence_info>",
        "<sequence_info>",
    };
    for (const auto& text : bad) {
        std::istringstream in(text);
        sequence_info info;
        EXPECT_FALSE(sequence_info::read_xml(in, info)) << text;
        EXPECT_FALSE(info.is_valid()) << text;
        EXPECT_EQ(info.get_file_name(0), "") << text;
    }
}

TEST(file_sequence, finds_the_sequences_of_a_folder)
{
    test::temp_dir dir;
    const fs::path folder = dir.path() / "render output";
    fs::create_directories(folder / "sub");
    VESK_REQUIRE_TOOL(test::missing_program("/usr/bin/convert", "imagemagick"));
    for (int frame = 1; frame <= 3; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", frame);
        const std::string path = (folder / name).string();
        ASSERT_EQ(test::run_command("/usr/bin/convert -size 4x4 xc:red '" + path + "'"), 0);
    }
    test::write_file((folder / "notes.txt").string(), "notes");
    test::write_file((folder / "sub" / "frame_0004.png").string(), "not in this folder");
    test::write_file((folder / ".frame_0004.png").string(), "hidden");

    const auto found = file_sequence::find_sequences(folder.string());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].sequence_name_, "frame.seq");
    EXPECT_EQ(found[0].sequence_length_, 3u);
    for (uint64_t n = 0; n < found[0].sequence_length_; ++n)
        EXPECT_TRUE(fs::exists(found[0].get_file_name(n))) << found[0].get_file_name(n);

    EXPECT_TRUE(file_sequence::find_sequences((folder / "missing").string()).empty());
    EXPECT_TRUE(file_sequence::find_sequences((folder / "notes.txt").string()).empty());
    EXPECT_TRUE(file_sequence::find_sequences((folder / "sub").string()).empty());
}

} // namespace
} // namespace vesk::system
