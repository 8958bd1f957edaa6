#include "platform/nvidia/cuvid_decoder.h"

#include "tests/platform/nvidia/h264_clip_fixture.h"
#include "vesk/core/log_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::nvidia::cuvid_decoder;
using platform::nvidia::cuvid_decoder_parameters;
using platform::nvidia::cuvid_frame;
namespace clip = vesk::test::h264_clip;

cuvid_decoder_parameters clip_parameters()
{
    return {clip::width, clip::height, clip::width, clip::height, platform::nvidia::cuvid_codec_h264, false};
}

bool logged(const std::string& part)
{
    for (const auto& e : vesk::log_manager::instance()->messages())
        if (e.text.find(part) != std::string::npos)
            return true;
    return false;
}

// Feeds the clip in pieces of the given size and takes every picture as it comes out.
std::vector<cuvid_frame> decode_clip(cuvid_decoder& decoder, size_t piece)
{
    std::vector<cuvid_frame> frames;
    const auto& bytes = clip::bytes();
    cuvid_frame frame;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        EXPECT_TRUE(decoder.decode_stream(clip::data() + at, std::min(piece, bytes.size() - at)));
        while (decoder.take_frame(frame))
            frames.push_back(std::move(frame));
    }
    EXPECT_TRUE(decoder.end_stream());
    while (decoder.take_frame(frame))
        frames.push_back(std::move(frame));
    return frames;
}

class cuvid_decoder_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_TOOL(clip::missing_tools());
        ASSERT_FALSE(clip::bytes().empty()) << "ffmpeg could not make the H.264 clip";
    }
};

TEST_F(cuvid_decoder_test, decodes_every_picture_in_order_whatever_the_piece_size)
{
    for (const size_t piece : {size_t{1}, size_t{997}, clip::bytes().size()}) {
        SCOPED_TRACE("piece size " + std::to_string(piece));
        cuvid_decoder decoder(clip_parameters());
        ASSERT_TRUE(decoder.is_valid());
        const auto frames = decode_clip(decoder, piece);
        ASSERT_EQ(frames.size(), static_cast<size_t>(clip::frame_count));
        const int first_bar = clip::bar_position(frames[0].rgba, clip::width);
        ASSERT_GE(first_bar, 0);
        for (int k = 0; k < clip::frame_count; ++k) {
            const auto& f = frames[static_cast<size_t>(k)];
            ASSERT_EQ(f.index, k);
            ASSERT_EQ(f.width, clip::width);
            ASSERT_EQ(f.height, clip::height);
            ASSERT_EQ(f.rgba.size(), static_cast<size_t>(clip::width * clip::height * 4));
            EXPECT_TRUE(clip::near(clip::pixel(f.rgba, clip::width, 40, 60), 255, 0, 0)) << "frame " << k;
            EXPECT_TRUE(clip::near(clip::pixel(f.rgba, clip::width, 240, 60), 0, 0, 255)) << "frame " << k;
            EXPECT_TRUE(clip::near(clip::pixel(f.rgba, clip::width, 2, 235), 0, 0, 0)) << "frame " << k;
            EXPECT_EQ(clip::bar_position(f.rgba, clip::width), first_bar + clip::bar_step * k) << "frame " << k;
        }
        EXPECT_EQ(decoder.current_frame(), clip::frame_count - 1);
    }
}

TEST_F(cuvid_decoder_test, pictures_are_cut_to_the_display_size)
{
    auto parameters = clip_parameters();
    parameters.display_width = 300;
    parameters.display_height = 200;
    cuvid_decoder decoder(parameters);
    const auto frames = decode_clip(decoder, 4096);
    ASSERT_EQ(frames.size(), static_cast<size_t>(clip::frame_count));
    EXPECT_EQ(frames[7].width, 300);
    EXPECT_EQ(frames[7].height, 200);
    EXPECT_TRUE(clip::near(clip::pixel(frames[7].rgba, 300, 40, 60), 255, 0, 0));
    EXPECT_TRUE(clip::near(clip::pixel(frames[7].rgba, 300, 299, 10), 0, 0, 255));
}

