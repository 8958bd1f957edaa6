#include "vesk/media/media_library.h"

#include "tests/support/test_support.h"
#include "tests/vesk/media/media_library_test_support.h"
#include "tests/vesk/media/media_test_log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::media {
namespace {

using test::make_media;

bool read_text(media_library& library, const std::string& text)
{
    std::istringstream in(text);
    return library.read_xml(in);
}

void fill_awkward(media_library& library)
{
    media a = make_media("Café — 映像 <1> & co.MOV", 123456789012ull);
    a.set_property(media_property_fps, 29.97002997002997);
    a.set_property(media_property_resolution, math::vector<2, int>{{1920, 1080}});
    library.set_media(a);
    library.set_media(make_media("two\nlines.png"));
    library.set_media(make_media("</value>.png")); // a name that looks like a closing line
    library.set_media(make_media("clip_v3.vci"));
    library.add_playlist("Show & <Tell>\nsecond line", {"Café — 映像 <1> & co.MOV", "two\nlines.png"});
    library.add_playlist("", {"</value>.png"});
    library.add_to_playlist("Preferred Media", "clip_v3.vci");
    library.add_preferred_playlist("Images", [](const media& m) { return m.get_extension() == ".png"; });
    library.refresh_preferred_playlists();
}

TEST(media_library_xml, round_trips_awkward_names_and_playlists)
{
    media_library written;
    fill_awkward(written);
    const std::string text = written.to_xml();
    EXPECT_EQ(text.find("Images"), std::string::npos); // filtered playlists are not stored
    EXPECT_EQ(text.rfind("<media_library>\n<media>\n<media>\n", 0), 0u);

    media_library read;
    read.add_preferred_playlist("Images", [](const media& m) { return m.get_extension() == ".png"; });
    read.set_media(make_media("stale.mov"));
    ASSERT_TRUE(read_text(read, text));
    EXPECT_EQ(read.to_xml(), text);
    for (const std::string& name : written.get_media_names())
        EXPECT_EQ(read.get_media(name), written.get_media(name)) << name;
    EXPECT_FALSE(read.contains("stale.mov"));
    EXPECT_EQ(read.get_playlist_names(), written.get_playlist_names());
    EXPECT_EQ(read.get_playlist("Show & <Tell>\nsecond line").get_media_names(),
              (std::set<std::string>{"café — 映像 <1> & co.mov", "two\nlines.png"}));
    EXPECT_EQ(read.get_playlist("").get_media_names(), std::set<std::string>{"</value>.png"});
    EXPECT_TRUE(read.playlist_contains("Preferred Media", "clip_v3.vci", false));
    // Filtered playlists are recomputed after reading.
    EXPECT_EQ(read.get_playlist("Images").get_media_names(), (std::set<std::string>{"</value>.png", "two\nlines.png"}));
}

TEST(media_library_xml, an_absent_element_leaves_stream_and_library_alone)
{
    media_library library;
    library.set_media(make_media("keep.mov"));
    std::istringstream in("<media_system>\n<media_library>\n");
    EXPECT_FALSE(library.read_xml(in));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_TRUE(library.contains("keep.mov"));
}

TEST(media_library_xml, damaged_texts_are_refused_and_the_library_kept)
{
    media_library source;
    fill_awkward(source);
    const std::string good = source.to_xml();
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // A block closed by a line is only cut off when no later line closes it: the last one is replaced.
    auto replaced_last = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.rfind(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct case_row {
        const char* what;
        std::string text;
    };
    const case_row rows[] = {
        {"wrong closing tag of a media", replaced("\n</media>\n\n</media>\n", "\n</media>\n\n</medium>\n")},
        {"wrong closing tag of a playlist", replaced("</playlist>", "</playlists>")},
        {"wrong closing tag of the preferred playlist", replaced("</preferred_playlist>", "</playlist>")},
        {"media wrapper not closed", replaced("\n</media>\n\n</media>\n", "\n</media>\n")},
        {"value never closed", replaced_last("\n</value>\n", "\n</valu>\n")},
        {"property id not a number", replaced("<type>\n0\n", "<type>\nzero\n")},
        {"absurd property id", replaced("<type>\n0\n", "<type>\n99999999999999999999999\n")},
        {"playlist name never closed", replaced_last("</playlist_name>", "</playlist_nam>")},
        {"media name never closed", replaced_last("</media_name>", "</media_nam>")},
        {"cut off", good.substr(0, good.size() / 2)},
        {"no closing tag", good.substr(0, good.size() - 20)},
        {"empty media wrapper", "<media_library>\n<media>\n</media>\n</media_library>\n"},
    };
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.what);
        media_library library;
        library.set_media(make_media("before.mov"));
        library.add_playlist("Before", {"before.mov"});
        const std::string before = library.to_xml();
        test::error_log errors;
        std::istringstream in(row.text);
        EXPECT_FALSE(library.read_xml(in));
        EXPECT_TRUE(in.fail());
        EXPECT_GE(errors.count("Cannot read the media library"), 1u);
        EXPECT_EQ(library.to_xml(), before);
    }
}

