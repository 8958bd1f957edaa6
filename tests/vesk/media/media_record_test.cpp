#include "vesk/media/media_property_less.h"
#include "vesk/media/media_record.h"

#include "tests/support/test_support.h"
#include "tests/vesk/media/media_test_log.h"
#include "vesk/core/directory_manager.h"
#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <type_traits>

namespace vesk::media {
namespace {

// A record with every property set to something other than its default.
media full_media(const std::string& name)
{
    media m;
    m.set_name(name);
    m.set_directory_id(7);
    m.set_extension(".mov");
    m.set_size(5000000000ull);
    m.set_creation_date(timing::date_time(2023, 12, 31, 0, 23, 59, 59, 999));
    m.set_modification_date(timing::date_time(2024, 1, 1, 1, 0, 0, 0, 1));
    m.set_property(media_property_resolution, math::vector<2, int>{{3840, 2160}});
    m.set_property(media_property_native_resolution, math::vector<2, int>{{7680, 4320}});
    m.set_property(media_property_duration, timing::time(1001.0 / 30000.0 * 1e6 * 1234));
    m.set_property(media_property_codec, video_codec::prores);
    m.set_property(media_property_pixel_format, pixel_format::v210);
    m.set_property(media_property_fps, 30000.0 / 1001.0);
    m.set_property(media_property_audio, 2u);
    m.set_property(media_property_video, 1u);
    m.set_network_persistent(true);
    m.set_property(media_property_vertices, 123456u);
    m.set_property(media_property_polygons, 654321u);
    m.set_property(media_property_primaries, color::primaries::rec_601_525);
    m.set_property(media_property_preferred, true);
    return m;
}

media read_back(const std::string& text)
{
    std::istringstream in(text);
    media m;
    EXPECT_TRUE(m.read_xml(in)) << text;
    return m;
}

TEST(media_record, absent_properties_read_as_defaults)
{
    const media m;
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.get_name(), "");
    EXPECT_EQ(m.get_directory_id(), 0u);
    EXPECT_TRUE(m.get_duration().is_zero());
    EXPECT_EQ(m.get_resolution(), (math::vector<2, int>{{0, 0}}));
    EXPECT_EQ(m.get_modification_date(), timing::date_time());
    EXPECT_FALSE(m.is_network_persistent());
    EXPECT_EQ(m.get_double_property(media_property_fps), 0.0);
}

TEST(media_record, copies_are_deep_and_getters_hand_out_values)
{
    media source = full_media("Clip.MOV");
    media copy(source);
    copy.set_name("other.mov");
    copy.set_property(media_property_fps, 50.0);
    EXPECT_EQ(source.get_name(), "Clip.MOV");
    EXPECT_NEAR(source.get_fps(), 29.97, 0.01);
    media assigned;
    assigned = source;
    source.set_size(1);
    EXPECT_EQ(assigned.get_size(), 5000000000ull);

    // Getters hand out values, never references to state the record or a shared default keeps.
    static_assert(!std::is_reference_v<decltype(source.get_name())>);
    static_assert(!std::is_reference_v<decltype(source.get_duration())>);
    static_assert(!std::is_reference_v<decltype(source.get_resolution())>);
    static_assert(!std::is_reference_v<decltype(source.get_string_property(0))>);
    static_assert(!std::is_reference_v<decltype(source.find_property(0)->get<std::string>())>);
    // A value handed out for an absent property is the caller's own: changing it changes no other record.
    const media empty;
    std::string name = empty.get_name();
    name = "changed";
    EXPECT_EQ(media().get_name(), "");
}

TEST(media_record, create_property_resets_and_ignores_unknown_ids)
{
    media m = full_media("a.mov");
    m.create_property(media_property_duration);
    EXPECT_TRUE(m.has_property(media_property_duration));
    EXPECT_TRUE(m.get_duration().is_zero());
    m.create_property(25);
    m.create_property(-1);
    EXPECT_FALSE(m.has_property(25));
    EXPECT_EQ(m.get_property_ids().size(), 19u);

    // A value of the wrong type for an id is refused (reported) and changes nothing.
    EXPECT_FALSE(m.set_property(media_property_name, 5u));
    EXPECT_EQ(m.get_name(), "a.mov");
}

TEST(media_record, xml_form)
{
    EXPECT_EQ(media().to_xml(), "<media>\n\n</media>\n");
    media m;
    m.set_name("a<b>&c.mov");
    m.set_size(42);
    EXPECT_EQ(m.to_xml(), "<media>\n"
                          "<property>\n<type>\n0\n</type>\n<value>\na&lt;b&gt;&amp;c.mov\n</value>\n\n</property>\n"
                          "<property>\n<type>\n3\n</type>\n<value>\n42\n</value>\n\n</property>\n"
                          "\n</media>\n");
}

TEST(media_record, every_property_and_awkward_names_survive_a_round_trip)
{
    const std::vector<std::string> names = {
        "plain.mov",
        "a < b & c > d.mov",
        "two\nlines.mov",
        "line\n</value>\nafter.mov",
        "  leading and trailing blanks  ",
        "vidéo_東京_😀.MOV",
        "&amp; literally.png",
        "",
        "ends with newline\n",
    };
    for (const std::string& name : names) {
        const media written = full_media(name);
        const media read = read_back(written.to_xml());
        EXPECT_EQ(read, written) << name;
        EXPECT_EQ(read.get_name(), name);
    }
    EXPECT_EQ(read_back(media().to_xml()), media());
}

TEST(media_record, older_text_written_without_entities_still_reads)
{
    const media m = read_back("<media>\n<property>\n<type>\n8\n</type>\n<value>\n<time>\n<usec> 40000 </usec>\n"
                              "</time>\n\n</value>\n\n</property>\n"
                              "<property>\n<type>\n0\n</type>\n<value>\nfish & chips.mov\n</value>\n</property>\n"
                              "</media>\n");
    EXPECT_EQ(m.get_duration().microseconds(), 40000.0);
    EXPECT_EQ(m.get_name(), "fish & chips.mov");
}

TEST(media_record, carriage_returns_read_as_line_ends_write_back_the_same)
{
    // A name's value lines; every carriage return before a line break belongs to the line break.
    const struct {
        const char* value_lines;
        const char* name;
    } cases[] = {
        {"\r\r\n", ""}, // found by the fuzzer: read as "\r", written, read back as ""
        {"clip.mov\r\r\n", "clip.mov"},
        {"a\rb.mov\n", "a\rb.mov"},
        {"two\r\n\r\r\nlines\r\n", "two\n\nlines"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("<media>\r\n<property>\r\n<type>\r\n0\r\n</type>\r\n<value>\r\r\n") +
                                 c.value_lines + "</value>\r\r\n</property>\r\n</media>\r\n";
        const media read = read_back(text);
        EXPECT_EQ(read.get_name(), c.name) << text;
        EXPECT_EQ(read_back(read.to_xml()), read) << text;
    }
}

TEST(media_record, reading_keeps_unmentioned_properties_and_skips_unknown_ids)
{
    media m = full_media("keep.mov");
    std::istringstream in("<media> <property> <type> 25 </type> <value>\nx\n</value>\n</property>\n"
                          "<unknown> 3 </unknown>\n"
                          "<property> <type> 3 </type> <value>\n77\n</value>\n</property>\n</media>\ntail");
    ASSERT_TRUE(m.read_xml(in));
    EXPECT_FALSE(m.has_property(25));
    EXPECT_EQ(m.get_size(), 77u);
    EXPECT_EQ(m.get_name(), "keep.mov");
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");
}

TEST(media_record, a_missing_element_leaves_the_stream_and_the_record)
{
    media m = full_media("x.mov");
    const media before = m;
    std::istringstream in("<other>\n<media>\n</media>\n");
    const test::error_log log;
    EXPECT_FALSE(m.read_xml(in));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(m, before);
    EXPECT_EQ(log.count(), 0u);
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<other>");
}

TEST(media_record, damaged_texts_are_refused_with_a_logged_error)
{
    const std::string good_property = "<property>\n<type>\n0\n</type>\n<value>\nnew.mov\n</value>\n</property>\n";
    const std::vector<std::string> damaged = {
        "<media>\n" + good_property,                                           // never closed
        "<media>\n" + good_property + "</medias>\n",                           // wrong closing tag
        "<media>\n<property>\n<type>\n0\n</typo>\n</property>\n</media>\n",    // wrong </type>
        "<media>\n<property>\n<type>\nzero\n</type>\n</property>\n</media>\n", // id not a number
        "<media>\n<property>\n<type>\n99999999999999999999\n</type>\n</property>\n</media>\n",
        "<media>\n<property>\n<type>\n0\n</type>\n<value>\nnew.mov\n</media>\n", // value never closed
        "<media>\n<property>\n<type>\n0\n</type>\n</media>\n",                   // property never closed
    };
    for (const std::string& text : damaged) {
        media m = full_media("old.mov");
        const media before = m;
        std::istringstream in(text);
        const test::error_log log;
        EXPECT_FALSE(m.read_xml(in)) << text;
        EXPECT_TRUE(in.fail()) << text;
        EXPECT_EQ(m, before) << text;
        EXPECT_EQ(log.count("Cannot read a media record"), 1u) << text;
    }
}

TEST(media_record, sorting_by_a_property_puts_medias_lacking_it_last)
{
    auto sized = [](const std::string& name, int size) {
        media m;
        m.set_name(name);
        if (size >= 0)
            m.set_size(static_cast<uint64_t>(size));
        return m;
    };
    for (bool ascending : {true, false}) {
        std::vector<media> list = {sized("none1", -1), sized("b", 20), sized("none2", -1), sized("a", 10),
                                   sized("c", 30)};
        std::stable_sort(list.begin(), list.end(), media_property_less{media_property_size, ascending});
        std::vector<std::string> order;
        for (const media& m : list)
            order.push_back(m.get_name());
        if (ascending)
            EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "none1", "none2"}));
        else
            EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a", "none1", "none2"}));
    }
}

