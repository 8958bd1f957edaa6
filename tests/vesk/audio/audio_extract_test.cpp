#include "vesk/audio/aci_media_file_decoder.h"
#include "vesk/audio/wmf_audio_file_decoder.h"

#include "tests/support/test_support.h"
#include "tests/vesk/picture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vesk::audio {
namespace {

std::vector<float> as_floats(const std::string& bytes)
{
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::string aci_text(uint32_t rate, uint32_t channels, int64_t frames)
{
    return "<type>\nuncompressed\n</type>\n<sample_rate>\n" + std::to_string(rate) + "\n</sample_rate>\n<channels>\n" +
           std::to_string(channels) + "\n</channels>\n<frame_count>\n" + std::to_string(frames) +
           "\n</frame_count>\n<bytes_per_frame>\n4\n</bytes_per_frame>\n<is_float>\n1\n</is_float>\n";
}

class audio_extract : public ::testing::Test {
protected:
    void SetUp() override { VESK_REQUIRE_TOOL(test::missing_program("sox", "sox")); }
    test::temp_dir dir;
};

// The clip written from a file holds exactly the samples sox decodes from it, and its info text names
// the frames written; the open reports the format and the whole-second estimate of the frame count.
TEST_F(audio_extract, extracted_clips_equal_sox_decode_of_the_source)
{
    struct source_case {
        const char* name;
        const char* sox_args;
        uint32_t rate;
        uint32_t channels;
        int64_t frames;
        int64_t estimate;
        int64_t duration_100ns;
    };
    const std::vector<source_case> cases = {
        {"stereo.wav", "-r 48000 -c 2 -b 16", 48000, 2, 120000, 144000, 25'000'000},
        {"mono.flac", "-r 44100 -c 1 -b 24", 44100, 1, 57330, 88200, 13'000'000},
        {"surround.wav", "-r 32000 -c 6 -e floating-point -b 32", 32000, 6, 16000, 32000, 5'000'000},
    };
    for (const source_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.file(c.name);
        const double seconds = static_cast<double>(c.frames) / c.rate;
        ASSERT_EQ(test::run_command(std::string("sox -n ") + c.sox_args + " '" + source + "' synth " +
                                    std::to_string(seconds) + " sine 440 sine 660 vol 0.7"),
                  0);
        wmf_audio_file_decoder decoder;
        ASSERT_TRUE(decoder.open_file(source));
        EXPECT_EQ(decoder.get_frame_rate(), c.rate);
        EXPECT_EQ(decoder.get_audio_channel_count(), static_cast<int>(c.channels));
        EXPECT_EQ(decoder.get_frame_count(), c.estimate);
        EXPECT_EQ(decoder.get_duration_100ns(), c.duration_100ns);

        const std::string base = dir.file(std::string(c.name) + "_clip");
        media::extraction_progress progress;
        ASSERT_TRUE(decoder.extract_audio_tracks(base + ".aci", base + ".acd", progress));
        EXPECT_EQ(progress.done.load(), c.frames);
        EXPECT_EQ(test::read_file(base + ".aci"), aci_text(c.rate, c.channels, c.frames));

        const std::vector<float> ours = as_floats(test::read_file(base + ".acd"));
        const std::vector<float> sox =
            as_floats(test::command_output("sox '" + source + "' -t raw -e floating-point -b 32 -L -"));
        ASSERT_EQ(ours.size(), sox.size());
        float worst = 0.0f;
        for (size_t k = 0; k < ours.size(); ++k)
            worst = std::max(worst, std::abs(ours[k] - sox[k]));
        EXPECT_LT(worst, 1e-6f);

        // The clip opens in the audio clip decoder with the same format, and extracting again gives the same file.
        aci_media_file_decoder clip;
        ASSERT_TRUE(clip.open_clip(base, false));
        EXPECT_EQ(clip.get_frame_count(), c.frames);
        EXPECT_EQ(clip.get_audio_channel_count(), static_cast<int>(c.channels));
        ASSERT_TRUE(decoder.extract_audio_tracks(base + "2.aci", base + "2.acd", progress));
        EXPECT_EQ(test::read_file(base + "2.acd"), test::read_file(base + ".acd"));
    }
}

TEST_F(audio_extract, unreadable_or_cancelled_leaves_nothing_behind)
{
    wmf_audio_file_decoder decoder;
    const std::string text = dir.file("notes.wav");
    test::write_file(text, "this is not audio");
    EXPECT_FALSE(decoder.open_file(text));
    EXPECT_FALSE(decoder.open_file(dir.file("missing.wav")));
    EXPECT_FALSE(decoder.is_open());
    media::extraction_progress progress;
    EXPECT_FALSE(decoder.extract_audio_tracks(dir.file("x.aci"), dir.file("x.acd"), progress));

    const std::string source = dir.file("tone.wav");
    ASSERT_EQ(test::run_command("sox -n -r 48000 -c 2 -b 16 '" + source + "' synth 1 sine 440"), 0);
    ASSERT_TRUE(decoder.open_file(source));
    progress.state = media::extraction_progress::cancel;
    EXPECT_FALSE(decoder.extract_audio_tracks(dir.file("c.aci"), dir.file("c.acd"), progress));
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.aci")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.acd")));
}

