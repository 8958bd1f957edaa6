// Decodes a 1080p H.264 stream made at bench time by ffmpeg (libx264, default preset, B-frames, 150
// frames of testsrc2) through the decoder pool's FFmpeg decoder to NV12, the layout the H.264 clip decoder
// uploads, beside `ffmpeg -benchmark -i x -pix_fmt nv12 -f null -` with ffmpeg's default threads on the same
// file in the same run, and reports the frame rate of ours relative to ffmpeg's (target >= 0.9), from the
// medians of the repetitions.
//
// Ours is fed the file in 1 MiB pieces (as a clip's reader would) and hands each picture to one re-used
// frame; ffmpeg's time is its own "rtime" (the decode loop, without its start-up).
#include "platform/nvidia/cuvid_decoder.h"
#include "vesk/core/log_manager.h"

#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int frame_count = 150;

const std::string& clip_path()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_bench_h264_decode";
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "clip_1080p.h264").string();
        const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=25 "
                                    "-frames:v " +
                                    std::to_string(frame_count) + " -c:v libx264 -pix_fmt yuv420p -f h264 \"" + file +
                                    "\"";
        if (std::system(command.c_str()) != 0)
            return std::string();
        return file;
    }();
    return path;
}

const std::vector<uint8_t>& clip_bytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(clip_path(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void bm_pool_decoder_nv12(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = clip_bytes();
    if (bytes.empty()) {
        state.SkipWithError("ffmpeg with libx264 could not make the clip");
        return;
    }
    const platform::nvidia::cuvid_decoder_parameters key{1920, 1088, 1920, 1080, platform::nvidia::cuvid_codec_h264,
                                                         false};
    int64_t frames = 0;
    for (auto _ : state) {
        platform::nvidia::cuvid_decoder decoder(key);
        decoder.set_output_format(platform::nvidia::cuvid_output_format::nv12);
        platform::nvidia::cuvid_frame frame;
        constexpr size_t piece = 1 << 20;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            decoder.decode_stream(bytes.data() + at, std::min(piece, bytes.size() - at));
            while (decoder.take_frame(frame))
                ++frames;
        }
        decoder.end_stream();
        while (decoder.take_frame(frame))
            ++frames;
        benchmark::DoNotOptimize(frame.rgba.data());
    }
    state.SetItemsProcessed(frames);
    if (frames != static_cast<int64_t>(state.iterations()) * frame_count)
        state.SkipWithError("the decoder gave another number of pictures than the clip holds");
}

// ffmpeg's own decode of the same file; the iteration's time is ffmpeg's "rtime".
void bm_ffmpeg_benchmark_nv12(benchmark::State& state)
{
    if (clip_path().empty()) {
        state.SkipWithError("ffmpeg with libx264 could not make the clip");
        return;
    }
    const std::string command =
        "ffmpeg -hide_banner -nostdin -benchmark -i \"" + clip_path() + "\" -pix_fmt nv12 -f null - 2>&1";
    int64_t frames = 0;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0.0;
        if (pipe != nullptr) {
            char line[512];
            while (std::fgets(line, sizeof(line), pipe) != nullptr) {
                const char* at = std::strstr(line, "rtime=");
                if (at != nullptr)
                    seconds = std::atof(at + 6);
            }
            pclose(pipe);
        }
        if (!(seconds > 0.0)) {
            state.SkipWithError("ffmpeg -benchmark gave no rtime");
            return;
        }
        state.SetIterationTime(seconds);
        frames += frame_count;
    }
    state.SetItemsProcessed(frames);
}

BENCHMARK(bm_pool_decoder_nv12)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();
BENCHMARK(bm_ffmpeg_benchmark_nv12)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    vesk::log_file_options options = vesk::log_manager::options();
    options.write_standard_output = false;
    vesk::log_manager::set_options(options);
    std::printf("clip: %s, %d frames of 1920x1080, %.1f MB\n", clip_path().c_str(), frame_count,
                static_cast<double>(clip_bytes().size()) / (1 << 20));
    bench_support::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.compare("1080p H.264 to NV12: frame rate of the pool decoder relative to ffmpeg -benchmark",
                     "bm_pool_decoder_nv12", "bm_ffmpeg_benchmark_nv12", bench_support::measure::items_rate,
                     bench_support::ratio_of::ours_over_peer, bench_support::at_least(0.9));
    benchmark::Shutdown();
    return 0;
}