TEST(media_library_xml, case_duplicates_in_a_stored_library_keep_the_first)
{
    media_library source_a;
    source_a.set_media(make_media("Clip.mov", 1));
    media_library source_b;
    source_b.set_media(make_media("clip.MOV", 2));
    std::string text = source_a.to_xml();
    const std::string second = source_b.to_xml();
    // Both medias in one library text, as an older project could hold them.
    const std::string media_b =
        second.substr(second.find("<media>\n"), second.rfind("\n</media>\n") + 10 - second.find("<media>\n"));
    text.insert(text.rfind("\n</media_library>"), media_b);
    media_library library;
    test::warning_log warnings;
    ASSERT_TRUE(read_text(library, text));
    EXPECT_EQ(library.get_media_count(), 1u);
    EXPECT_EQ(library.get_media("clip.mov").get_name(), "Clip.mov");
    EXPECT_EQ(warnings.count("differ only in case"), 1u);
}

TEST(media_library_xml, ten_thousand_medias_round_trip)
{
    media_library written;
    std::set<std::string> every;
    for (int i = 0; i < 10000; ++i) {
        media record =
            make_media("Media " + std::to_string(i) + (i % 3 == 0 ? "_v" + std::to_string(i % 7) + ".vci" : ".MOV"),
                       static_cast<uint64_t>(i) * 977u);
        record.set_property(media_property_duration, timing::time(i * 40000.0));
        record.set_property(media_property_fps, 25.0 + i % 5);
        record.set_property(media_property_resolution, math::vector<2, int>{{1920 + i % 11, 1080}});
        written.set_media(record, true);
        if (i % 10 == 0)
            every.insert(record.get_name());
    }
    written.add_playlist("Every tenth", every);
    written.update_current_versions();
    const std::string text = written.to_xml();

    media_library read;
    ASSERT_TRUE(read_text(read, text));
    EXPECT_EQ(read.get_media_count(), 10000u);
    EXPECT_EQ(read.to_xml(), text);
    EXPECT_EQ(read.get_media("media 9999.mov"), written.get_media("media 9999.mov"));
    EXPECT_EQ(read.get_playlist("Every tenth").size(), 1000u);
}

TEST(media_library_xml, write_xml_also_writes_the_thumbnail_cache)
{
    vesk::test::temp_dir folder;
    media_library written;
    written.set_thumbnail_cache_folder(folder.path().string() + "/");
    written.set_media(make_media("a.png"));
    thumbnail picture(3, 2);
    picture.data()[5] = 200;
    written.set_thumbnail("a.png", picture);
    std::ostringstream out;
    written.write_xml(out);
    EXPECT_EQ(written.get_thumbnail_cache_path(), folder.file("thumb.cache"));
    ASSERT_FALSE(vesk::test::read_file(folder.file("thumb.cache")).empty());

    media_library read;
    read.set_thumbnail_cache_folder(folder.path().string());
    std::istringstream in(out.str());
    ASSERT_TRUE(read.read_xml(in));
    const thumbnail back = read.get_thumbnail("A.PNG");
    ASSERT_EQ(back.width(), 3);
    EXPECT_EQ(back.data()[5], 200);
}

} // namespace
} // namespace vesk::media
