#include "vesk/media/media_property_texts.h"

#include "vesk/core/directory_manager.h"
#include "vesk/media/media_property_id.h"

#include <gtest/gtest.h>

namespace vesk::media {
namespace {

TEST(media_property_texts, texts_of_each_property)
{
    directory_manager::instance()->set_directory(40, "/shows/media/");
    media m;
    m.set_property(media_property_name, std::string("clip.mov"));
    m.set_property(media_property_directory, uint32_t{40});
    m.set_property(media_property_extension, std::string(".mov"));
    m.set_property(media_property_modification_date, timing::date_time(2024, 5, 31, 5, 15, 7, 0, 0));
    m.set_property(media_property_resolution, math::vector<2, int>{{1920, 1080}});
    m.set_property(media_property_native_resolution, math::vector<2, int>{{3840, 2160}});
    m.set_property(media_property_codec, video_codec::prores);
    m.set_property(media_property_pixel_format, pixel_format::rgba64f);
    m.set_property(media_property_fps, 29.97);
    m.set_property(media_property_audio, uint32_t{2});
    m.set_property(media_property_video, uint32_t{1});
    m.set_property(media_property_network, true);
    m.set_property(media_property_vertices, uint32_t{1234});
    m.set_property(media_property_primaries, color::primaries::aces_ap0);
    m.set_property(media_property_preferred, false);

    const struct {
        int id;
        const char* text;
    } cases[] = {
        {0, "clip.mov"},  {1, "/shows/media/"},
        {2, ".mov"},      {3, "-"},
        {4, "-"},         {5, "2024/05/31 03:07 PM"},
        {6, "1920x1080"}, {7, "3840x2160"},
        {8, "-"},         {9, "Apple Pro-Res"},
        {10, "RGBA64F"},  {11, "29.97"},
        {12, "2"},        {13, "1"},
        {14, "1"},        {15, "1234"},
        {16, "-"},        {17, "ACES-AP0"},
        {18, "0"},        {19, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_property_text(m, c.id), c.text) << "id " << c.id;
}

TEST(media_property_texts, codec_and_pixel_format_names)
{
    const struct {
        video_codec codec;
        const char* text;
    } codecs[] = {{video_codec::uncompressed, "Uncompressed"},
                  {video_codec::uncompressed_audio, "Uncompressed"},
                  {video_codec::h264, "H264"},
                  {video_codec::h264_alpha, "H264 Alpha"},
                  {video_codec::animation, "Animation"},
                  {video_codec::vc4, "VC4"},
                  {video_codec::mp4, "MP4"},
                  {video_codec::cineform, "Cineform"},
                  {video_codec::still_image, "Unknown"},
                  {static_cast<video_codec>(4), "Unknown"},
                  {video_codec::none, "Unknown"}};
    for (const auto& c : codecs) {
        media m;
        m.set_property(media_property_codec, c.codec);
        EXPECT_EQ(get_property_text(m, media_property_codec), c.text) << static_cast<int>(c.codec);
    }
    media m;
    m.set_property(media_property_pixel_format, static_cast<pixel_format>(14));
    EXPECT_EQ(get_property_text(m, media_property_pixel_format), "-");
    m.set_property(media_property_primaries, static_cast<color::primaries>(9));
    EXPECT_EQ(get_property_text(m, media_property_primaries), "Unknown");
}

TEST(media_property_texts, sizes_divide_again_only_above_1024)
{
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1024.0 KB"},
        {1048577, "1.0 MB"},
        {1572864, "1.5 MB"},
        {1073741825, "1.0 GB"},
        {1099511627777ull, "1.0 TB"},
        {1125899906842625ull, "1024.0 TB"}, // no unit above TB
    };
    for (const auto& c : cases) {
        media m;
        m.set_size(c.bytes);
        EXPECT_EQ(get_property_text(m, media_property_size), c.text) << c.bytes;
    }
}

TEST(media_property_texts, column_labels)
{
    EXPECT_EQ(get_property_label(0), "Name");
    EXPECT_EQ(get_property_label(7), "");
    EXPECT_EQ(get_property_label(13), "V");
    EXPECT_EQ(get_property_label(18), "Pref");
    EXPECT_EQ(get_property_label(19), "");
}

} // namespace
} // namespace vesk::media
