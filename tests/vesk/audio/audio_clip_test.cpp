#include "vesk/audio/aci_media_file_decoder.h"

#include "tests/support/test_support.h"
#include "tests/vesk/picture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace vesk::audio {
namespace {

using picture::fixtures::error_logged_since;
using picture::fixtures::last_log_id;

// A mono float clip whose sample k holds the value k: what a block holds names the frames it came from.
void write_ramp_clip(const std::string& base, int64_t frames, uint32_t rate)
{
    ASSERT_TRUE(write_aci_file(base + ".aci", aci_format{rate, 1, frames, 4, true}));
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int64_t k = 0; k < frames; ++k)
        samples[static_cast<size_t>(k)] = static_cast<float>(k);
    std::ofstream(base + ".acd", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

// Stands in for a running device: pops `count` blocks from the decoder's queue, as the mixer would,
// and returns their (mono) samples in playing order.
std::vector<float> drain(aci_media_file_decoder& decoder, size_t count)
{
    std::vector<float> out;
    for (size_t n = 0; n < count; ++n) {
        audio_buffer_ptr block;
        if (!test::wait_until([&] { return (block = decoder.get_queue().pop_front()) != nullptr; },
                              std::chrono::seconds(5)))
            break;
        const size_t at = out.size();
        out.resize(at + block->frame_count());
        std::memcpy(out.data() + at, block->data(), block->frame_count() * sizeof(float));
    }
    return out;
}

class audio_clip : public ::testing::Test {
protected:
    void TearDown() override { audio_device_manager::instance().stop_device(); }
    test::temp_dir dir;
};

TEST_F(audio_clip, info_files_open_or_fail_as_their_text_says)
{
    struct info_case {
        const char* name;
        std::string text;
        bool write_data;
        bool opens;
        const char* message;
    };
    const std::vector<info_case> cases = {
        {"unknown_tags",
         "<type>\nuncompressed\n</type>\n<comment>\nhello\n</comment>\n<sample_rate>\n44100\n</sample_rate>\n"
         "<channels>\n2\n</channels>\n<frame_count>\n10\n</frame_count>\n<bytes_per_frame>\n4\n</bytes_per_frame>\n",
         true, true, nullptr},
        {"no_frames",
         "<sample_rate>\n44100\n</sample_rate>\n<channels>\n2\n</channels>\n<frame_count>\n0\n</frame_count>\n"
         "<bytes_per_frame>\n4\n</bytes_per_frame>\n",
         true, false, "is not valid."},
        {"no_data_file", "<sample_rate>\n44100\n</sample_rate>\n", false, false, nullptr},
    };
    for (const info_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir.file(c.name);
        test::write_file(base + ".aci", c.text);
        if (c.write_data)
            test::write_file(base + ".acd", std::string(80, '\0'));
        aci_media_file_decoder decoder;
        const int64_t since = last_log_id();
        EXPECT_EQ(decoder.open_clip(base, false), c.opens);
        EXPECT_EQ(decoder.is_open(), c.opens);
        if (c.message != nullptr) {
            EXPECT_TRUE(
                error_logged_since(since, std::string("Cannot open audio file : ") + base + ".aci " + c.message));
        } else if (c.opens) {
            EXPECT_EQ(decoder.get_frame_count(), 10);
        }
    }
}

// Each play mode and direction, with the device's buffer of 100 frames at the clip's rate: the blocks
// follow one another without a gap, wrapping, turning or stopping at the in and out points.
TEST_F(audio_clip, blocks_follow_the_play_mode_within_the_in_and_out_points)
{
    struct play_case {
        const char* name;
        int mode;
        double speed;
        int64_t in, out;
        std::function<float(int64_t)> expected;
    };
    const std::vector<play_case> cases = {
        {"loop", 0, 1.0, 100, 250, [](int64_t i) { return static_cast<float>(100 + i % 150); }},
        {"loop_backwards", 0, -1.0, 100, 250,
         [](int64_t i) { return static_cast<float>(i == 0 ? 100 : 249 - (i - 1) % 150); }},
        {"ping_pong", 2, 1.0, 100, 250,
         [](int64_t i) {
             const int64_t t = i % 298;
             return static_cast<float>(100 + (t < 150 ? t : 298 - t));
         }},
        {"double_speed", 0, 2.0, 0, 1000, [](int64_t i) { return static_cast<float>((2 * i) % 1000); }},
    };
    const std::string base = dir.file("ramp");
    write_ramp_clip(base, 1000, 48000);
    for (const play_case& c : cases) {
        SCOPED_TRACE(c.name);
        aci_media_file_decoder decoder;
        ASSERT_TRUE(decoder.open_clip(base, true));
        decoder.set_volume(100.0);
        decoder.set_play_mode(c.mode);
        decoder.set_audio_in_point(c.in, false);
        decoder.set_audio_out_point(c.out, false);
        decoder.set_speed(c.speed);
        audio_device_manager::instance().start_device(48000, 100);
        const std::vector<float> got = drain(decoder, 12);
        audio_device_manager::instance().stop_device();
        ASSERT_EQ(got.size(), 1200u);
        for (int64_t i = 0; i < static_cast<int64_t>(got.size()); ++i)
            ASSERT_EQ(got[static_cast<size_t>(i)], c.expected(i)) << "at output frame " << i;
    }
}

TEST_F(audio_clip, once_mode_plays_to_the_out_point_and_holds)
{
    const std::string base = dir.file("ramp");
    write_ramp_clip(base, 1000, 48000);
    aci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_clip(base, true));
    decoder.set_volume(50.0);
    decoder.set_play_mode(1);
    decoder.set_audio_in_point(940, false);
    decoder.set_speed(1.0);
    audio_device_manager::instance().start_device(48000, 100);
    const std::vector<float> got = drain(decoder, 1);
    ASSERT_EQ(got.size(), 100u);
    for (int64_t i = 0; i < 100; ++i) // volume 50 halves every sample; past the end comes silence
        EXPECT_EQ(got[static_cast<size_t>(i)], i < 60 ? (940 + i) * 0.5f : 0.0f) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(decoder.get_queue().size(), 0u);
}

// Byte offsets past 2^31 (and 2^32 frames x bytes products) must address the right samples: a sparse
// clip of 3.2 GB whose only written samples lie beyond 2.8 GB plays them from an in point there.
TEST_F(audio_clip, samples_beyond_two_gibibytes_play_from_their_own_offset)
{
    const int64_t frames = 800'000'000;
    const int64_t start = 700'000'000;
    const std::string base = dir.file("long");
    ASSERT_TRUE(write_aci_file(base + ".aci", aci_format{48000, 1, frames, 4, true}));
    {
        std::ofstream data(base + ".acd", std::ios::binary);
        std::vector<float> pattern(2000);
        for (size_t k = 0; k < pattern.size(); ++k)
            pattern[k] = static_cast<float>(k + 1);
        data.seekp(static_cast<std::streamoff>(start * 4));
        data.write(reinterpret_cast<const char*>(pattern.data()), static_cast<std::streamsize>(pattern.size() * 4));
    }
    std::filesystem::resize_file(base + ".acd", static_cast<uintmax_t>(frames) * 4);

    aci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_clip(base, true));
    EXPECT_EQ(decoder.get_format().frame_count, frames);
    decoder.set_volume(100.0);
    decoder.set_audio_in_point(start, false);
    decoder.set_speed(1.0);
    audio_device_manager::instance().start_device(48000, 100);
    const std::vector<float> got = drain(decoder, 3);
    ASSERT_EQ(got.size(), 300u);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], static_cast<float>(i + 1)) << i;

    // A seek to the last frame lands there (its sample is 0 in the sparse file) and wraps to the in point.
    decoder.seek(1.0);
    EXPECT_EQ(decoder.get_frame(true), frames - 1);
}