TEST_F(cuvid_decoder_test, pictures_nobody_takes_hold_the_decoder_back_and_none_is_lost)
{
    cuvid_decoder decoder(clip_parameters());
    ASSERT_TRUE(decoder.decode_stream(clip::data(), clip::bytes().size()));
    ASSERT_TRUE(decoder.end_stream());
    ASSERT_EQ(decoder.pending_frames(), cuvid_decoder::max_pending_frames);
    EXPECT_GT(decoder.pending_bytes(), 0u);
    const uint64_t working = uint64_t{clip::width} * clip::height * cuvid_decoder::working_bytes_per_pixel;
    EXPECT_GE(decoder.memory_bytes(), working + cuvid_decoder::max_pending_frames * clip::width * clip::height * 4);

    // Taking pictures lets the decoder go on, through the end of the stream.
    cuvid_frame frame;
    int64_t expected = 0;
    while (decoder.take_frame(frame)) {
        ASSERT_EQ(frame.index, expected++);
        ASSERT_LE(decoder.pending_frames(), cuvid_decoder::max_pending_frames);
    }
    EXPECT_EQ(expected, clip::frame_count);
    EXPECT_EQ(decoder.pending_bytes(), 0u);
}

TEST_F(cuvid_decoder_test, clearing_prepares_the_decoder_for_the_next_clip)
{
    cuvid_decoder decoder(clip_parameters());
    const size_t half = clip::bytes().size() / 2;
    ASSERT_TRUE(decoder.decode_stream(clip::data(), half));
    cuvid_frame frame;
    ASSERT_TRUE(decoder.take_frame(frame));
    EXPECT_GE(decoder.current_frame(), 0);

    decoder.clear_current_frame();
    EXPECT_EQ(decoder.current_frame(), -1);
    EXPECT_EQ(decoder.pending_frames(), 0u);
    EXPECT_EQ(decoder.memory_bytes(), uint64_t{clip::width} * clip::height * cuvid_decoder::working_bytes_per_pixel);

    // A whole clip again, from its first picture, after a cut in the middle of the previous one.
    const auto frames = decode_clip(decoder, 2048);
    ASSERT_EQ(frames.size(), static_cast<size_t>(clip::frame_count));
    EXPECT_EQ(frames.front().index, 0);
    EXPECT_EQ(clip::bar_position(frames[1].rgba, clip::width) - clip::bar_position(frames[0].rgba, clip::width),
              clip::bar_step);

    // Ending a stream and feeding again starts a new stream as well.
    const auto again = decode_clip(decoder, clip::bytes().size());
    EXPECT_EQ(again.size(), static_cast<size_t>(clip::frame_count));
}

TEST_F(cuvid_decoder_test, garbage_bytes_give_no_picture_and_no_crash)
{
    cuvid_decoder decoder(clip_parameters());
    std::vector<uint8_t> garbage(64 * 1024);
    uint32_t seed = 12345;
    for (auto& b : garbage) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    decoder.decode_stream(garbage.data(), garbage.size());
    decoder.end_stream();
    cuvid_frame frame;
    for (int i = 0; i < 100 && decoder.take_frame(frame); ++i) {
        EXPECT_GT(frame.width, 0);
        EXPECT_EQ(frame.rgba.size(), static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
    }
    // The decoder still decodes a good stream afterwards.
    decoder.clear_current_frame();
    EXPECT_EQ(decode_clip(decoder, 8192).size(), static_cast<size_t>(clip::frame_count));
}

TEST(cuvid_decoder, a_decoder_that_cannot_be_made_says_why_and_refuses_data)
{
    struct bad_case {
        cuvid_decoder_parameters parameters;
        const char* logged_part;
    };
    const bad_case cases[] = {
        {{320, 240, 320, 240, 77, false}, "unknown codec number"},
        {{0, 240, 320, 240, platform::nvidia::cuvid_codec_h264, false}, "the coded size must be above 0"},
        {{320, -1, 320, 240, platform::nvidia::cuvid_codec_h264, false}, "the coded size must be above 0"},
    };
    for (const auto& c : cases) {
        cuvid_decoder decoder(c.parameters);
        EXPECT_FALSE(decoder.is_valid());
        EXPECT_TRUE(logged(c.logged_part)) << c.logged_part;
        const uint8_t bytes[4] = {0, 0, 0, 1};
        EXPECT_FALSE(decoder.decode_stream(bytes, sizeof(bytes)));
        EXPECT_FALSE(decoder.end_stream());
        EXPECT_EQ(decoder.memory_bytes(), 0u);
        EXPECT_TRUE(decoder.has_parameters(c.parameters));
    }
}

} // namespace
