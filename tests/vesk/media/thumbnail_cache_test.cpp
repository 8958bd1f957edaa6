#include "vesk/media/thumbnail_cache.h"

#include "tests/support/test_support.h"
#include "tests/vesk/media/media_library_test_support.h"
#include "tests/vesk/media/media_test_log.h"
#include "vesk/media/media_library.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk::media {
namespace {

using test::make_media;

thumbnail make_picture(int32_t width, int32_t height, uint8_t seed)
{
    thumbnail picture(width, height);
    for (size_t i = 0; i < picture.size(); ++i)
        picture.data()[i] = static_cast<uint8_t>(seed + i * 7);
    return picture;
}

bool same_pixels(const thumbnail& a, const thumbnail& b)
{
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

std::vector<thumbnail_record> read_records(const std::string& text, bool expect_sound = true)
{
    std::istringstream in(text);
    std::vector<thumbnail_record> records;
    EXPECT_EQ(thumbnail_cache::read(in, [&](thumbnail_record& record) { records.push_back(std::move(record)); }),
              expect_sound);
    return records;
}

TEST(thumbnail_cache, write_and_read_restore_thumbnails_and_dates)
{
    vesk::test::temp_dir folder;
    media_library written;
    written.set_thumbnail_cache_folder(folder.path().string());
    written.set_media(make_media("A <&> b\nc.png"));
    media undated;
    undated.set_name("undated.png");
    written.set_media(undated);
    written.set_media(make_media("no thumbnail.png"));
    written.set_thumbnail("A <&> b\nc.png", make_picture(7, 5, 1));
    written.set_thumbnail("undated.png", make_picture(1, 1, 9));
    written.set_thumbnail("gone.png", make_picture(2, 2, 3)); // no such media: not written
    ASSERT_TRUE(written.write_thumbnail_cache());

    const std::string file = vesk::test::read_file(folder.file("thumb.cache"));
    EXPECT_EQ(file.rfind("<thumbnail>\n<name>\na &lt;&amp;&gt; b\nc.png\n</name>\n<pic>\n7 5\n255\n", 0), 0u);
    EXPECT_EQ(file.find("gone.png"), std::string::npos);
    EXPECT_NE(file.find("<creation_date>\n0 0 0 0 0 0 0 0\n</creation_date>"), std::string::npos);

    media_library read;
    read.set_thumbnail_cache_folder(folder.path().string());
    read.set_media(make_media("A <&> b\nc.png"));
    media without_dates;
    without_dates.set_name("Undated.png");
    read.set_media(without_dates);
    read.set_thumbnail("stale.png", make_picture(2, 2, 0));
    ASSERT_TRUE(read.read_thumbnail_cache());
    EXPECT_EQ(read.get_thumbnail_count(), 2u);
    EXPECT_TRUE(read.get_thumbnail("stale.png").empty());
    EXPECT_TRUE(same_pixels(read.get_thumbnail("a <&> b\nc.png"), make_picture(7, 5, 1)));
    EXPECT_EQ(read.get_media("undated.png").get_creation_date(), timing::date_time());
    EXPECT_TRUE(read.get_media("undated.png").has_property(media_property_modification_date));
    EXPECT_EQ(read.get_media("a <&> b\nc.png").get_modification_date(),
              timing::date_time(2024, 1, 2, 2, 11, 21, 31, 401));
}

TEST(thumbnail_cache, the_picture_block_is_a_ppm_body)
{
    // ImageMagick reads the pixel block once the "P6" line is put in front of it.
    VESK_REQUIRE_TOOL(vesk::test::missing_program("/usr/bin/identify", "imagemagick"));
    std::string record;
    thumbnail_cache::append_record(record, "x.png", make_picture(5, 3, 2), timing::date_time(), timing::date_time());
    const size_t start = record.find("<pic>\n") + 6;
    const size_t end = record.find("\n</pic>");
    vesk::test::temp_dir folder;
    vesk::test::write_file(folder.file("pic.ppm"), "P6\n" + record.substr(start, end - start));
    EXPECT_EQ(vesk::test::command_output("/usr/bin/identify -format '%m %wx%h' " + folder.file("pic.ppm")), "PPM 5x3");
}

TEST(thumbnail_cache, records_without_pictures_and_multi_line_names)
{
    const std::string text =
        "<thumbnail>\n<name>\nfirst\nsecond\n</name>\n<creation_date>\n1 2 3 4 5 6 7 8\n</creation_date>\n"
        "<unknown>\n\n</thumbnail>\n"
        "<thumbnail>\n<name>\nzero.png\n</name>\n<pic>\n0 4\n255\n\n</pic>\n\n</thumbnail>\n";
    const std::vector<thumbnail_record> records = read_records(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "first\nsecond");
    EXPECT_TRUE(records[0].picture.empty());
    EXPECT_EQ(records[0].creation_date, timing::date_time(1, 2, 4, 3, 5, 6, 7, 8));
    EXPECT_TRUE(records[1].picture.empty());
}

TEST(thumbnail_cache, untrusted_sizes_and_damage_end_the_reading)
{
    std::string good;
    thumbnail_cache::append_record(good, "good.png", make_picture(2, 2, 5), timing::date_time(), timing::date_time());
    struct case_row {
        const char* what;
        std::string record;
    };
    const case_row rows[] = {
        {"width above 4096", "<thumbnail>\n<name>\nx\n</name>\n<pic>\n4097 1\n255\n"},
        {"negative height", "<thumbnail>\n<name>\nx\n</name>\n<pic>\n4 -1\n255\n"},
        {"larger than the file", "<thumbnail>\n<name>\nx\n</name>\n<pic>\n4096 4096\n255\n" + std::string(100, 'p')},
        {"huge numbers", "<thumbnail>\n<pic>\n99999999999999999999 1\n255\n"},
        {"pixels then wrong tag", "<thumbnail>\n<pic>\n1 1\n255\nabc\n</pix>\n</thumbnail>\n"},
        {"bad date", "<thumbnail>\n<creation_date>\n1 2 3\n</creation_date>\n</thumbnail>\n"},
        {"date field above 16 bits", "<thumbnail>\n<date_modified>\n1 2 3 4 5 6 7 70000\n</date_modified>\n"},
        {"name never closed", "<thumbnail>\n<name>\nx\n"},
        {"cut off record", "<thumbnail>\n<name>\nx\n</name>\n"},
    };
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.what);
        test::error_log errors;
        const std::vector<thumbnail_record> records = read_records(good + row.record, false);
        ASSERT_EQ(records.size(), 1u); // what came before the damage is kept
        EXPECT_EQ(records[0].name, "good.png");
        EXPECT_EQ(errors.count("The thumbnail cache is damaged"), 1u);
    }
}

TEST(thumbnail_cache, without_a_folder_nothing_is_written_or_read)
{
    media_library library;
    library.set_media(make_media("a.png"));
    library.set_thumbnail("a.png", make_picture(1, 1, 0));
    EXPECT_EQ(library.get_thumbnail_cache_path(), "");
    EXPECT_FALSE(library.write_thumbnail_cache());
    EXPECT_FALSE(library.read_thumbnail_cache());
    EXPECT_EQ(library.get_thumbnail_count(), 0u); // reading starts by emptying the thumbnails

    vesk::test::temp_dir folder;
    library.set_thumbnail_cache_folder(folder.file("missing folder"));
    library.set_thumbnail("a.png", make_picture(1, 1, 0));
    test::error_log errors;
    EXPECT_FALSE(library.write_thumbnail_cache());
    EXPECT_EQ(errors.count("Cannot write the thumbnail cache"), 1u);
    EXPECT_FALSE(library.read_thumbnail_cache()); // no file: no thumbnails
    EXPECT_EQ(library.get_thumbnail_count(), 0u);
}

} // namespace
} // namespace vesk::media
