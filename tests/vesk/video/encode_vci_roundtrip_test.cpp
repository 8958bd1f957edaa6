#include "tests/support/test_support.h"
#include "vesk/media/pixel_format.h"
#include "vesk/video/uncompressed_vci_encoder.h"
#include "vesk/video/vci_frame_reader.h"
#include "vesk/video/vci_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace vesk::video {
namespace {

// What the encoder records, the clip reader reads back frame for frame from the layout the information file
// announces, and ffmpeg decodes the data file to the same bytes: the recording is a clip both sides agree on.
TEST(uncompressed_vci_encoder, recordings_read_back_through_the_clip_reader_and_ffmpeg)
{
    VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    struct recording_case {
        media::pixel_format format;
        const char* ffmpeg_format;
        int32_t width, height;
    };
    const recording_case cases[] = {
        {media::pixel_format::bgra, "bgra", 128, 72}, // 36864 bytes: whole sectors, unbuffered
        {media::pixel_format::bgr, "bgr24", 50, 30},  // 4500 bytes: frames straddle sectors
        {media::pixel_format::yv12, "yuv420p", 64, 36},
    };
    for (const recording_case& c : cases) {
        SCOPED_TRACE(c.ffmpeg_format);
        test::temp_dir dir;
        const std::string info_path = dir.file("recording_1.vci");
        // Real pictures: ffmpeg's test pattern with its frame counter, in the clip's own layout.
        const std::string source = dir.file("source.raw");
        constexpr int frames = 9;
        ASSERT_EQ(0, test::run_command("ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string(c.width) + "x" +
                                       std::to_string(c.height) + ":rate=25 -frames:v " + std::to_string(frames) +
                                       " -f rawvideo -pix_fmt " + c.ffmpeg_format + " -y '" + source + "'"));
        const std::string pictures = test::read_file(source);
        const uint64_t frame_bytes = vci_frame_size(static_cast<int32_t>(c.format), c.width, c.height);
        ASSERT_EQ(pictures.size(), frames * frame_bytes);
        {
            uncompressed_vci_encoder encoder;
            ASSERT_TRUE(encoder.open(info_path, static_cast<int32_t>(c.format)));
            encoder.frame_rate_ = 25;
            encoder.expected_frame_count_ = frames;
            for (int n = 0; n < frames; ++n)
                ASSERT_TRUE(encoder.write_frame(c.width, c.height, pictures.data() + n * frame_bytes, 0, false));
            encoder.stop();
            encoder.close();
        }

        vci_info info;
        std::ifstream in(info_path, std::ios::in | std::ios::binary);
        info.read(in);
        vci_clip_layout layout;
        layout.info_path = info_path;
        layout.data_file_name = [&](int32_t index) { return vci_data_file_path(info_path, index); };
        layout.pixel_format = info.video_format;
        layout.width = info.get_video_width();
        layout.height = info.get_video_height();
        layout.frame_count = info.get_frame_count();
        layout.frames_per_file = info.get_video_max_block_length();
        vci_frame_reader reader;
        ASSERT_TRUE(reader.open(layout, true, false));
        vci_play_state state;
        state.out_point = frames - 1;
        for (int n : {0, 4, 8, 3}) {
            mem_buffer* buffer = reader.acquire_frame_buffer(n, state);
            ASSERT_NE(buffer, nullptr) << "frame " << n;
            EXPECT_EQ(0, std::memcmp(buffer->frame_data(), pictures.data() + n * frame_bytes, frame_bytes))
                << "frame " << n;
            reader.release(buffer);
        }
        reader.close();

        const std::string decoded = dir.file("decoded.raw");
        ASSERT_EQ(0, test::run_command("ffmpeg -v error -f rawvideo -pixel_format " + std::string(c.ffmpeg_format) +
                                       " -video_size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                       " -framerate 25 -i '" + vci_data_file_path(info_path, 0) +
                                       "' -f rawvideo -pix_fmt " + c.ffmpeg_format + " -y '" + decoded + "'"));
        EXPECT_TRUE(test::read_file(decoded) == pictures);
    }
}

} // namespace
} // namespace vesk::video
