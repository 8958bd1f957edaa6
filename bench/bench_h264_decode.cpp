// Decodes a 1080p H.264 stream made at bench time by ffmpeg (libx264, default preset, B-frames, 150
// frames of testsrc2) through the decoder pool's FFmpeg decoder to NV12, the layout the H.264 clip decoder
// uploads, beside `ffmpeg -benchmark -i x -pix_fmt nv12 -f null -` with ffmpeg's default threads on the same
// file in the same run, and reports the frame rate of ours relative to ffmpeg's (target >= 0.9), from the
// medians of the repetitions.
//
// Ours is fed the file in 1 MiB pieces (as a clip's reader would) and hands each picture to one re-used
// frame; ffmpeg's time is its own "rtime" (the decode loop, without its start-up).
//
// A second, informative comparison decodes an intra-only 1080p stream (keyint=1, 8 slices a picture) the
// way the H.264 clip decoder decodes its frame records: one picture in, its picture out (decode_picture),
// beside ffmpeg on the same stream. Each record is decoded alone, so frame threads cannot help; slice
// threads do.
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

const std::string& intra_clip_path()
{
    static const std::string path = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_bench_h264_decode";
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "intra_1080p.h264").string();
        const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=25 "
                                    "-frames:v " +
                                    std::to_string(frame_count) +
                                    " -c:v libx264 -pix_fmt yuv420p -x264-params keyint=1:scenecut=0:slices=8 -bf 0 "
                                    "-f h264 \"" +
                                    file + "\"";
        if (std::system(command.c_str()) != 0)
            return std::string();
        return file;
    }();
    return path;
}

std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<uint8_t>& clip_bytes()
{
    static const std::vector<uint8_t> bytes = file_bytes(clip_path());
    return bytes;
}

// The intra stream cut into access units as the records hold them: the parameter sets, then one picture's
// slices (a slice whose first macroblock is 0, its first coded bit 1, starts a picture).
const std::vector<std::vector<uint8_t>>& intra_access_units()
{
    static const std::vector<std::vector<uint8_t>> units = [] {
        const std::vector<uint8_t> bytes = file_bytes(intra_clip_path());
        std::vector<size_t> starts;
        for (size_t i = 0; i + 3 < bytes.size(); ++i)
            if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
                starts.push_back(i + 3);
                i += 2;
            }
        std::vector<uint8_t> parameter_sets;
        std::vector<std::vector<uint8_t>> out;
        for (size_t n = 0; n < starts.size(); ++n) {
            size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : bytes.size();
            while (n + 1 < starts.size() && end > starts[n] && bytes[end - 1] == 0)
                --end;
            const uint8_t kind = bytes[starts[n]] & 0x1F;
            const uint8_t start_code[4] = {0, 0, 0, 1};
            std::vector<uint8_t>* into = nullptr;
            if (kind == 7 || kind == 8) {
                into = &parameter_sets;
            } else if (kind == 1 || kind == 5) {
                if ((bytes[starts[n] + 1] & 0x80) != 0 || out.empty())
                    out.push_back(parameter_sets);
                into = &out.back();
            }
            if (into != nullptr) {
                into->insert(into->end(), start_code, start_code + 4);
                into->insert(into->end(), bytes.begin() + static_cast<std::ptrdiff_t>(starts[n]),
                             bytes.begin() + static_cast<std::ptrdiff_t>(end));
            }
        }
        return out;
    }();
    return units;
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

void bm_pool_decoder_records_nv12(benchmark::State& state)
{
    const auto& units = intra_access_units();
    if (units.size() != static_cast<size_t>(frame_count)) {
        state.SkipWithError("the intra-only clip could not be made or cut into pictures");
        return;
    }
    const platform::nvidia::cuvid_decoder_parameters key{1920, 1088, 1920, 1080, platform::nvidia::cuvid_codec_h264,
                                                         false};
    platform::nvidia::cuvid_decoder decoder(key, platform::nvidia::cuvid_decoder::threading::slices_only);
    decoder.set_output_format(platform::nvidia::cuvid_output_format::nv12);
    platform::nvidia::cuvid_frame frame;
    int64_t frames = 0;
    for (auto _ : state)
        for (const auto& unit : units)
            frames += decoder.decode_picture(unit.data(), unit.size(), frame) ? 1 : 0;
    state.SetItemsProcessed(frames);
    if (frames != static_cast<int64_t>(state.iterations()) * frame_count)
        state.SkipWithError("a record gave no picture");
}

// ffmpeg's own decode of a file; the iteration's time is ffmpeg's "rtime".
void ffmpeg_benchmark(benchmark::State& state, const std::string& path)
{
    if (path.empty()) {
        state.SkipWithError("ffmpeg with libx264 could not make the clip");
        return;
    }
    const std::string command =
        "ffmpeg -hide_banner -nostdin -benchmark -i \"" + path + "\" -pix_fmt nv12 -f null - 2>&1";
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

void bm_ffmpeg_benchmark_nv12(benchmark::State& state)
{
    ffmpeg_benchmark(state, clip_path());
}

void bm_ffmpeg_benchmark_intra_nv12(benchmark::State& state)
{
    ffmpeg_benchmark(state, intra_clip_path());
}

BENCHMARK(bm_pool_decoder_nv12)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();
BENCHMARK(bm_ffmpeg_benchmark_nv12)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseManualTime();
BENCHMARK(bm_pool_decoder_records_nv12)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->UseRealTime();
BENCHMARK(bm_ffmpeg_benchmark_intra_nv12)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->UseManualTime();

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
    reporter.compare("1080p intra H.264 records one by one to NV12: frame rate relative to ffmpeg on the stream",
                     "bm_pool_decoder_records_nv12", "bm_ffmpeg_benchmark_intra_nv12",
                     bench_support::measure::items_rate, bench_support::ratio_of::ours_over_peer,
                     bench_support::target{});
    benchmark::Shutdown();
    return 0;
}