TEST_F(audio_clip, no_device_keeps_the_queue_empty_and_seek_does_nothing)
{
    const std::string base = dir.file("ramp");
    write_ramp_clip(base, 1000, 48000);
    aci_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_clip(base, true));
    decoder.set_speed(1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    decoder.seek(0.5);
    EXPECT_EQ(decoder.get_queue().size(), 0u);
    EXPECT_EQ(decoder.get_frame(true), 0);
    decoder.close();
    EXPECT_FALSE(decoder.is_open());
}

TEST_F(audio_clip, waveform_takes_one_point_every_441_over_density_frames)
{
    const std::string base = dir.file("ramp");
    write_ramp_clip(base, 44100, 44100);
    std::shared_ptr<media::audio_waveform> waveform;
    bool is_float = false;
    double duration = 0.0;
    uint32_t rate = 0;
    ASSERT_TRUE(load_audio_waveform(base + ".mov", 1.0, waveform, is_float, duration, rate));
    ASSERT_NE(waveform, nullptr);
    EXPECT_TRUE(is_float);
    EXPECT_DOUBLE_EQ(duration, 1.0);
    EXPECT_EQ(rate, 44100u);
    ASSERT_EQ(waveform->samples.size(), 100u);
    for (size_t k = 0; k < waveform->samples.size(); ++k)
        EXPECT_EQ(waveform->samples[k], static_cast<float>(k * 441));
}

// An info text may claim far more than its data file holds (a cut copy, a hostile file): the overview
// covers the frames that are there instead of sizing itself, or its read chunk, by the claim.
TEST_F(audio_clip, waveform_is_sized_by_the_data_file_not_the_claims)
{
    const std::string base = dir.file("claims");
    write_ramp_clip(base, 4410, 44100);
    struct claim_case {
        aci_format format;
        size_t samples;
    };
    const claim_case cases[] = {
        {{44100, 1, int64_t{1} << 60, 4, true}, 10},        // frame count: the data holds 4410 frames
        {{4000000000u, 1, 4410, 4, true}, 10},              // a rate of one chunk far beyond the file
        {{44100, 4000000000u, 4410, 4000000000u, true}, 0}, // one frame larger than the whole file
    };
    for (const claim_case& c : cases) {
        ASSERT_TRUE(write_aci_file(base + ".aci", c.format));
        std::shared_ptr<media::audio_waveform> waveform;
        bool complete = false;
        aci_media_file_decoder decoder;
        ASSERT_TRUE(decoder.get_audio_waveform(base, 1.0, waveform, complete)) << c.format.frame_count;
        ASSERT_NE(waveform, nullptr);
        ASSERT_EQ(waveform->samples.size(), c.samples) << c.format.frame_count;
        for (size_t k = 0; k < c.samples; ++k)
            EXPECT_EQ(waveform->samples[k], static_cast<float>(k * 441));
    }
}

} // namespace
} // namespace vesk::audio
