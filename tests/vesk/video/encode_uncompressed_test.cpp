#include "tests/support/test_support.h"
#include "vesk/color/chromaticities.h"
#include "vesk/core/log_manager.h"
#include "vesk/media/pixel_format.h"
#include "vesk/video/uncompressed_vci_encoder.h"
#include "vesk/video/vci_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace vesk::video {
namespace {

namespace fs = std::filesystem;

vci_info read_info(const std::string& path)
{
    std::ifstream in(path, std::ios::in | std::ios::binary);
    vci_info info;
    info.read(in);
    return info;
}

// A frame whose every byte tells its frame number and position, so a frame read back at the wrong place or
// from the wrong frame shows.
std::vector<uint8_t> numbered_frame(size_t bytes, int frame)
{
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(frame * 37 + i * 7);
    return data;
}

// BGRA frames of 64 x 64 (16384 bytes, whole sectors: written without the system cache) and BGR frames of
// 30 x 20 (1800 bytes: through the cache) come back from the data files byte for byte, at the layout the
// information file describes, and ffmpeg decodes the data file as the same raw video.
TEST(uncompressed_vci_encoder, a_recording_reads_back_in_the_clip_layout_and_in_ffmpeg)
{
    VESK_REQUIRE_TOOL(test::missing_program("ffmpeg", "ffmpeg"));
    struct recording_case {
        media::pixel_format format;
        const char* ffmpeg_format;
        int32_t width, height;
        bool direct;
    };
    const recording_case cases[] = {
        {media::pixel_format::bgra, "bgra", 64, 64, true},
        {media::pixel_format::bgr, "bgr24", 30, 20, false},
    };
    for (const recording_case& c : cases) {
        SCOPED_TRACE(c.ffmpeg_format);
        test::temp_dir dir;
        const std::string info_path = dir.file("take.vci");
        const uint64_t frame_bytes = vci_frame_size(static_cast<int32_t>(c.format), c.width, c.height);
        constexpr int frames = 6;
        std::vector<std::vector<uint8_t>> written;
        {
            uncompressed_vci_encoder encoder;
            ASSERT_TRUE(encoder.open(info_path, static_cast<int32_t>(c.format)));
            EXPECT_FALSE(fs::exists(info_path)); // nothing on disk before the first frame
            encoder.frame_rate_ = 25;
            encoder.expected_frame_count_ = frames;
            encoder.chromaticities_ = color::chromaticities::from_primaries(color::primaries::rec_601_625);
            for (int n = 0; n < frames; ++n) {
                written.push_back(numbered_frame(frame_bytes, n));
                ASSERT_TRUE(encoder.write_frame(c.width, c.height, written.back().data(), 0, c.direct));
            }
            encoder.stop();
            encoder.close();
            EXPECT_FALSE(encoder.is_open());
        }
        const vci_info info = read_info(info_path);
        EXPECT_EQ(info.vci_type, 1);
        EXPECT_EQ(info.video_format, static_cast<int32_t>(c.format));
        EXPECT_EQ(info.get_video_width(), c.width);
        EXPECT_EQ(info.get_video_height(), c.height);
        EXPECT_EQ(info.get_frame_count(), frames);
        EXPECT_EQ(info.vcd_count, 1);
        EXPECT_EQ(info.get_video_max_block_length(), vci_frames_per_data_file(frame_bytes));
        EXPECT_DOUBLE_EQ(info.get_frame_rate(), 25.0);
        EXPECT_EQ(info.base_name, "take");
        EXPECT_EQ(color::primaries_from_chromaticities(info.color_info), color::primaries::rec_601_625);

        const std::string data_path = vci_data_file_path(info_path, 0);
        const std::string data = test::read_file(data_path);
        ASSERT_EQ(data.size(), frames * frame_bytes);
        for (int n = 0; n < frames; ++n)
            EXPECT_EQ(0, std::memcmp(data.data() + n * frame_bytes, written[n].data(), frame_bytes)) << "frame " << n;

        const std::string decoded = dir.file("decoded.raw");
        ASSERT_EQ(0, test::run_command("ffmpeg -v error -f rawvideo -pixel_format " + std::string(c.ffmpeg_format) +
                                       " -video_size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                       " -framerate 25 -i '" + data_path + "' -f rawvideo -pix_fmt " + c.ffmpeg_format +
                                       " -y '" + decoded + "'"));
        EXPECT_EQ(test::read_file(decoded), data);
    }
}

// The first frame fixes the size. A later frame of another size used to be written at the first size,
// reading past the caller's smaller buffer; it is refused and the recording goes on at its size.
TEST(uncompressed_vci_encoder, a_frame_of_another_size_is_refused)
{
    test::temp_dir dir;
    const std::string info_path = dir.file("mixed.vci");
    uncompressed_vci_encoder encoder;
    ASSERT_TRUE(encoder.open(info_path, static_cast<int32_t>(media::pixel_format::bgra)));
    const std::vector<uint8_t> large = numbered_frame(64 * 64 * 4, 0);
    const auto small = std::make_unique<uint8_t[]>(32 * 32 * 4); // exactly its size: an over-read shows
    std::fill_n(small.get(), 32 * 32 * 4, uint8_t{9});
    ASSERT_TRUE(encoder.write_frame(64, 64, large.data(), 0, false));
    EXPECT_FALSE(encoder.write_frame(32, 32, small.get(), 0, false));
    EXPECT_FALSE(encoder.write_frame(64, 0, large.data(), 0, false));
    EXPECT_TRUE(encoder.write_frame(64, 64, large.data(), 0, false));
    EXPECT_EQ(encoder.frames_written(), 2);
    encoder.close();
    EXPECT_EQ(read_info(info_path).get_frame_count(), 2);
    EXPECT_EQ(fs::file_size(vci_data_file_path(info_path, 0)), 2u * large.size());
}

// A recording announced at 10 frames that ends after 3: stop keeps the preallocated data file, close alone
// cuts it; either way the information file announces the 3 frames written, not the 10 that never came.
TEST(uncompressed_vci_encoder, an_early_end_announces_the_frames_written)
{
    const std::vector<uint8_t> frame = numbered_frame(64 * 64 * 4, 1);
    for (const bool stop_first : {true, false}) {
        SCOPED_TRACE(stop_first ? "stop, then close" : "close only");
        test::temp_dir dir;
        const std::string info_path = dir.file("early.vci");
        uncompressed_vci_encoder encoder;
        ASSERT_TRUE(encoder.open(info_path, static_cast<int32_t>(media::pixel_format::bgra)));
        encoder.expected_frame_count_ = 10;
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(encoder.write_frame(64, 64, frame.data(), 0, false));
        // While recording, the announced count stands and the data file is preallocated for it.
        EXPECT_EQ(read_info(info_path).get_frame_count(), 10);
        EXPECT_EQ(fs::file_size(vci_data_file_path(info_path, 0)), 10u * frame.size());
        if (stop_first) {
            encoder.stop();
            EXPECT_EQ(read_info(info_path).get_frame_count(), 3);
            EXPECT_EQ(fs::file_size(vci_data_file_path(info_path, 0)), 10u * frame.size());
        }
        encoder.close();
        const vci_info info = read_info(info_path);
        EXPECT_EQ(info.get_frame_count(), 3);
        EXPECT_EQ(info.vcd_count, 1);
        EXPECT_EQ(fs::file_size(vci_data_file_path(info_path, 0)), (stop_first ? 10u : 3u) * frame.size());
    }
}

// Frames of a given byte count (compressed or padded by the caller) follow one another in the data file.
TEST(uncompressed_vci_encoder, sized_frames_follow_one_another)
{
    test::temp_dir dir;
    const std::string info_path = dir.file("sized.vci");
    uncompressed_vci_encoder encoder;
    ASSERT_TRUE(encoder.open(info_path, static_cast<int32_t>(media::pixel_format::bgra)));
    std::string expected;
    for (const uint32_t bytes : {1000u, 5000u, 3u}) {
        const std::vector<uint8_t> frame = numbered_frame(bytes, static_cast<int>(bytes));
        ASSERT_TRUE(encoder.write_frame(16, 16, frame.data(), bytes, false));
        expected.append(frame.begin(), frame.end());
    }
    encoder.close();
    EXPECT_EQ(test::read_file(vci_data_file_path(info_path, 0)), expected);
    EXPECT_EQ(read_info(info_path).get_frame_count(), 3);
}

TEST(uncompressed_vci_encoder, refuses_what_it_cannot_record)
{
    uncompressed_vci_encoder encoder;
    EXPECT_FALSE(encoder.open("", static_cast<int32_t>(media::pixel_format::bgra)));
    EXPECT_FALSE(encoder.is_open());
    const std::vector<uint8_t> frame(64 * 64 * 4);
    EXPECT_FALSE(encoder.write_frame(64, 64, frame.data(), 0, false));

    test::temp_dir dir;
    // A folder that does not exist: the data file cannot be made and the recording closes.
    ASSERT_TRUE(encoder.open(dir.file("missing/clip.vci"), static_cast<int32_t>(media::pixel_format::bgra)));
    EXPECT_FALSE(encoder.write_frame(64, 64, frame.data(), 0, false));
    EXPECT_FALSE(encoder.is_open());

    // A pixel format the data files cannot hold.
    ASSERT_TRUE(encoder.open(dir.file("argb.vci"), static_cast<int32_t>(media::pixel_format::argb)));
    EXPECT_FALSE(encoder.write_frame(64, 64, frame.data(), 0, false));
}

} // namespace
} // namespace vesk::video