TEST(media_record, video_info_needs_all_four_properties)
{
    media m = full_media("v.mov");
    media_video_info info;
    ASSERT_TRUE(m.get_video_info(info));
    EXPECT_EQ(info.format, pixel_format::v210);
    EXPECT_EQ(info.resolution, (math::vector<2, int>{{3840, 2160}}));
    EXPECT_NEAR(info.fps, 29.97, 0.01);
    media lacking;
    lacking.set_property(media_property_resolution, math::vector<2, int>{{1, 1}});
    lacking.set_property(media_property_duration, timing::time(1.0));
    lacking.set_property(media_property_fps, 25.0);
    media_video_info untouched;
    untouched.fps = -1;
    EXPECT_FALSE(lacking.get_video_info(untouched));
    EXPECT_EQ(untouched.fps, -1);
}

TEST(media_record, labels_and_frame_rate_names)
{
    EXPECT_EQ(media::get_property_label(0), "Name");
    EXPECT_EQ(media::get_property_label(7), "");
    EXPECT_EQ(media::get_property_label(18), "Pref");
    EXPECT_EQ(media::get_property_label(19), "");
    EXPECT_EQ(media::get_property_id("Name"), 0);
    EXPECT_EQ(media::get_property_id("name"), -1);
    EXPECT_EQ(media::get_property_id("Modification Date"), 5);
    EXPECT_EQ(media::get_property_id(""), -1);
    EXPECT_EQ(get_frame_rate_name(29970), "29.97");
    EXPECT_EQ(get_frame_rate_name(23976), "23.976");
    EXPECT_EQ(get_frame_rate_name(120000), "120");
    EXPECT_EQ(get_frame_rate_name(29000), "Invalid");
}

TEST(media_record, file_properties_come_from_the_file_system)
{
    vesk::test::temp_dir folder;
    constexpr uint32_t directory = 9001;
    directory_manager::instance()->set_directory(directory, folder.path().string() + "/");
    const std::string name = "Photo Été.PNG";
    vesk::test::write_file(folder.file(name), std::string(1234, 'x'));

    media m;
    ASSERT_TRUE(m.set_file_properties(directory, name));
    EXPECT_EQ(m.get_name(), name);
    EXPECT_EQ(m.get_directory_id(), directory);
    EXPECT_EQ(m.get_extension(), ".PNG");
    EXPECT_EQ(m.get_size(), 1234u);
    EXPECT_GE(m.get_modification_date().year, 2024);
    EXPECT_EQ(m.get_file_path(), folder.file(name));
    EXPECT_EQ(m.get_media_type(), media_category_image);

    const media before = m;
    const test::error_log log;
    EXPECT_FALSE(m.set_file_properties(directory, "missing.png"));
    EXPECT_EQ(m, before);
    EXPECT_EQ(log.count("missing.png"), 1u);
}

} // namespace
} // namespace vesk::media