// The caller steers a running extraction from its own thread: a pause holds it (the frames written stop
// growing) until the state changes; running again finishes the clip whole; a cancel while paused ends it
// and removes both files.
TEST_F(audio_extract, a_paused_extraction_waits_and_then_resumes_or_cancels)
{
    const std::string source = dir.file("long.wav");
    ASSERT_EQ(test::run_command("sox -n -r 48000 -c 2 -b 16 '" + source + "' synth 3 sine 440"), 0);
    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resumed" : "cancelled");
        wmf_audio_file_decoder decoder;
        ASSERT_TRUE(decoder.open_file(source));
        const std::string base = dir.file(resume ? "resumed" : "cancelled");
        media::extraction_progress progress;
        progress.state = media::extraction_progress::pause;
        auto extraction = std::async(
            std::launch::async, [&] { return decoder.extract_audio_tracks(base + ".aci", base + ".acd", progress); });
        ASSERT_TRUE(test::wait_until([&] { return progress.done.load() > 0; }, std::chrono::seconds(10)));
        const int64_t held = progress.done.load();
        EXPECT_NE(extraction.wait_for(std::chrono::milliseconds(400)), std::future_status::ready);
        EXPECT_EQ(progress.done.load(), held);
        EXPECT_LT(held, 3 * 48000);
        progress.state = resume ? media::extraction_progress::running : media::extraction_progress::cancel;
        ASSERT_EQ(extraction.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(extraction.get(), resume);
        EXPECT_EQ(std::filesystem::exists(base + ".aci"), resume);
        EXPECT_EQ(std::filesystem::exists(base + ".acd"), resume);
        if (resume) {
            EXPECT_EQ(progress.done.load(), 3 * 48000);
            EXPECT_EQ(test::read_file(base + ".aci"), aci_text(48000, 2, 3 * 48000));
        }
    }
}

// While an extraction waits for its source (here a pipe the test feeds), the decoder still answers:
// the extraction holds the reader, not the decoder's lock.
TEST_F(audio_extract, the_decoder_answers_while_an_extraction_runs)
{
    const std::string wav = dir.file("long.wav");
    ASSERT_EQ(test::run_command("sox -n -r 48000 -c 2 -b 16 '" + wav + "' synth 4 sine 440"), 0);
    const std::string bytes = test::read_file(wav);
    const std::string pipe = dir.file("feed.wav");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    std::promise<void> go_on;
    std::thread feeder([&, resume = go_on.get_future()]() mutable {
        const int fd = ::open(pipe.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        const size_t first = bytes.size() / 2;
        for (size_t at = 0; at < first;)
            at += static_cast<size_t>(std::max<ssize_t>(0, ::write(fd, bytes.data() + at, first - at)));
        resume.wait_for(std::chrono::seconds(20));
        for (size_t at = first; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        ::close(fd);
    });

    wmf_audio_file_decoder decoder;
    ASSERT_TRUE(decoder.open_file(pipe));
    media::extraction_progress progress;
    auto extraction = std::async(std::launch::async, [&] {
        return decoder.extract_audio_tracks(dir.file("p.aci"), dir.file("p.acd"), progress);
    });
    // Let the extraction take the first half and wait for more.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto answer = std::async(std::launch::async, [&] {
        decoder.set_volume(80.0);
        return decoder.get_volume() + (decoder.is_open() ? 1.0 : 0.0);
    });
    const bool answered = answer.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    go_on.set_value();
    feeder.join();
    EXPECT_TRUE(answered) << "the decoder stayed locked while the extraction ran";
    EXPECT_EQ(answer.get(), 81.0);
    ASSERT_TRUE(extraction.get());
    EXPECT_EQ(progress.done.load(), 4 * 48000);
}

} // namespace
} // namespace vesk::audio
