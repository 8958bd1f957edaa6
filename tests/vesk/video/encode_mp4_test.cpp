#include "tests/support/test_support.h"
#include "vesk/core/log_manager.h"
#include "vesk/video/mp4_media_file_encoder.h"
#include "vesk/video/wmf_mp4_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vesk::video {
namespace {

int log_entries_with(const std::string& text)
{
    int count = 0;
    for (const auto& entry : log_manager::instance()->messages())
        if (entry.text.find(text) != std::string::npos)
            ++count;
    return count;
}

std::string probe(const std::string& path, const std::string& entries)
{
    return test::command_output("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=" + entries +
                                " -of default=noprint_wrappers=1 '" + path + "'");
}

// A solid frame of the input format: Y/U/V for the YUV layouts, B/G/R/A for the RGB ones.
std::vector<uint8_t> solid_frame(mp4_input_format format, uint32_t w, uint32_t h, uint8_t a, uint8_t b, uint8_t c)
{
    const size_t luma = static_cast<size_t>(w) * h;
    switch (format) {
    case mp4_input_format::yv12: {
        std::vector<uint8_t> frame(luma, a);
        frame.resize(luma + luma / 4, c); // V plane first
        frame.resize(luma + luma / 2, b);
        return frame;
    }
    case mp4_input_format::nv12: {
        std::vector<uint8_t> frame(luma, a);
        for (size_t i = 0; i < luma / 4; ++i) {
            frame.push_back(b);
            frame.push_back(c);
        }
        return frame;
    }
    case mp4_input_format::rgb32:
    case mp4_input_format::argb32: {
        std::vector<uint8_t> frame;
        for (size_t i = 0; i < luma; ++i)
            frame.insert(frame.end(), {a, b, c, 255});
        return frame;
    }
    }
    return {};
}

// Files written from each input layout play in ffmpeg with the profile, size, rate and frame count asked, and
// the colour handed in comes back.
TEST(mp4_encoder, files_play_in_ffmpeg_as_asked)
{
    VESK_REQUIRE_TOOL(test::missing_program("ffprobe", "ffmpeg"));
    struct encode_case {
        mp4_input_format format;
        double rate;
        const char* rate_text;
        uint8_t a, b, c;          // the colour in the input's own layout
        uint8_t red, green, blue; // what ffmpeg decodes it to (limited-range BT.601, within 6)
    };
    const encode_case cases[] = {
        {mp4_input_format::yv12, 25, "25/1", 81, 90, 240, 255, 0, 0},
        {mp4_input_format::nv12, 29.97, "30000/1001", 145, 54, 34, 0, 255, 0},
        {mp4_input_format::rgb32, 60, "60/1", 255, 0, 0, 0, 0, 255},
        {mp4_input_format::argb32, 23.976, "24000/1001", 0, 255, 0, 0, 255, 0},
    };
    for (const encode_case& c : cases) {
        SCOPED_TRACE(c.rate_text);
        test::temp_dir dir;
        const std::string path = dir.file("render.mp4");
        mp4_media_file_encoder encoder(path);
        mp4_media_file_encoder::encoding_parameters parameters;
        parameters.set_frame_rate(c.rate);
        parameters.set_input_size(320, 240);
        parameters.fit_output_size(parameters.get_input_size());
        parameters.input_subtype = c.format;
        parameters.gop_size = 12;
        ASSERT_TRUE(encoder.configure(parameters));
        ASSERT_TRUE(encoder.begin());
        const std::vector<uint8_t> frame = solid_frame(c.format, 320, 240, c.a, c.b, c.c);
        constexpr int frames = 17;
        for (int n = 0; n < frames; ++n)
            ASSERT_TRUE(encoder.encode_frame(frame.data(), 320, 240));
        ASSERT_TRUE(encoder.finalize());

        EXPECT_EQ(probe(path, "codec_name,profile,width,height,r_frame_rate,nb_read_frames"),
                  std::string("codec_name=h264\nprofile=High\nwidth=320\nheight=240\nr_frame_rate=") + c.rate_text +
                      "\nnb_read_frames=" + std::to_string(frames) + "\n");
        const std::string rgb = test::command_output("ffmpeg -v error -i '" + path +
                                                     "' -frames:v 1 -vf crop=8:8:156:116 -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(rgb.size(), 8u * 8u * 3u);
        EXPECT_NEAR(static_cast<uint8_t>(rgb[0]), c.red, 6);
        EXPECT_NEAR(static_cast<uint8_t>(rgb[1]), c.green, 6);
        EXPECT_NEAR(static_cast<uint8_t>(rgb[2]), c.blue, 6);
    }
}

// A frame of the wrong size used to be skipped with a success answer, so a render went on into a file missing
// frames. It now fails and nothing is written for it.
TEST(mp4_encoder, a_frame_of_the_wrong_size_fails)
{
    VESK_REQUIRE_TOOL(test::missing_program("ffprobe", "ffmpeg"));
    test::temp_dir dir;
    const std::string path = dir.file("sizes.mp4");
    mp4_media_file_encoder encoder(path);
    mp4_media_file_encoder::encoding_parameters parameters;
    parameters.set_frame_rate(25);
    parameters.set_input_size(320, 240);
    parameters.fit_output_size(parameters.get_input_size());
    ASSERT_TRUE(encoder.configure(parameters));
    ASSERT_TRUE(encoder.begin());
    const std::vector<uint8_t> right = solid_frame(mp4_input_format::yv12, 320, 240, 128, 128, 128);
    const std::vector<uint8_t> wrong = solid_frame(mp4_input_format::yv12, 160, 120, 128, 128, 128);
    ASSERT_TRUE(encoder.encode_frame(right.data(), 320, 240));
    const int64_t time = encoder.encoder()->sample_time();
    const int before = log_entries_with("does not match the input size 320x240");
    EXPECT_FALSE(encoder.encode_frame(wrong.data(), 160, 120));
    EXPECT_EQ(log_entries_with("does not match the input size 320x240"), before + 1);
    EXPECT_EQ(encoder.encoder()->sample_time(), time);
    ASSERT_TRUE(encoder.encode_frame(right.data(), 320, 240));
    ASSERT_TRUE(encoder.finalize());
    EXPECT_EQ(probe(path, "nb_read_frames"), "nb_read_frames=2\n");
}

// An encoder destroyed while writing used to leave a file without its index, which nothing can play; it now
// finishes the file with the frames written.
TEST(mp4_encoder, destroyed_while_writing_leaves_a_playable_file)
{
    VESK_REQUIRE_TOOL(test::missing_program("ffprobe", "ffmpeg"));
    test::temp_dir dir;
    const std::string path = dir.file("cut.mp4");
    {
        auto encoder = std::make_unique<mp4_media_file_encoder>(path);
        mp4_media_file_encoder::encoding_parameters parameters;
        parameters.set_frame_rate(50);
        parameters.set_input_size(320, 240);
        parameters.fit_output_size(parameters.get_input_size());
        ASSERT_TRUE(encoder->configure(parameters));
        ASSERT_TRUE(encoder->begin());
        const std::vector<uint8_t> frame = solid_frame(mp4_input_format::yv12, 320, 240, 60, 100, 200);
        for (int n = 0; n < 9; ++n)
            ASSERT_TRUE(encoder->encode_frame(frame.data(), 320, 240));
    }
    EXPECT_EQ(probe(path, "width,height,nb_read_frames"), "width=320\nheight=240\nnb_read_frames=9\n");
}

TEST(mp4_encoder, failures_are_reported_not_thrown)
{
    test::temp_dir dir;
    mp4_media_file_encoder encoder(dir.file("no/such/folder/out.mp4"));
    EXPECT_TRUE(encoder.begin()); // nothing configured: nothing to do
    mp4_media_file_encoder::encoding_parameters parameters;
    parameters.set_input_size(64, 64);
    parameters.fit_output_size(parameters.get_input_size());
    ASSERT_TRUE(encoder.configure(parameters));
    const int before = log_entries_with("Failed to create media file: " + dir.file("no/such/folder/out.mp4") +
                                        " - is file locked? - error: ");
    EXPECT_FALSE(encoder.begin());
    EXPECT_EQ(log_entries_with("Failed to create media file: " + dir.file("no/such/folder/out.mp4") +
                               " - is file locked? - error: "),
              before + 1);
    const std::vector<uint8_t> frame(64 * 64 * 3 / 2);
    EXPECT_FALSE(encoder.encode_frame(frame.data(), 64, 64));
    EXPECT_TRUE(encoder.finalize());
}

TEST(mp4_encoding_parameters, frame_rates_sizes_and_durations)
{
    struct rate_case {
        double rate;
        uint32_t numerator, denominator;
        int64_t duration;
    };
    const rate_case rates[] = {
        {60, 60000, 1000, 166666},    {50, 50000, 1000, 200000},     {30, 30000, 1000, 333333},
        {25, 25000, 1000, 400000},    {24, 24000, 1000, 416666},     {59.94, 60000, 1001, 166833},
        {29.97, 30000, 1001, 333666}, {23.976, 24000, 1001, 417083},
    };
    for (const rate_case& r : rates) {
        SCOPED_TRACE(r.rate);
        mp4_encoding_parameters parameters;
        parameters.set_frame_rate(r.rate);
        EXPECT_EQ(parameters.frame_rate_numerator, r.numerator);
        EXPECT_EQ(parameters.frame_rate_denominator, r.denominator);
        EXPECT_NEAR(static_cast<double>(wmf_mp4_encoder::sample_duration(parameters.frame_rate_numerator,
                                                                         parameters.frame_rate_denominator)),
                    static_cast<double>(r.duration), 1.0);
    }
    // The sink's single-precision quotient, exactly.
    EXPECT_EQ(wmf_mp4_encoder::sample_duration(50, 1), 199999);
    EXPECT_EQ(wmf_mp4_encoder::sample_duration(25, 1), 399999);
    EXPECT_EQ(wmf_mp4_encoder::sample_duration(60, 1), 166666);
    EXPECT_EQ(wmf_mp4_encoder::sample_duration(24000, 1001), 417083);

    mp4_encoding_parameters kept;
    kept.set_frame_rate(25);
    const int before = log_entries_with("Unknown of invalid frame rate : 48 for set_frame_rate");
    kept.set_frame_rate(48);
    EXPECT_EQ(log_entries_with("Unknown of invalid frame rate : 48 for set_frame_rate"), before + 1);
    EXPECT_EQ(kept.frame_rate_numerator, 25000u);
    EXPECT_EQ(kept.frame_rate_denominator, 1000u);

    struct size_case {
        uint32_t w, h, out_w, out_h;
    };
    const size_case sizes[] = {
        {3840, 2160, 1920, 1080}, {1000, 1000, 1000, 1000}, {2048, 858, 1920, 800}, {1080, 1920, 600, 1080}};
    for (const size_case& s : sizes) {
        mp4_encoding_parameters parameters;
        const auto fitted = parameters.fit_output_size({s.w, s.h});
        EXPECT_EQ(fitted, std::make_pair(s.out_w, s.out_h)) << s.w << "x" << s.h;
        EXPECT_EQ(parameters.output_width, s.out_w);
    }

    EXPECT_FLOAT_EQ(wmf_mp4_encoder::source_bytes_per_pixel(mp4_input_format::yv12), 1.5f);
    EXPECT_FLOAT_EQ(wmf_mp4_encoder::source_bytes_per_pixel(mp4_input_format::argb32), 4.0f);
    EXPECT_DOUBLE_EQ(wmf_mp4_encoder::quality_to_crf(100), 18.0);
    EXPECT_DOUBLE_EQ(wmf_mp4_encoder::quality_to_crf(0), 51.0);
    EXPECT_DOUBLE_EQ(wmf_mp4_encoder::quality_to_crf(250), 18.0);
}

} // namespace
} // namespace vesk::video
