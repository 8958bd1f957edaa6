#include "vesk/media/media_record.h"

#include "vesk/timing/frame_rate.h"

#include <gtest/gtest.h>

namespace vesk::media {
namespace {

TEST(media_file_types, extensions_and_names_map_to_types_without_regard_to_case)
{
    const struct {
        const char* text;
        int type;
        int category;
    } cases[] = {
        {".vci", 1, 2},    {".MOV", 3, 2},           {".ts", 11, 2},
        {".JPEG", 14, 1},  {".jpg", 14, 1},          {".Tif", 17, 1},
        {".tiff", 17, 1},  {".seq", 19, 4},          {".mp3", 22, 3},
        {".aif", 24, 3},   {".wav", 25, 3},          {".obj", 27, 5},
        {".blend", 34, 5}, {".apk", 36, 8},          {".dfxdll", 38, 7},
        {".CUBE", 39, 7},  {"clip.final.MP4", 5, 2}, {"/media/a.b/photo.PNG", 15, 1},
        {"JPEG", -1, -1},  {".aci", -1, -1},         {"", -1, -1},
        {".", -1, -1},     {".doc", -1, -1},         {"/media/a.b/noext", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::get_file_type(c.text), c.type) << c.text;
        EXPECT_EQ(media::get_category_of_file_type(std::string(c.text)), c.category) << c.text;
        EXPECT_EQ(media::get_category_of_file_type(c.type), c.category) << c.text;
    }
    EXPECT_EQ(media::get_category_of_file_type(21), media_category_audio);
    EXPECT_EQ(media::get_category_of_file_type(2), media_category_unknown);
    EXPECT_EQ(media::get_category_of_file_type(12), media_category_unknown);
}

TEST(media_file_types, dialog_extensions)
{
    EXPECT_EQ(media::get_file_filter(1), ".vci");
    EXPECT_EQ(media::get_file_filter(14), ".jpg");
    EXPECT_EQ(media::get_file_filter(17), ".tiff");
    EXPECT_EQ(media::get_file_filter(21), ".aci");
    EXPECT_EQ(media::get_file_filter(24), ".aiff");
    EXPECT_EQ(media::get_file_filter(2), "");
    EXPECT_EQ(media::get_file_filter(40), "");
    // Every used id has a dialog extension that maps back to it (21 has none on purpose).
    for (int id = 1; id <= 39; ++id) {
        const std::string filter = media::get_file_filter(id);
        if (!filter.empty() && id != 21) {
            EXPECT_EQ(media::get_file_type(filter), id) << filter;
        }
    }
}

TEST(media_file_types, convertible_sources)
{
    for (const char* yes : {".mov", ".ts", ".exr", ".TIFF", ".seq", ".mp3", ".wav"})
        EXPECT_TRUE(media::is_convertible_file_type(yes)) << yes;
    for (const char* no : {".vci", ".obj", ".apk", ".cube", ".aci", ""})
        EXPECT_FALSE(media::is_convertible_file_type(no)) << no;
}

TEST(media_file_types, media_type_is_corrected_by_streams_and_duration)
{
    timing::set_frame_rate(25000);
    media sound;
    sound.set_extension(".mp4");
    sound.set_property(media_property_audio, 1u);
    sound.set_property(media_property_video, 0u);
    EXPECT_EQ(sound.get_media_type(), media_category_audio);

    media still;
    still.set_extension(".mp4");
    still.set_property(media_property_audio, 1u);
    still.set_property(media_property_video, 1u);
    still.set_property(media_property_duration, timing::time(40000.0)); // one frame at 25 fps
    EXPECT_EQ(still.get_media_type(), media_category_image);
    still.set_property(media_property_duration, timing::time(120000.0));
    EXPECT_EQ(still.get_media_type(), media_category_video);

    media bare;
    bare.set_extension(".mov");
    EXPECT_EQ(bare.get_media_type(), media_category_video);

    media by_name;
    by_name.set_name("song.WAV");
    EXPECT_EQ(by_name.get_media_type(), media_category_audio);
    by_name.set_name("README");
    EXPECT_EQ(by_name.get_media_type(), media_category_unknown);
}

} // namespace
} // namespace vesk::media
