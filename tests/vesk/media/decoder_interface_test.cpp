#include "vesk/media/media_file_decoder.h"

#include "vesk/gl/texture_rectangle.h"

#include <gtest/gtest.h>

#include <set>

namespace vesk::media {
namespace {

// A decoder that overrides nothing but its type.
class bare_decoder : public media_file_decoder {
public:
    int get_type() const override { return 4; }
};

// Reports a pixel format and fails every picture request.
class format_decoder : public media_file_decoder {
public:
    explicit format_decoder(int format) : format_(format) {}
    int get_type() const override { return 4; }
    int get_pixel_format() const override { return format_; }

private:
    int format_;
};

TEST(decoder_interface, a_decoder_that_overrides_nothing_answers_neutral_values)
{
    bare_decoder d;
    EXPECT_FALSE(d.open_file("/nonexistent/clip.mov"));
    EXPECT_FALSE(d.is_open());
    EXPECT_FALSE(d.is_playing());
    EXPECT_FALSE(d.has_audio());
    EXPECT_FALSE(d.has_video());
    EXPECT_FALSE(d.has_alpha());
    EXPECT_EQ(d.get_frame_count(), 0);
    EXPECT_EQ(d.get_frame_rate(), 0.0);
    EXPECT_EQ(d.get_codec(), -1);
    EXPECT_EQ(d.get_pixel_format(), -1);
    EXPECT_EQ(d.get_play_mode(), -1);
    EXPECT_EQ(d.get_frame(true), 0);
    EXPECT_EQ(d.get_display_frame(7, false), 0);
    EXPECT_TRUE(d.get_output_channel_map().empty());
    EXPECT_TRUE(d.get_channel_gain_map().empty());
    EXPECT_FALSE(d.has_stream_window());
    EXPECT_EQ(d.get_stream_window(), stream_window{});
    EXPECT_EQ(d.get_frame_rate_override(), -1.0);
    EXPECT_FALSE(d.is_half_float());

    // The base's display size follows whatever the class answers for the picture size.
    EXPECT_EQ(d.get_display_width(), 0);
    EXPECT_EQ(d.get_display_height(), 0);

    picture::picture_rgba rgba;
    picture::picture_rgb rgb;
    gl::texture_rectangle texture;
    EXPECT_FALSE(d.get_rgba_picture(rgba));
    EXPECT_FALSE(d.get_rgb_picture(rgb));
    EXPECT_FALSE(d.get_current_frame_texture(texture));
    EXPECT_FALSE(d.get_frame_texture(texture, 3, true));
    EXPECT_FALSE(d.get_frame_texture_at(texture, 0.5));
    extraction_progress progress;
    EXPECT_FALSE(d.extract_audio_tracks("a.aci", "a.acd", progress));
}

TEST(decoder_interface, alpha_follows_the_pixel_format_list)
{
    const std::set<int> with_alpha = {8, 10, 12, 13, 16, 17, 30, 31, 37, 39};
    for (int id = -1; id <= 41; ++id) {
        SCOPED_TRACE(id);
        format_decoder d(id);
        EXPECT_EQ(d.has_alpha(), with_alpha.count(id) == 1);
    }
}

TEST(decoder_interface, pixel_format_names)
{
    const struct {
        int id;
        const char* name;
    } cases[] = {{0, "Auto"},   {1, "BGR"},    {2, "YV12"},    {3, "UYVY"},     {4, "YUYV"},    {5, "YVYU"},
                 {6, "YUY2"},   {7, "YVU9"},   {8, "BGRA"},    {9, "RGB"},      {10, "YA14"},   {11, "UYVYT"},
                 {12, "RGBA"},  {13, "ARGB"},  {14, "-"},      {15, "-"},       {16, "YA16"},   {17, "UYVA"},
                 {18, "-"},     {29, "-"},     {30, "BGRA64"}, {31, "ARGB64"},  {32, "BGR48"},  {33, "P016"},
                 {34, "BGR32"}, {35, "RGB32"}, {36, "V210"},   {37, "RGBA64F"}, {38, "RGB48F"}, {39, "YA16F"},
                 {40, "-"},     {-1, "-"}};
    for (const auto& c : cases)
        EXPECT_EQ(pixel_format_name(c.id), c.name) << c.id;
}

TEST(decoder_interface, the_format_out_parameter_is_stored_even_when_the_picture_fails)
{
    format_decoder d(12);
    picture::picture_rgb rgb;
    picture::picture_rgba rgba;
    int format = -7;
    EXPECT_FALSE(d.get_rgb_picture(rgb, format));
    EXPECT_EQ(format, 12);
    format = -7;
    EXPECT_FALSE(d.get_rgba_picture(rgba, format));
    EXPECT_EQ(format, 12);
}

} // namespace
} // namespace vesk::media
